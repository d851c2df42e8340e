/*
 * Runs the link's program download against a simulated board, from picking a file set on disk to
 * the last byte on the wire. DownloadFile checks the set and leaves its verdict in ValidProgram;
 * DumpProgram needs that verdict and an opened link, asks its question and then sends the hex
 * image record by record. The fixtures write the files, script the prompt answers and compare
 * board memory, recorded traffic and messages. Faults are placed by counting bytes from the
 * question or from a record's start, so a change in the order of bytes sent moves them.
 */
#include "link/BoardConstants.h"
#include "link/IntelHex.h"
#include "link/ProgramFileHelpers.h"
#include "support/LinkFixture.h"

#include <functional>

namespace quarvelta::test {
namespace {

using Memory = std::array<uint8_t, 65536>;

// A configuration line whose characters 36, 39 and 40 are the given digits.
QByteArray LcfLine(char c36, char c39, char c40) {
    // Counting from 1, '@' is character 1 and the 34 zeros are 2 to 35, so c36 lands on 36. The
    // next two zeros take 37 and 38, which puts c39 and c40 in their places; a changed run of
    // zeros would move them.
    QByteArray line = "@" + QByteArray(34, '0') + c36 + "00" + c39 + c40 + "000%\r\n";
    return line;
}

// Keeps the file set and the image together, so that a test can compare board memory with the very
// bytes that went into the hex file. Tests that go on to DumpProgram write the program file with
// the same board character that the fixture was built with.
class DownloadBase : public LinkFixture {
protected:
    explicit DownloadBase(int boardType) : LinkFixture(boardType) {
        files.base = dir.path() + QStringLiteral("/prog/PROG1");
    }

    // A valid set with a small objcopy image at the board's program area.
    void WriteValidSet(char boardChar, int address, qsizetype bytes) {
        // The revision text is the ident ABC followed by two digit pairs. '<' stands 12 places
        // after '0' and ':' 10 places, so "1<" is 16 + 12 = 28, the checksum, and "0:" is 10, the
        // revision. A ':' board also needs the configuration file, or DownloadFile refuses the
        // set.
        files.Write(boardChar, QByteArray("ABC1<0:\r\n"),
                    boardChar == ':' ? std::optional(LcfLine('2', '1', '1')) : std::nullopt);
        image = RandomBytes(bytes, 1);
        ObjcopyHex(dir.path(), image, address, files.Path("hex"));
    }

    // The answer is handed over before the call, because DumpProgram asks its question while it
    // runs.
    void Dump() {
        prompts.Answer(PromptAnswer::Yes);
        link.DumpProgram();
    }

    // Messages after the confirmation question, as "title|text".
    QStringList MessagesAfterQuestion() const {
        QStringList r;
        bool seen = false;
        for (const auto& m : prompts.Messages()) {
            if (seen)
                r << m.title + u'|' + m.text;
            // The flag is raised after the append, so the question itself stays out of the list.
            // If the question was not shown, the result is empty. The title is matched by its
            // beginning because the ident follows the bracket.
            seen = seen || m.title.startsWith(QStringLiteral("Program Download - ["));
        }
        return r;
    }

