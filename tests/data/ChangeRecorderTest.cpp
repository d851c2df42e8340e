// The link's writes in the change journal, against the in-process simulated board: each write
// path (a field, a data download, a program download, a PLS setting) gives exactly one entry
// per value with its fields; a refused or failed write gives none; the old value is the last
// one read; the passcode word is never recorded; a journal that cannot be written is told once
// and the write happens all the same.
#include "data/ChangeRecorder.h"
#include "data/DataSet.h"
#include "data/DataTransfer.h"
#include "data/modUtility.h"
#include "link/BoardSummary.h"
#include "link/PlsLink.h"
#include "link/ProgramFileHelpers.h"
#include "support/LinkFixture.h"

#include <QDir>

namespace quarvelta::test {
namespace {

class ChangeRecorderTest : public LinkFixture {
protected:
    // The base class is built first, so its dir is ready for the journal's path. The second lambda
    // reads working when it is called, not now, so a test can set the pointer after construction.
    explicit ChangeRecorderTest(int boardType = 'D')
        : LinkFixture(boardType),
          recorder(ChangeJournal(dir.path() + QStringLiteral("/data/change-journal.txt")),
                   {[] { return QStringLiteral("/dev/ttyS7"); },
                    [this]() -> const DataSet* { return working; }}) {
        // Each notice adds two strings, the path and the reason, so the size of notices is twice
        // the number of calls.
        recorder.SetFailureNotice(
            [this](const QString& path, const QString& why) { notices << path << why; });
        recorder.Install(link);
    }
    // Reads the journal back on each call, so the tests compare what was stored and not what was
    // passed to the recorder.
    std::vector<ChangeEntry> Entries() const { return recorder.Journal().Read(); }

    ChangeRecorder recorder;
    // Stays null unless a test points it at a data set, which must then outlive the writes that
    // are recorded.
    const DataSet* working = nullptr;
    QStringList notices;
};

struct WriteCase {
    const char* address;
    const char* value;
    const char* meaning;
    const char* recorded; // the new value as the journal holds it
    int64_t boardByte;    // the board's byte at the address' number afterwards
};

TEST_F(ChangeRecorderTest, EachWriteIsOneEntryWithItsFields) {
    // The board byte is the low one of a word: 480 % 256 is 224 and 1234 % 256 is 210. Setting bit
    // 2 of B700 gives 4. The lower-case address is recorded as typed, while the blank before 120
    // is dropped from the value.
    const WriteCase cases[] = {
        {"B692", "150", "Maximum ON duration", "150", 150},
        {"W690", "480", "Maximum cycle duration", "480", 480 % 256},
        {"b1014", " 120", "Colour gain", "120", 120},
        {"B700.2", "1", "", "1", 4},
        {"W1298", "1234", "Passcode", "(hidden)", 1234 % 256},
    };
    Open();
    const QDateTime before = QDateTime::currentDateTimeUtc();
    // The journal is not emptied between cases, so the count must grow by exactly one with each
    // write.
    size_t n = 0;
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.address);
        link.RSWrite(QLatin1String(c.address), QLatin1String(c.value));
        ASSERT_EQ(link.LastResult(), LinkResult::Ok);
        const std::vector<ChangeEntry> entries = Entries();
        ASSERT_EQ(entries.size(), ++n);
        const ChangeEntry& e = entries.back();
        EXPECT_EQ(e.address, QString::fromLatin1(c.address).trimmed());
        EXPECT_EQ(e.meaning, QLatin1String(c.meaning));
        EXPECT_EQ(e.newValue, QLatin1String(c.recorded));
        EXPECT_EQ(e.port, QStringLiteral("/dev/ttyS7"));
        EXPECT_EQ(e.user, JournalUser());
        EXPECT_EQ(e.host, JournalHost());
        EXPECT_TRUE(e.board.isEmpty()); // the link has not read the board's identity
        EXPECT_FALSE(e.oldValue);       // nor the address
        EXPECT_GE(e.when, before.addSecs(-1));
        // Holds for the passcode too: only the journal entry hides the value, and the board still
        // receives it.
        EXPECT_EQ(board.Peek(int(ParseAddress(QLatin1String(c.address)).address.number)),
                  c.boardByte);
    }
}