    FileSet files;
    QByteArray image;
};

// 'D' is code 68, which the question text names R2600(PLC). This type loads without configuration
// bytes.
class DownloadTest : public DownloadBase {
protected:
    DownloadTest() : DownloadBase('D') {}
};

// Covers a complete download: memory contents, the state left in the link, and then the recorded
// traffic byte by byte.
TEST_F(DownloadTest, ObjcopyImageLoadsByteExactWithTheRecordWire) {
    WriteValidSet('D', 0x4000, 0x8000); // the whole program area, with objcopy's start record
    // These marks tell a write from no write: the fault code must be cleared to 0, while address 0
    // and the configuration byte must keep their values.
    board.Poke(board::kFaultCodeAddress, 7);
    board.Poke(0, 0xEE);
    board.Poke(board::kConfigAddress, 99);
    Open();
    link.DownloadFile(files.Kdx());
    ASSERT_TRUE(link.ValidProgram());
    QStringList addresses;
    link.SetPumpEvents([&] { addresses << link.CurrentProgramAdd(); });
    QString addressDuringQuestion;
    prompts.OnShow([&](const ScriptedPrompts::Shown&) {
        // The link gives a single blank here, which is not an empty string, so the guard keeps the
        // address seen at the first prompt and later prompts do not replace it.
        if (addressDuringQuestion.isEmpty())
            addressDuringQuestion = link.CurrentProgramAdd();
    });
    Dump();

    EXPECT_EQ(addressDuringQuestion, QStringLiteral(" "));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&board.Memory()[0x4000]), 0x8000), image);
    EXPECT_EQ(board.Peek(0), 0xEE); // the start-address record was not sent as data
    EXPECT_EQ(board.Peek(board::kFaultCodeAddress), 0);
    EXPECT_EQ(board.Peek(board::kConfigAddress), 99);    // no configuration bytes for type D
    EXPECT_EQ(board.Peek(board::kLoadEnableAddress), 0); // disarmed when the load ended
    // Ten bytes: the ident padded with zeros to eight, then the checksum 28 and the revision 10
    // from the revision file.
    const uint8_t ident[10] = {'A', 'B', 'C', 0, 0, 0, 0, 0, 28, 10};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(board.Peek(board::kIdentAddress + i), ident[i]) << i;
    // 0x8000 bytes in records of 16 make 2048 records, with one pump call for each. The last one
    // starts at 0x4000 + 0x8000 - 0x10 = 0xBFF0.
    ASSERT_EQ(addresses.size(), 2048);
    EXPECT_EQ(addresses.front(), QStringLiteral("4000H"));
    EXPECT_EQ(addresses.back(), QStringLiteral("BFF0H"));
    EXPECT_EQ(MessagesAfterQuestion(),
              QStringList{QStringLiteral("Program Download|Program Download Complete!")});
    EXPECT_TRUE(link.OnlineMode);
    EXPECT_FALSE(link.InProgramMode());
    // A finished download uses up the verdict, so DownloadFile has to run again before the next
    // one.
    EXPECT_FALSE(link.ValidProgram());
    EXPECT_TRUE(link.TransferComplete());

    // The wire: attention, mode 3; then per record 19 bytes out and only its sum back.
    const auto& t = board.Traffic();
    // Finds the switch to program-load mode by its shape: 0xFF out, an answer, the mode out, an
    // answer. Looking for the mode byte alone could stop at an address or data byte of the earlier
    // writes.
    size_t i = 0;
    while (i + 3 < t.size() && !(t[i].toBoard && t[i].byte == 0xFF && t[i + 2].toBoard &&
                                 t[i + 2].byte == board::kModeProgramLoad && !t[i + 3].toBoard))
        ++i;
    ASSERT_LT(i + 3, t.size());
    EXPECT_EQ(t[i + 3].byte, 0x55);
    size_t at = i + 4;
    // A record goes out as count, high address, low address and 16 data bytes, 19 in all. The
    // board answers with their sum modulo 256, and the link sends neither a record type nor a
    // checksum of its own.
    for (int record = 0; record < 2048; ++record) {
        uint8_t sum = 0;
        for (int k = 0; k < 19; ++k, ++at) {
            ASSERT_TRUE(t[at].toBoard) << record << ":" << k;
            sum = uint8_t(sum + t[at].byte);
        }
        ASSERT_FALSE(t[at].toBoard);
        ASSERT_EQ(t[at++].byte, sum);
        if (record == 0) {
            // The index is already past the sum, so 20 back (19 bytes and the sum) is the record's
            // first byte, the count 0x10.
            EXPECT_EQ(t[at - 20].byte, 0x10);
        }
    }
    // An attention byte straight after the last sum, where a count would otherwise stand, takes
    // the board out of program-load mode.
    EXPECT_TRUE(t[at].toBoard && t[at].byte == 0xFF && !t[at + 1].toBoard &&
                t[at + 1].byte == 0x55);
}

// The ':' type, whose download also writes three configuration bytes.
class ConfigDownloadTest : public DownloadBase {
protected:
    ConfigDownloadTest() : DownloadBase(':') {}
};

// Checks both the values of the configuration bytes and their place on the wire, ahead of the
// first program record.
TEST_F(ConfigDownloadTest, ConfigurationBytesGoInBeforeTheLoad) {
    WriteValidSet(':', 0x2000, 40);
    Open();
    link.DownloadFile(files.Kdx());
    ASSERT_TRUE(link.ValidProgram());
    Dump();
    // The characters go in from back to front: 40 gives the first byte, 39 the second and 36 the
    // third. The conversions differ, since '1' becomes 5 at character 40 but stays 1 at character
    // 39.
    EXPECT_EQ(board.Peek(board::kConfigAddress), 5);     // character 40 is 1
    EXPECT_EQ(board.Peek(board::kConfigAddress + 1), 1); // character 39
    EXPECT_EQ(board.Peek(board::kConfigAddress + 2), 5); // character 36 is 2
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&board.Memory()[0x2000]), 40), image);
    const QByteArray sent = board.SentBytes();
    // A write shows up as high address, low address and value, so these are 5 to 0x1FFC and 5 to
    // 0x1FFE. The load starts with attention, mode 3 and the first record's count and address. An
    // absent sequence gives -1, which makes the check below fail.
    const qsizetype c0 = sent.indexOf(Bytes({0x1F, 0xFC, 5}));
    const qsizetype c2 = sent.indexOf(Bytes({0x1F, 0xFE, 5}));
    const qsizetype load = sent.indexOf(Bytes({0xFF, 3, 0x10, 0x20, 0x00}));
    EXPECT_TRUE(c0 >= 0 && c0 < sent.indexOf(Bytes({0x1F, 0xFD, 1})) && c2 > c0 && load > c2);
    EXPECT_EQ(MessagesAfterQuestion(),
              QStringList{QStringLiteral("Program Download|Program Download Complete!")});
}

// The configuration bytes cannot be written: the download says so and goes on, and then ends
// with the communication failure.
TEST_F(ConfigDownloadTest, ConfigurationNotWrittenIsReportedAndTheDownloadGoesOn) {
    WriteValidSet(':', 0x2000, 40);
    Open();
    link.DownloadFile(files.Kdx());
    ASSERT_TRUE(link.ValidProgram());
    prompts.OnShow([this](const ScriptedPrompts::Shown& m) {
        // After the question: load-enable write (mode switch and 3 bytes), fault-code write (3),
        // attention, then the first configuration write's mode switch; silent from its address.
        if (m.title.startsWith(QStringLiteral("Program Download - [")))
            board.Faults().silentFromByte = board.BytesReceived() + 12;
    });
    const Memory before = board.Memory();
    Dump();
    EXPECT_EQ(MessagesAfterQuestion(),
              (QStringList{QStringLiteral("WARNING - Communication Error!|Cannot Communicate with "
                                          "Target Board.\rVerify RS-232 Cable is Connected "
                                          "Between\rCOMM Port and PROG Port."),
                           QStringLiteral("Program Config Download|Could Not Set Program "
                                          "Configuration in PLC!"),
                           QStringLiteral("Program Download|Program Download Not Complete!")}));
    // Index 0 is the question and 1 the communication warning, which makes 2 the configuration
    // message.
    EXPECT_EQ(prompts.Messages()[2].icon, PromptIcon::Error);
    // Single cells are compared, not the whole memory, because the load-enable and fault-code
    // writes were sent before the board went silent.
    EXPECT_EQ(board.Peek(board::kConfigAddress), before[board::kConfigAddress]);
    EXPECT_EQ(board.Peek(0x2000), before[0x2000]);
    EXPECT_FALSE(link.OnlineMode);
    EXPECT_TRUE(link.CommError);
    EXPECT_FALSE(link.InProgramMode());
}

// DownloadFile's checks, one row per kind of set.
struct SetCase {
    const char* name;
    char board;      // 0: no program file at all; ' ': an empty one
    const char* rev; // nullptr: no revision file
    const char* lcf; // nullptr: no configuration file
    bool valid;
    const char* title; // of the one message, or nullptr for none
    const char* text;  // part of it
};

// Lets GoogleTest print a row by its name in place of the raw bytes of the struct.
void PrintTo(const SetCase& c, std::ostream* os) {
    *os << c.name;
}

class DownloadFileChecks : public LinkFixture, public ::testing::WithParamInterface<SetCase> {};