TEST_F(ChangeRecorderTest, RefusedOrFailedWritesAreNotRecorded) {
    struct Case {
        const char* name;
        const char* address;
        const char* value;
        bool silent;
    };
    // 300 does not fit in a byte, and a four-byte value at 65533 would run to 65536, one past the
    // last address.
    const Case cases[] = {
        {"value out of range", "B692", "300", false},
        {"value not a number", "B692", "abc", false},
        {"address refused", "D65533", "1", false},
        {"no answer", "B692", "150", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an answering board and a cleared CommError, whatever the case
        // before it left.
        board.Faults().silent = false;
        link.CommError = false;
        Open();
        // Set only after Open, which needs the board to answer its greeting.
        board.Faults().silent = c.silent;
        link.RSWrite(QLatin1String(c.address), QLatin1String(c.value));
        EXPECT_NE(link.LastResult(), LinkResult::Ok);
        EXPECT_TRUE(Entries().empty());
    }
}

TEST_F(ChangeRecorderTest, OldValueIsTheLastReadAndBoardTheIdentityRead) {
    // Changes the simulated memory directly, past the link, so the recorder learns of 180 only
    // through the read below.
    board.Poke(692, 180);
    Open();
    ASSERT_TRUE(ReadBoardSummary(link, nullptr));
    // Without this check the board comparison at the end could pass with two empty names.
    ASSERT_FALSE(link.KnownBoard().isEmpty());
    // This read supplies the first entry's old value. The second entry gets its 150 from the first
    // write, with no read in between.
    EXPECT_EQ(link.RSRead(QStringLiteral("B692")), QStringLiteral("180"));
    link.RSWrite(QStringLiteral("B692"), QStringLiteral("150"));
    link.RSWrite(QStringLiteral("B692"), QStringLiteral("140")); // the last written is known
    const std::vector<ChangeEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].oldValue, 180);
    EXPECT_EQ(entries[1].oldValue, 150);
    EXPECT_EQ(entries[0].board, link.KnownBoard());
}

TEST_F(ChangeRecorderTest, DataDownloadIsOneEntryPerItemWithItsMeaning) {
    modUtility u;
    u.InitDataSets();
    // Gives the recorder the same data set that the transfer sends.
    working = &u.gDataSet;
    u.gDataSet.Value[size_t(kItemMaxOn)] = 155;
    Open();
    DataTransfer transfer(link, u);
    prompts.Answer(PromptAnswer::Yes);
    ASSERT_TRUE(transfer.Start(10)); // the set-up part
    ASSERT_EQ(transfer.RunToEnd(), DataTransfer::Step::Finished);
    const std::vector<ChangeEntry> entries = Entries();
    // Both ends of the item range are included, hence the + 1.
    ASSERT_EQ(entries.size(), size_t(kLastSetupItem - kFirstSetupItem + 1));
    for (const ChangeEntry& e : entries) {
        SCOPED_TRACE(e.address.toStdString());
        // Looks the item up from the recorded address, so the check does not depend on the order
        // of the entries. An address that belongs to no item leaves -1 and stops the test before
        // it is used as an index.
        int item = -1;
        for (int i = 0; i < kDataItemCount; ++i)
            if (u.gDataSet.Address[size_t(i)] == e.address)
                item = i;
        ASSERT_GE(item, 0);
        EXPECT_EQ(e.meaning, DataItem(item).meaning);
        EXPECT_EQ(e.newValue, QString::number(u.gDataSet.Value[size_t(item)]));
        // The working set holds what was written, not what the board had.
        EXPECT_FALSE(e.oldValue);
    }
}