// Runs without opening the link, since DownloadFile works on the disk alone and needs no board.
TEST_P(DownloadFileChecks, ValidityAndMessage) {
    const SetCase& c = GetParam();
    FileSet files{dir.path() + QStringLiteral("/PROG1")};
    if (c.board == ' ')
        WriteFile(files.Kdx(), "");
    else if (c.board != 0)
        files.Write(c.board, c.rev ? std::optional(QByteArray(c.rev)) : std::nullopt,
                    c.lcf ? std::optional(QByteArray(c.lcf)) : std::nullopt);
    link.DownloadFile(files.Kdx());
    EXPECT_EQ(link.ValidProgram(), c.valid);
    if (c.title == nullptr) {
        EXPECT_TRUE(prompts.Messages().empty());
        return;
    }
    ASSERT_FALSE(prompts.Messages().empty());
    // The last message is the one compared because there can be an earlier one: a revision of "AB"
    // first brings up the ident step's own error.
    EXPECT_EQ(prompts.Last().title, QLatin1String(c.title));
    EXPECT_TRUE(prompts.Last().text.contains(QLatin1String(c.text)))
        << prompts.Last().text.toStdString();
}

// Has no line end, unlike what LcfLine gives; the ConfigBoardWithBoth row shows that such a line
// is accepted.
const char* kLcf = "@0000000000000000000000000000000000300033000%";

// A missing or empty program file is refused without a message, while the other refusals explain
// themselves. The row names become part of the test names, so they must be unique and made of
// characters GoogleTest allows.
INSTANTIATE_TEST_SUITE_P(
    Rows, DownloadFileChecks,
    ::testing::Values(
        SetCase{"PlcWithRevision", 'D', "ABCD1<0A", nullptr, true, nullptr, nullptr},
        SetCase{"ConfigBoardWithBoth", 'A', "ABCD1<0A", kLcf, true, nullptr, nullptr},
        SetCase{"PlsProgram", '7', "ABCD1<0A", nullptr, false, "PLS Program Download",
                "PROG1 file is a PLS target board program.\r\nOpen PLS program to download to "
                "target board.\r\n\r\nProgram Downloaded Halted."},
        SetCase{"PlsR2600", 'E', "ABCD1<0A", nullptr, false, "PLS Program Download", "PLS"},
        SetCase{"Incompatible", '1', "ABCD1<0A", nullptr, false, "Program Download",
                "PROG1 file is incompatible with target board.\r\n\r\nProgram Downloaded Halted!"},
        SetCase{"ConfigMissing", ':', "ABCD1<0A", nullptr, false, "Program Download",
                "PROG1.lcf Configuration File is Not Valid\r\n\r\nProgram Downloaded Halted!"},
        SetCase{"RevisionMissing", 'D', nullptr, nullptr, false, "Program Download",
                "PROG1.rev Revision File is Not Valid"},
        SetCase{"RevisionTooShortConfigFine", '8', "AB1", kLcf, false, "Program Download",
                "Revision File is Not Valid"},
        SetCase{"NoProgramFile", 0, nullptr, nullptr, false, nullptr, nullptr},
        SetCase{"EmptyProgramFile", ' ', nullptr, nullptr, false, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The second set is loaded by the same link, which shows that a failed read replaces the fields of
// the first and does not leave the old ident standing.
TEST_F(DownloadTest, RevisionAndConfigurationFields) {
    files.Write('=', QByteArray("ABCD1<0A\r\n"), LcfLine('2', '1', '1'));
    link.DownloadFile(files.Kdx());
    ASSERT_TRUE(link.ValidProgram());
    EXPECT_EQ(link.ProgramIdentOnDisk(), QStringLiteral("ABCD"));
    // "1<" is 28 and "0A" is 10, so the letter form 'A' counts the same as the ':' used elsewhere.
    // The leading blank belongs to the text and reappears in the download question.
    EXPECT_EQ(link.ProgramChecksumOnDisk(), QStringLiteral(" 28"));
    EXPECT_EQ(link.ProgramRevisionOnDisk(), QStringLiteral(" 10"));
    files.Write('D', QByteArray("AB"), std::nullopt); // too short: the ident step's own error
    link.DownloadFile(files.Kdx());
    ASSERT_GE(prompts.Messages().size(), 2u);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("RSComm-Set Program Ident"));
    EXPECT_EQ(prompts.Messages()[0].icon, PromptIcon::Error);
    EXPECT_TRUE(prompts.Messages()[0].text.startsWith(QStringLiteral("Error Number = 5\r\n\r\n")));
    EXPECT_EQ(link.ProgramIdentOnDisk(), QStringLiteral("Unknown"));
}

// Declared ahead because DumpCase takes it by reference, while the class itself needs DumpCase
// complete as its parameter type.
class DumpFailures;

// The failure rows of the download, each arranged on a valid set for board type D.
struct DumpCase {
    const char* name;
    std::function<void(DumpFailures&)> arrange; // runs after DownloadFile, before DumpProgram
    QStringList after;                          // "title|part of the text" after the question
    bool online;
    bool boardUntouched;
};

void PrintTo(const DumpCase& c, std::ostream* os) {
    *os << c.name;
}

// The rows' lambdas are not members, so they reach the protected board and files through these
// public methods.
class DumpFailures : public DownloadTest, public ::testing::WithParamInterface<DumpCase> {
public:
    BoardModel& Board() { return board; }
    const FileSet& Files() const { return files; }
    // Runs f once, at the n-th record, with the number of bytes the board had received then.
    void AtRecord(int n, std::function<void(int64_t)> f) {
        // The callback may be copied, and a shared counter keeps the copies counting together. It
        // matches n once, because it goes on rising.
        auto count = std::make_shared<int>(0);
        link.SetPumpEvents([this, n, f, count] {
            if (++*count == n)
                f(board.BytesReceived());
        });
    }
    // The board still answers while its identity is read for the question, and falls silent for
    // what follows the Yes.
    void SilenceAfterQuestion() {
        prompts.OnShow([this](const ScriptedPrompts::Shown& m) {
            if (m.title.startsWith(QStringLiteral("Program Download - [")))
                board.Faults().silent = true;
        });
    }
};

// The arrangement runs between a successful DownloadFile and DumpProgram, so what fails here is
// what DumpProgram finds by itself.
TEST_P(DumpFailures, Row) {
    const DumpCase& c = GetParam();
    WriteValidSet('D', 0x4000, 64); // four records
    Open();
    link.DownloadFile(files.Kdx());
    ASSERT_TRUE(link.ValidProgram());
    c.arrange(*this);
    // Taken after the arrangement, so that the comparison covers what DumpProgram changes.
    const Memory before = board.Memory();
    Dump();
    QStringList got;
    for (const QString& m : MessagesAfterQuestion())
        got << m;
    // Stops the test on a different count, since the loop below indexes both lists together.
    ASSERT_EQ(got.size(), c.after.size()) << got.join(u'\n').toStdString();
    for (qsizetype i = 0; i < got.size(); ++i) {
        // Up to and including the bar the title must match in full; the rest needs to occur
        // somewhere. "Program Download|.hex File" has its bar at 16, so the first 17 characters
        // are compared exactly.
        const qsizetype bar = c.after[i].indexOf(u'|');
        EXPECT_TRUE(got[i].startsWith(c.after[i].left(bar + 1)) &&
                    got[i].contains(c.after[i].mid(bar + 1)))
            << got[i].toStdString();
    }
    EXPECT_EQ(link.OnlineMode, c.online);
    EXPECT_FALSE(link.InProgramMode());
    EXPECT_FALSE(link.TransferComplete());
    if (c.boardUntouched) {
        EXPECT_TRUE(board.Memory() == before);
    }
}

// In the form of DumpCase::after: the whole title, then the start of the text.
const QString kComm = QStringLiteral("WARNING - Communication Error!|Cannot Communicate");

INSTANTIATE_TEST_SUITE_P(
    Rows, DumpFailures,
    ::testing::Values(
        DumpCase{"HexMissing",
                 [](DumpFailures& t) { QFile::remove(t.Files().Path("hex")); },
                 {QStringLiteral("Program Download|.hex File Does Not Exist.\r\n\r\n"
                                 "Program Downloaded Halted")},
                 true,
                 true},
        DumpCase{"HexEmpty",
                 [](DumpFailures& t) { WriteFile(t.Files().Path("hex"), ""); },
                 {QStringLiteral("Program Download|.hex File is Not Valid\r\n\r\n"
                                 "Program Downloaded Halted")},
                 true,
                 true},
        DumpCase{"HexUnreadable", // an error, not a file check: the link stays offline
                 [](DumpFailures& t) {
                     // With a file written below it, the hex path becomes a directory: it exists
                     // but cannot be read as a file.
                     QFile::remove(t.Files().Path("hex"));
                     WriteFile(t.Files().Path("hex") + QStringLiteral("/inside"), "x");
                 },
                 {QStringLiteral("RSComm DumpProgram|Error Number = 75\r\n\r\n")},
                 false,
                 true},
        DumpCase{"DamagedLineInTheMiddle",
                 [](DumpFailures& t) {
                     // The match is the line feed before the second line. The colon, count,
                     // address and type fill offsets 1 to 9 and data starts at 10, so 12 is the
                     // first digit of the second data byte. Memory must stay untouched although
                     // the first line is good, so the file is checked in full before anything is
                     // written.
                     QByteArray hex = ReadFile(t.Files().Path("hex"));
                     hex[hex.indexOf("\n:") + 12] = 'X';
                     WriteFile(t.Files().Path("hex"), hex);
                 },
                 {QStringLiteral("Program Dump|Currently Selected Program is Invalid.\r\n\r\n"
                                 "Program Download Halted!")},
                 true,
                 true},
        DumpCase{"BaseBeyond64K",
                 [](DumpFailures& t) {
                     // An extended linear address record with upper half 1 moves the base to
                     // 0x10000. The data at 0x4000 then belongs at 0x14000, outside the board's
                     // 64K.
                     WriteFile(t.Files().Path("hex"),
                               ":020000040001F9\r\n" + ReadFile(t.Files().Path("hex")));
                 },
                 {QStringLiteral("Program Dump|Currently Selected Program is Invalid.")},
                 true,
                 true},
        DumpCase{"RecordSumWrong",
                 [](DumpFailures& t) {
                     // The pump runs before the record goes out, so the 19th byte from there is
                     // the record's last and its answer is the sum.
                     t.AtRecord(2, [&t](int64_t n) { t.Board().Faults().wrongEchoAt = n + 19; });
                 },
                 {QStringLiteral("Program Download|Checksum Error, Program Download Halted!")},
                 false,
                 false},
        DumpCase{"RecordSumMissing",
                 [](DumpFailures& t) {
                     // The board is silent from the third record's first byte. A missing sum ends
                     // the load with the same message as a wrong one, and no communication prompt
                     // comes up.
                     t.AtRecord(3, [&t](int64_t n) { t.Board().Faults().silentFromByte = n + 1; });
                 },
                 {QStringLiteral("Program Download|Checksum Error, Program Download Halted!")},
                 false,
                 false},
        DumpCase{"BoardStaysInProgramMode",
                 [](DumpFailures& t) {
                     // the answer to the attention after the last record
                     t.AtRecord(4, [&t](int64_t n) { t.Board().Faults().wrongEchoAt = n + 20; });
                 },
                 {QStringLiteral("Program Download|PLC did not Exit Program Mode!")},
                 false,
                 false},
        DumpCase{
            "IdentityNotWritten",
            [](DumpFailures& t) {
                // Bytes 1 to 19 are the last record and 20 is the attention, which is still
                // answered. Silence from 21 therefore lets the board leave program mode and hits
                // the identity write that follows.
                t.AtRecord(4, [&t](int64_t n) { t.Board().Faults().silentFromByte = n + 21; });
            },
            {kComm,
             QStringLiteral("Program Download|Could Not Send Program Ident and Revision to PLC!"),
             QStringLiteral("Program Download|Program Download Not Complete!")},
            false,
            false},
        DumpCase{"CommErrorBeforeLoading",
                 [](DumpFailures& t) { t.SilenceAfterQuestion(); },
                 {kComm, QStringLiteral("Program Download|Program Download Not Complete!")},
                 false,
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// 0xFF in the count position would end the board's program-load mode: a 255-byte record goes
// out as two.
TEST_F(DownloadTest, LongestRecordIsSentInTwoParts) {
    files.Write('D', QByteArray("ABC1<0:"), std::nullopt);
    image = RandomBytes(255, 4);
    WriteFile(files.Path("hex"), HexRecordLine(0x4000, image) + "\r\n" + HexEndRecord() + "\r\n");
    Open();
    link.DownloadFile(files.Kdx());
    Dump();
    EXPECT_TRUE(link.TransferComplete());
    // Counts the parts sent, not the single data record in the file.
    EXPECT_EQ(link.TransferRecordsDone(), 2);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&board.Memory()[0x4000]), 255), image);
    const QByteArray sent = board.SentBytes();
    const qsizetype load = sent.indexOf(Bytes({0xFF, 3}));
    ASSERT_GE(load, 0);
    // The record splits into 128 and 127 bytes, and the second part starts at 0x4000 + 128 =
    // 0x4080. The board's sums are not among the sent bytes, so the second header follows directly
    // after 3 + 128 bytes.
    EXPECT_EQ(sent.mid(load + 2, 3), Bytes({128, 0x40, 0x00}));
    EXPECT_EQ(sent.mid(load + 2 + 3 + 128, 3), Bytes({127, 0x40, 0x80}));
}

// DumpProgram looks at the online state and the verdict before it sends anything, so both refusals
// leave the wire empty.
TEST_F(DownloadTest, RefusedBeforeTheQuestion) {
    WriteValidSet('D', 0x4000, 64);
    link.DownloadFile(files.Kdx());
    link.DumpProgram(); // offline
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Program is Currently OFFLINE.\r\n\r\nSwitch to "
                                                  "ONLINE MODE to Continue."));
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Information);
    EXPECT_FALSE(link.OnlineMode);
    Open();
    // Picking a file that does not exist withdraws the verdict of the valid set chosen before it.
    link.DownloadFile(files.Path("hex") + QStringLiteral(".missing"));
    link.DumpProgram(); // the set is not valid
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Program Download"));
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Currently Selected Program is Invalid.\r\n\r\n"
                                                  "Program Download Halted!"));
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Warning);
    EXPECT_TRUE(link.OnlineMode);
    EXPECT_TRUE(board.SentBytes().isEmpty());
}