TEST_F(ChangeRecorderTest, ProgramDownloadIsOneEntryNamingTheProgram) {
    FileSet files{dir.path() + QStringLiteral("/prog/PROG1")};
    // The program's name and revision are later taken from the link, so this text is not repeated
    // in the expected value.
    files.Write('D', QByteArray("ABC1<0:\r\n"), std::nullopt);
    ObjcopyHex(dir.path(), RandomBytes(0x200, 1), 0x4000, files.Path("hex"));
    Open();
    link.DownloadFile(files.Kdx());
    // The file set must have been accepted before DumpProgram can send it.
    ASSERT_TRUE(link.ValidProgram());
    prompts.Answer(PromptAnswer::Yes);
    link.DumpProgram();
    ASSERT_TRUE(link.TransferComplete());
    const std::vector<ChangeEntry> entries = Entries();
    // The whole transfer counts as one change, however many bytes it sends.
    ASSERT_EQ(entries.size(), 1u);
    const QString program = link.ProgramIdentOnDisk().trimmed() + QStringLiteral(" rev ") +
                            link.ProgramRevisionOnDisk().trimmed();
    EXPECT_EQ(entries[0].address, QStringLiteral("Program"));
    EXPECT_EQ(entries[0].meaning, QStringLiteral("Program download"));
    EXPECT_EQ(entries[0].newValue, program);
    // The test reads no identity after the download, so the link itself must have taken the new
    // program as the known board.
    EXPECT_EQ(link.KnownBoard(), program);
}

// Differs from its base only in the board type, so the recorder is installed in the same way.
class PlsRecorderTest : public ChangeRecorderTest {
protected:
    PlsRecorderTest() : ChangeRecorderTest('E') {}
};

TEST_F(PlsRecorderTest, EachPlsSettingIsOneEntry) {
    Open();
    PlsLink pls(link);
    // The arguments are channel, ON, OFF and START, as the recorded text shows.
    ASSERT_TRUE(pls.PulseTrain(4, 10, 20, 300));
    ASSERT_TRUE(pls.SingleSetpoint(2, 10, 20));
    ASSERT_TRUE(pls.ClearPLSChan(3));
    EXPECT_FALSE(pls.PulseTrain(4, 0, 20, 300)); // refused: nothing written
    // Read after the refused call, so the count of three also proves that the refusal left no
    // entry.
    const std::vector<ChangeEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].address, QStringLiteral("PLS channel 4"));
    EXPECT_EQ(entries[0].newValue, QStringLiteral("pulse train ON 10 OFF 20 START 300"));
    EXPECT_EQ(entries[1].address, QStringLiteral("PLS channel 2"));
    EXPECT_EQ(entries[1].newValue, QStringLiteral("single setpoint ON 10 OFF 20"));
    EXPECT_EQ(entries[2].newValue, QStringLiteral("cleared"));
    for (const ChangeEntry& e : entries)
        EXPECT_EQ(e.meaning, QStringLiteral("PLS setting"));
}

TEST_F(ChangeRecorderTest, UnwritableJournalIsToldOnceAndTheWriteHappens) {
    ASSERT_TRUE(QDir().mkpath(recorder.Journal().Path())); // a folder in the file's place
    Open();
    link.RSWrite(QStringLiteral("B692"), QStringLiteral("150"));
    link.RSWrite(QStringLiteral("B692"), QStringLiteral("151"));
    // 151 is the second value, so the write after the failure notice reached the board as well.
    EXPECT_EQ(board.Peek(692), 151);
    // Two writes fail to be recorded here, so a notice for each would give four strings.
    ASSERT_EQ(notices.size(), 2); // once: the path and why
    EXPECT_EQ(notices[0], recorder.Journal().Path());
    EXPECT_FALSE(notices[1].isEmpty());
}

} // namespace
} // namespace quarvelta::test