// The board's identity is read before the question is put, so even a No costs some traffic, but no
// memory is written.
TEST_F(DownloadTest, QuestionShowsBothIdentitiesAndNoLeavesTheBoard) {
    WriteValidSet('D', 0x4000, 64);
    Open();
    link.DownloadFile(files.Kdx());
    const Memory before = board.Memory();
    prompts.Answer(PromptAnswer::No);
    link.DumpProgram();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    const auto& q = prompts.Last();
    EXPECT_EQ(q.title, QStringLiteral("Program Download - [ABC]"));
    EXPECT_EQ(q.buttons, PromptButtons::YesNoCancel);
    EXPECT_EQ(q.icon, PromptIcon::Question);
    // The values from disk carry their leading blank (" 10", " 28"); those read from the board
    // have none.
    EXPECT_EQ(
        q.text,
        QStringLiteral("Program to be loaded into module (on disk):\r\n  Program Ident: \t\tABC\r\n"
                       "  Program Revision: \t\t 10\r\n  Program Checksum: \t 28\r\n"
                       "  Target Board: \t\tR2600(PLC)\r\n\r\nProgram currently loaded in "
                       "module:\r\n  Program Ident: \t\tQVDEMO\r\n  Program Revision: \t\t10\r\n"
                       "  Program Checksum: \t28\r\n\r\nEntire program file will be dumped to "
                       "the PLC.\r\nAll outputs are off while program dump occurrs.\r\n\r\n"
                       "Do You Wish to Continue?\r\n"));
    EXPECT_TRUE(board.Memory() == before);
    EXPECT_TRUE(link.OnlineMode);
    // After a No the set stays valid, unlike after a completed download, so DumpProgram can be
    // called again directly.
    EXPECT_TRUE(link.ValidProgram());
}

// No answer is scripted, because the failed identity read ends the call before the question is
// reached.
TEST_F(DownloadTest, SilentBoardWhileReadingTheIdentityEndsQuietly) {
    WriteValidSet('D', 0x4000, 64);
    Open();
    link.DownloadFile(files.Kdx());
    board.Faults().silent = true;
    link.DumpProgram();
    // Communication warnings are accepted in whatever number; a question or a "Not Complete"
    // message would fail here.
    for (const auto& m : prompts.Messages())
        EXPECT_EQ(m.title, QStringLiteral("WARNING - Communication Error!"));
    EXPECT_TRUE(link.CommError);
    EXPECT_TRUE(link.OnlineMode); // unchanged
    EXPECT_FALSE(link.InProgramMode());
}

} // namespace
} // namespace quarvelta::test
