/*
 * Exercises the set-up file commands (save, open, new, open from bytes) together with the parser
 * and serializer beneath them. The first helpers compose the default file's bytes by hand, so the
 * serializer is compared with an independent layout and not with itself. The fixture wires the
 * commands to a temporary folder, scripted message boxes and scripted file dialogs. Tests queue
 * the answers first, run a command, then check its result, the data set, the caption and the
 * messages shown. Answers must be queued before the command that consumes them, and the shown
 * messages cleared before a fresh count.
 */
#include "data/SetupFile.h"
#include "data/modUtility.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedPrompts.h"
#include "support/SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <deque>
#include <gtest/gtest.h>

namespace quarvelta {
namespace {

using test::ScriptedPrompts;

using ScriptedDialogs = test::ScriptedFileDialogs;
using test::MakeFifo;
using test::NodeKind;
using test::WithFifoWatchdog;

// Appends the low 16 bits, low byte first whatever the host's byte order: 1614 becomes 4E 06.
// Larger values wrap without notice, so this suits only lengths up to 65535.
void U16(QByteArray& b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
// Appends four bytes, low byte first, so 500 becomes F4 01 00 00. The byte order is fixed here
// because the file must not depend on the machine that runs the test.
void I32(QByteArray& b, int32_t v) {
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}
// A string is stored as a 16-bit byte count followed by the bytes, with no terminator. "W690"
// takes 6 bytes: 04 00 and four characters.
void Str(QByteArray& b, const QByteArray& s) {
    U16(b, int(s.size()));
    b.append(s);
}

// The file of the default data set, composed field by field from the layout of the format.
QByteArray ExpectedDefaultFile(qsizetype* addressChars = nullptr) {
    // The two literals join into 20 hex digits, or 10 bytes: the dimension count 1 in two bytes,
    // the element count 0x064E = 1614 in four, and the lower bound 0 in four. The same header
    // precedes both the addresses and the values.
    const QByteArray arrayHeader = QByteArray::fromHex("01004E060000"
                                                       "00000000");
    QByteArray b;
    Str(b, "QUARVELTA_R1.0.0");
    b.append(arrayHeader);
    QList<QByteArray> addresses;
    // Eight addresses four apart, D940 to D968, fill indexes 0 to 7.
    for (int i = 0; i < 8; ++i)
        addresses << "D" + QByteArray::number(940 + 4 * i);
    // These six take indexes 8 to 13. Order matters because an address and its value are matched
    // only by index, so the six values further down must keep this sequence.
    addresses << "W690"
              << "B692"
              << "B1013"
              << "B1014"
              << "B694"
              << "W686";
    // Each pass adds 16 addresses in a block 30 above the previous one. The B addresses step by 1
    // and the W addresses by 2, so the last pass gives B6070 to B6077 and W6080 to W6094. In total
    // 8 + 6 + 100 * 16 = 1614 entries, the count in the header.
    for (int L = 0; L < 100; ++L) {
        for (int d = 0; d < 8; ++d)
            addresses << "B" + QByteArray::number(3100 + 30 * L + d);
        for (int d = 0; d < 8; ++d)
            addresses << "W" + QByteArray::number(3110 + 30 * L + 2 * d);
    }
    // Counts the address characters without their length prefixes, so that a caller can work out
    // the file size separately. For this table it is 32 + 26 + 8000 = 8058.
    qsizetype chars = 0;
    for (const QByteArray& a : addresses) {
        Str(b, a);
        chars += a.size();
    }
    if (addressChars)
        *addressChars = chars;
    b.append(arrayHeader);
    for (int i = 0; i < 8; ++i)
        I32(b, 0);
    // Values for indexes 8 to 13, in address order: W690 is 500, B692 is 200, B1013 is 25, B1014
    // is 100, and B694 and W686 are 0.
    for (int v : {500, 200, 25, 100, 0, 0})
        I32(b, v);
    // The same 8 + 8 grouping as the address loop: the B entries of a block start at 0 and its W
    // entries at 200.
    for (int L = 0; L < 100; ++L) {
        for (int d = 0; d < 8; ++d)
            I32(b, 0);
        for (int d = 0; d < 8; ++d)
            I32(b, 200);
    }
    return b;
}

// An unreadable file and an empty one both give an empty array, so compare the result with
// non-empty bytes to prove that a file exists.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE returns from the function it stands in, which is why this helper returns void. A
// failed open marks the test as failed, but the calling test still carries on after the call.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The declaration order below matters: members are built from top to bottom, and the later ones
// take the folder path or references to the earlier ones. Destruction runs in reverse, so the
// folder outlives the objects that use its path.
class SetupFileTest : public ::testing::Test {
protected:
    SetupFileTest() : u(dir.path()), files(u, prompts, dialogs) {
        u.InitDataSets();
        // The sink keeps the latest caption only. Tests clear the string first and read an empty
        // one afterwards as proof that no caption was set.
        files.SetCaptionSink([this](const QString& c) { caption = c; });
        // A fixed clock text lets tests compare the recorded time exactly.
        files.SetNow([] { return QStringLiteral("1/2/2024 3:04:05 PM"); });
    }
    QString Path(const QString& name) const { return dir.path() + u'/' + name; }
    // A data set that differs from the default everywhere a file could show it.
    DataSet Edited() const {
        DataSet d = u.gDefaultDataSet;
        // The two ends of the 32-bit range, together with -1 below, show that sign and all four
        // bytes survive a round trip. Index 1613 is the last entry, which catches a loop that
        // stops one short.
        d.Value[0] = std::numeric_limits<int32_t>::max();
        d.Value[1] = std::numeric_limits<int32_t>::min();
        d.Value[9] = -1;
        d.Value[1613] = 123456;
        d.Address[13] = QStringLiteral("W68\u00E9"); // one Latin-1 byte
        return d;
    }

    QTemporaryDir dir;
    ScriptedPrompts prompts;
    ScriptedDialogs dialogs;
    modUtility u;
    SetupFileCommands files;
    QString caption;
};

// Saves the untouched default data set and compares the result with the hand-built bytes, then
// checks the dialog request and the state after the save.
TEST_F(SetupFileTest, DefaultFileMatchesTheLayoutByteForByte) {
    dialogs.Answer(Path(QStringLiteral("default.sdt")));
    ASSERT_TRUE(files.FileSave()); // no file yet: Save runs Save As
    const QByteArray file = ReadAll(Path(QStringLiteral("default.sdt")));
    qsizetype chars = 0;
    const QByteArray expected = ExpectedDefaultFile(&chars);
    EXPECT_EQ(file, expected);
    // Key length and key, address header, a two-byte length per address plus the characters, value
    // header, values: 2 + 16 + 10 + (3228 + 8058) + 10 + 6456 = 17780. The 6456 is 1614 values of
    // four bytes.
    EXPECT_EQ(file.size(), 2 + 16 + 10 + (2 * 1614 + chars) + 10 + 6456);
    // Offset 18 is where the 2 + 16 bytes of the key end, so this names the header directly when
    // the whole-file comparison fails.
    EXPECT_EQ(file.mid(18, 10).toHex(' '), QByteArray("01 00 4e 06 00 00 00 00 00 00"));

    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_TRUE(dialogs.calls[0].save);
    EXPECT_EQ(dialogs.calls[0].filter, QStringLiteral("Setup Files(*.sdt)|*.sdt|"));
    EXPECT_TRUE(dialogs.calls[0].initial.isEmpty());
    EXPECT_EQ(caption, QStringLiteral("QUARVELTA - [default.sdt]"));
    EXPECT_FALSE(u.gFileUntitled);
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(SetupFileTest, SaveAndOpenRoundTrip) {
    const DataSet edited = Edited();
    // Goes through memory alone first, so a failure here points at the format code and not at the
    // file commands.
    EXPECT_EQ(ParseSetupFile(SerializeSetupFile(edited)).data, edited);

    u.gDataSet = edited;
    // With a name and the untitled mark off, Save writes straight to the path; the empty dialog
    // list below confirms that nothing was asked.
    u.gFileUntitled = false;
    u.gFileNamePath = Path(QStringLiteral("a.sdt"));
    u.gFileNameTitle = QStringLiteral("a.sdt");
    ASSERT_TRUE(files.FileSave());
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(u.gSavedDataSet, edited);

    ASSERT_TRUE(files.FileNew());
    EXPECT_EQ(u.gDataSet, u.gDefaultDataSet);
    EXPECT_EQ(caption, QStringLiteral("QUARVELTA - [unnamed]"));
    EXPECT_EQ(u.gFileNameTitle, QStringLiteral("a.sdt")); // New keeps the names

    dialogs.Answer(Path(QStringLiteral("a.sdt")));
    ASSERT_TRUE(files.FileOpen());
    // The path that New left in place is what the Open dialog starts from.
    EXPECT_EQ(dialogs.calls.back().initial, Path(QStringLiteral("a.sdt")));
    EXPECT_EQ(u.gDataSet, edited);
    EXPECT_EQ(u.gSavedDataSet, edited);
    EXPECT_FALSE(u.DataSetChanged());
    EXPECT_EQ(u.gUploadNOW, QStringLiteral("1/2/2024 3:04:05 PM"));
    EXPECT_EQ(caption, QStringLiteral("QUARVELTA - [a.sdt]"));
    EXPECT_TRUE(prompts.Messages().empty()); // same version: no question
}

TEST_F(SetupFileTest, ShorterAndLongerFilesAreFittedToTheTable) {
    // One count is below the table's 1614 entries and one above it, so the first file has to be
    // padded and the second cut.
    for (const int count : {10, 1700}) {
        SCOPED_TRACE(count);
        DataSet d{u.gVersionKey, {}, {}};
        for (int i = 0; i < count; ++i) {
            // The address carries its index and the value is one more, so any shift shows up:
            // index 9 must hold B9 and 10, and index 1613 must hold B1613 and 1614.
            d.Address.push_back(QStringLiteral("B%1").arg(i));
            d.Value.push_back(i + 1);
        }
        // Bytes after the record are not part of it.
        WriteAll(Path(QStringLiteral("n.sdt")), SerializeSetupFile(d) + QByteArray("tail", 4));
        dialogs.Answer(Path(QStringLiteral("n.sdt")));
        ASSERT_TRUE(files.FileOpen());
        ASSERT_EQ(u.gDataSet.Address.size(), size_t(kDataItemCount));
        ASSERT_EQ(u.gDataSet.Value.size(), size_t(kDataItemCount));
        EXPECT_EQ(u.gDataSet.Address[9], QStringLiteral("B9"));
        EXPECT_EQ(u.gDataSet.Value[9], 10);
        // kDataCount is the last valid index, not the number of entries. The 10-entry file leaves
        // this slot with an empty address and 0, while the 1700-entry file fills it.
        const size_t last = kDataCount;
        EXPECT_EQ(u.gDataSet.Address[last],
                  count > kDataCount ? QStringLiteral("B1613") : QString());
        EXPECT_EQ(u.gDataSet.Value[last], count > kDataCount ? 1614 : 0);
    }
}

TEST_F(SetupFileTest, TruncatedFilesAreDamagedAndChangeNothing) {
    const QByteArray full = ExpectedDefaultFile();
    // Start of the value header, counted from the end: 6456 value bytes and 10 header bytes. For
    // the default file that is 17780 - 6466 = 11314.
    const qsizetype valuesAt = full.size() - 6456 - 10;
    // The cuts sit on and around field boundaries: inside the key length (1), before and inside
    // the key (2, 10, 17), around the address header (18, 27, 28), within the first address (29,
    // 30), further into the addresses (500), around the value header, and one byte short of the
    // end.
    const qsizetype cuts[] = {0,
                              1,
                              2,
                              10,
                              17,
                              18,
                              27,
                              28,
                              29,
                              30,
                              500,
                              valuesAt - 1,
                              valuesAt,
                              valuesAt + 9,
                              valuesAt + 10,
                              full.size() - 1};
    // Changing the current data without the saved copy makes it count as unsaved, so Open asks its
    // save question before it reaches the dialog.
    u.gDataSet = Edited();
    const DataSet before = u.gDataSet;
    u.gFileNameTitle = QStringLiteral("keep.sdt");
    for (qsizetype cut : cuts) {
        SCOPED_TRACE(cut);
        // Parsing the same bytes directly yields the reason text, which the warning shown by the
        // command must then contain.
        const SdtReadResult r = ParseSetupFile(full.left(cut));
        EXPECT_EQ(r.status, SdtStatus::Damaged);
        EXPECT_FALSE(r.why.isEmpty());

        WriteAll(Path(QStringLiteral("cut.sdt")), full.left(cut));
        prompts.Answer(PromptAnswer::No); // "Save Changes to File?"
        dialogs.Answer(Path(QStringLiteral("cut.sdt")));
        caption.clear();
        EXPECT_FALSE(files.FileOpen());
        // Answering No gives up saving the edits, yet they must survive when the chosen file turns
        // out to be unusable.
        EXPECT_EQ(u.gDataSet, before);
        EXPECT_EQ(u.gFileNameTitle, QStringLiteral("keep.sdt"));
        EXPECT_TRUE(caption.isEmpty());
        // The save question, then the warning naming the file and what is wrong with it.
        ASSERT_EQ(prompts.Messages().size(), 2u);
        const ScriptedPrompts::Shown& warning = prompts.Last();
        EXPECT_EQ(warning.icon, PromptIcon::Warning);
        EXPECT_EQ(warning.title, QStringLiteral("QUARVELTA"));
        EXPECT_TRUE(
            warning.text.startsWith(QStringLiteral("The set-up file could not be opened:\r\n") +
                                    Path(QStringLiteral("cut.sdt"))));
        EXPECT_TRUE(warning.text.contains(r.why)) << warning.text.toStdString();
        EXPECT_TRUE(warning.text.endsWith(QStringLiteral("The data set has not been changed.")));
        prompts.Clear();
    }
    EXPECT_EQ(ParseSetupFile(full).status, SdtStatus::Valid);
}

// Damaged is expected where a length or count promises more bytes than the file has left, Invalid
// where the number itself is not acceptable, such as two dimensions or a negative count. Hex is in
// file order: ffffff7f is 2147483647 and 00000080 is the lowest 32-bit integer.
TEST_F(SetupFileTest, CorruptedCountsAndShapesAreRefusedWithoutHugeAllocations) {
    const QByteArray full = ExpectedDefaultFile();
    const qsizetype valuesAt = full.size() - 6456 - 10;
    struct Case {
        const char* name;
        qsizetype at;
        QByteArray bytes;
        SdtStatus status;
    };
    const Case cases[] = {
        {"key length past the end", 0, QByteArray::fromHex("ffff"), SdtStatus::Damaged},
        {"two dimensions", 18, QByteArray::fromHex("0200"), SdtStatus::Invalid},
        {"huge address count", 20, QByteArray::fromHex("ffffff7f"), SdtStatus::Damaged},
        {"negative address count", 20, QByteArray::fromHex("00000080"), SdtStatus::Invalid},
        {"lower bound 1", 24, QByteArray::fromHex("01000000"), SdtStatus::Invalid},
        {"address length past the end", 28, QByteArray::fromHex("ffff"), SdtStatus::Damaged},
        {"huge value count", valuesAt + 2, QByteArray::fromHex("ffffff7f"), SdtStatus::Damaged},
        {"value lower bound -1", valuesAt + 6, QByteArray::fromHex("ffffffff"), SdtStatus::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bad = full;
        // Overwrites as many bytes as it inserts, so the later offsets and the file size stay as
        // they were and just the one field is wrong.
        bad.replace(c.at, c.bytes.size(), c.bytes);
        const SdtReadResult r = ParseSetupFile(bad);
        EXPECT_EQ(r.status, c.status);
        // A refused file must not hand back a partly filled data set.
        EXPECT_TRUE(r.data.Address.empty() && r.data.Value.empty());
    }
    // A file that is no set-up file at all, and one that cannot be read.
    EXPECT_NE(ParseSetupFile(QByteArray(5000, '\xA5')).status, SdtStatus::Valid);
    EXPECT_EQ(ReadSetupFile(Path(QStringLiteral("missing.sdt"))).status, SdtStatus::Invalid);
}

TEST_F(SetupFileTest, OtherVersionAsksAndFollowsTheAnswer) {
    DataSet old = Edited();
    old.Version = QStringLiteral("QUARVELTA_R0.9.0");
    WriteAll(Path(QStringLiteral("old.sdt")), SerializeSetupFile(old));
    const QString question = QStringLiteral(
        "File created by set-up program version: QUARVELTA_R0.9.0\r\nData tables may not be "
        "properly aligned.\r\n\r\nDo you wish to continue?");
    u.gUploadNOW = QStringLiteral("before");

    // Cancel: nothing changes.
    dialogs.Answer(Path(QStringLiteral("old.sdt")));
    prompts.Answer(PromptAnswer::Cancel);
    EXPECT_FALSE(files.FileOpen());
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().text, question);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("QUARVELTA"));
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Information);
    EXPECT_EQ(prompts.Last().buttons, PromptButtons::YesNoCancel);
    EXPECT_EQ(u.gDataSet, u.gDefaultDataSet);
    EXPECT_EQ(u.gUploadNOW, QStringLiteral("before"));
    EXPECT_TRUE(u.gFileUntitled);

    // No: the dialog comes back; cancelling it ends the command with nothing changed.
    prompts.Clear();
    // Resetting the recorded calls makes the count of 2 below cover this command alone: the dialog
    // that gave old.sdt and the one shown again after No.
    dialogs.calls.clear();
    dialogs.Answer(Path(QStringLiteral("old.sdt")));
    prompts.Answer(PromptAnswer::No);
    EXPECT_FALSE(files.FileOpen());
    EXPECT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(u.gDataSet, u.gDefaultDataSet);

    // Yes: loaded with its own key, so leaving it asks to save even without edits.
    prompts.Clear();
    dialogs.Answer(Path(QStringLiteral("old.sdt")));
    prompts.Answer(PromptAnswer::Yes);
    ASSERT_TRUE(files.FileOpen());
    EXPECT_EQ(u.gDataSet, old);
    EXPECT_EQ(caption, QStringLiteral("QUARVELTA - [old.sdt]"));
    EXPECT_TRUE(u.DataSetChanged());
    prompts.Clear();
    prompts.Answer(PromptAnswer::Cancel);
    EXPECT_FALSE(files.FileNew());
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Save Changes to File?"));
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Question);
    EXPECT_EQ(u.gDataSet, old);

    // Saving writes the current key; then nothing is left to save.
    ASSERT_TRUE(files.FileSave());
    EXPECT_FALSE(u.DataSetChanged());
    // Reading the file back shows that Save replaced the old key on disk, in the same file that
    // was opened.
    EXPECT_EQ(ReadSetupFile(Path(QStringLiteral("old.sdt"))).data.Version, u.gVersionKey);
}

// A file named on the command line goes the way of a file chosen in the Open dialog: the same
// result, messages, data set and caption, for good and bad files alike.
TEST_F(SetupFileTest, NamedFileOpensAsTheChosenOneDoes) {
    WriteAll(Path(QStringLiteral("good.sdt")), SerializeSetupFile(Edited()));
    WriteAll(Path(QStringLiteral("cut.sdt")), ExpectedDefaultFile().left(500));
    DataSet old = Edited();
    old.Version = QStringLiteral("QUARVELTA_R0.9.0");
    WriteAll(Path(QStringLiteral("old.sdt")), SerializeSetupFile(old));
    QDir().mkpath(Path(QStringLiteral("folder.sdt")));
    struct Case {
        const char* file;
        std::vector<PromptAnswer> answers;
        bool opened;
    };
    // The rows pair a file with the answers its questions need. Only good.sdt opens without any
    // message; the unreadable ones warn, and old.sdt asks about its version.
    const Case cases[] = {
        {"good.sdt", {}, true},
        {"missing.sdt", {}, false},
        {"cut.sdt", {}, false},
        {"folder.sdt", {}, false},
        {"old.sdt", {PromptAnswer::Yes}, true},
        {"old.sdt", {PromptAnswer::Cancel}, false},
    };
    struct Outcome {
        bool result;
        std::vector<QString> messages;
        DataSet data;
        QString caption;
    };
    // Builds fresh prompts, dialogs, data and commands for each run, so the two ways of opening
    // start from the same state and neither sees what the other left behind.
    const auto run = [&](const Case& c, bool named) {
        ScriptedPrompts p;
        ScriptedDialogs d;
        modUtility m(dir.path());
        m.InitDataSets();
        SetupFileCommands f(m, p, d);
        QString shown;
        f.SetCaptionSink([&](const QString& text) { shown = text; });
        for (PromptAnswer a : c.answers)
            p.Answer(a);
        const QString path = Path(QString::fromLatin1(c.file));
        bool result = false;
        if (named) {
            result = f.FileOpen(path);
            EXPECT_TRUE(d.calls.empty()); // no dialog for a named file
        } else {
            d.Answer(path);
            result = f.FileOpen();
        }
        Outcome o{result, {}, m.gDataSet, shown};
        // Title and text are joined into one string, so comparing the two lists checks the
        // wording, the number and the order of the messages at once.
        for (const ScriptedPrompts::Shown& s : p.Messages())
            o.messages.push_back(s.title + u'|' + s.text);
        return o;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome chosen = run(c, false);
        const Outcome named = run(c, true);
        EXPECT_EQ(named.result, c.opened);
        EXPECT_EQ(named.result, chosen.result);
        EXPECT_EQ(named.messages, chosen.messages);
        EXPECT_EQ(named.data, chosen.data);
        EXPECT_EQ(named.caption, chosen.caption);
        EXPECT_EQ(named.caption.isEmpty(), !c.opened);
        // Silence is right only for a file that opens without a question; a refusal must be
        // reported even when no answer was scripted.
        EXPECT_EQ(named.messages.empty(), c.answers.empty() && c.opened);
    }
}

// No to the question about another version goes on to the Open dialog, as it does after a
// file chosen there.
TEST_F(SetupFileTest, NamedFileOfAnotherVersionDeclinedWithNoOffersTheOpenDialog) {
    DataSet old = Edited();
    old.Version = QStringLiteral("QUARVELTA_R0.9.0");
    WriteAll(Path(QStringLiteral("old.sdt")), SerializeSetupFile(old));
    WriteAll(Path(QStringLiteral("good.sdt")), SerializeSetupFile(Edited()));
    prompts.Answer(PromptAnswer::No);
    dialogs.Answer(Path(QStringLiteral("good.sdt")));
    ASSERT_TRUE(files.FileOpen(Path(QStringLiteral("old.sdt"))));
    // A single call means that the named file itself went without a dialog and the one shown came
    // after No.
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_FALSE(dialogs.calls[0].save);
    EXPECT_EQ(dialogs.calls[0].title, QStringLiteral("Open"));
    EXPECT_EQ(u.gDataSet, Edited());
    EXPECT_EQ(caption, QStringLiteral("QUARVELTA - [good.sdt]"));
}

// A save that does not happen must stop the command that asked for it, since New or Open would
// otherwise replace the unsaved edits.
TEST_F(SetupFileTest, SaveChangesYesThenCancelledOrFailedSaveKeepsTheData) {
    struct Case {
        const char* name;
        std::optional<QString> saveAs; // the Save As dialog's answer
        bool failureMessage;
    };
    const Case cases[] = {
        {"Save As cancelled", std::nullopt, false},
        {"folder does not exist", Path(QStringLiteral("no/such/dir/x.sdt")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The default at index 9 is 200, so 150 makes the data set count as changed.
        u.gDataSet.Value[9] = 150;
        const DataSet edited = u.gDataSet;
        for (int command = 0; command < 3; ++command) { // New, Open, shutdown's check
            prompts.Clear();
            prompts.Answer(PromptAnswer::Yes);
            dialogs.Answer(c.saveAs);
            // A spare answer for an Open dialog that must not appear. If Open went on after the
            // failed save, it would try this missing file and add a warning to the message count.
            dialogs.Answer(Path(QStringLiteral("never-opened.sdt")));
            const bool went = command == 0   ? files.FileNew()
                              : command == 1 ? files.FileOpen()
                                             : files.CheckSaveChanges();
            EXPECT_FALSE(went);
            EXPECT_EQ(u.gDataSet, edited);
            EXPECT_TRUE(u.DataSetChanged());
            EXPECT_TRUE(u.gFileUntitled);
            EXPECT_TRUE(u.gFileNameTitle.isEmpty());
            // One message is the save question; the second, when a path was chosen but could not
            // be written, is the warning that names it.
            EXPECT_EQ(prompts.Messages().size(), c.failureMessage ? 2u : 1u);
            if (c.failureMessage) {
                EXPECT_EQ(prompts.Last().icon, PromptIcon::Warning);
                EXPECT_TRUE(prompts.Last().text.contains(*c.saveAs));
            }
            // Drops the unused spare answer, which would otherwise be taken by the next command's
            // Save As.
            dialogs.Reset();
        }
    }
    // No goes on without saving; Cancel stops.
    prompts.Answer(PromptAnswer::Cancel);
    EXPECT_FALSE(files.CheckSaveChanges());
    prompts.Answer(PromptAnswer::No);
    EXPECT_TRUE(files.FileNew());
    EXPECT_EQ(u.gDataSet, u.gDefaultDataSet);
}

TEST_F(SetupFileTest, FullDiskLeavesTheOldFileAndTheUnsavedMark) {
    const QString path = Path(QStringLiteral("full.sdt"));
    WriteAll(path, QByteArray("old contents"));
    u.gFileUntitled = false;
    u.gFileNamePath = path;
    u.gFileNameTitle = QStringLiteral("full.sdt");
    u.gDataSet.Value[11] = 90;

    // Declared outside the block so that the result can be checked once the limit is lifted again.
    bool saved1 = true;
    {
        // A file-size limit below the record makes the write fail the way a full disk does.
        test::ScopedFileSizeLimit full(4096);
        ASSERT_TRUE(full.Ok());
        saved1 = files.FileSave();
    }

    EXPECT_FALSE(saved1);
    EXPECT_EQ(ReadAll(path), QByteArray("old contents"));
    EXPECT_TRUE(u.DataSetChanged());
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(prompts.Last().text.contains(path));
    EXPECT_TRUE(caption.isEmpty());
    // The folder must list the old file alone, which shows that the failed save left no partial or
    // temporary file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("full.sdt")});

    ASSERT_TRUE(files.FileSave()); // room again: it goes through
    EXPECT_FALSE(u.DataSetChanged());
}

// Saving over a link to a device would put a regular file in the device's place; opening a
// FIFO would wait for a writer. Both are refused: the save with its warning (the data set
// stays unsaved), the open silently as any unreadable file is, and both nodes stay as they are.
TEST_F(SetupFileTest, ADeviceIsNotSavedOverAndAFifoIsNotOpened) {
    QV_CHAR_DEVICE_OR_SKIP(device, Path(QStringLiteral("null")));
    const QString link = Path(QStringLiteral("link.sdt"));
    ASSERT_TRUE(QFile::link(device, link));
    u.gDataSet.Value[9] = 150;
    dialogs.Answer(link);
    EXPECT_FALSE(files.FileSaveAs());
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Warning);
    EXPECT_TRUE(prompts.Last().text.contains(link + QStringLiteral(" is a character device")))
        << prompts.Last().text.toStdString();
    EXPECT_TRUE(u.DataSetChanged());
    EXPECT_TRUE(u.gFileUntitled);
    EXPECT_EQ(NodeKind(device), mode_t(S_IFCHR));
    // The link itself has to remain a link: a save that replaced it by name would leave a regular
    // file here.
    EXPECT_EQ(NodeKind(link), mode_t(S_IFLNK));

    const QString fifo = Path(QStringLiteral("pipe.sdt"));
    ASSERT_TRUE(MakeFifo(fifo));
    const DataSet before = u.gDataSet;
    prompts.Clear();
    prompts.Answer(PromptAnswer::No); // do not save the edit first
    dialogs.Answer(fifo);
    // Opening a FIFO for reading can block until a writer appears, so the call runs under the
    // watchdog instead of risking a hung test.
    WithFifoWatchdog({fifo}, [&] { EXPECT_FALSE(files.FileOpen()); });
    // The save-changes question, then the warning that says why the file cannot be opened.
    ASSERT_EQ(prompts.Messages().size(), 2u);
    EXPECT_TRUE(prompts.Last().text.contains(fifo + QStringLiteral(" is a FIFO")))
        << prompts.Last().text.toStdString();
    EXPECT_EQ(u.gDataSet, before);
    EXPECT_TRUE(u.gFileUntitled);
    const SdtReadResult read = ReadSetupFile(fifo);
    EXPECT_EQ(read.status, SdtStatus::Invalid);
    EXPECT_TRUE(read.why.contains(QStringLiteral("is a FIFO"))) << read.why.toStdString();
    EXPECT_EQ(NodeKind(fifo), mode_t(S_IFIFO));
}

// Bytes that are no file of their own (a version from a backup) open as a file does, but
// untitled: no save question on leaving them unchanged, and a later Save asks for a name.
TEST_F(SetupFileTest, BytesOpenUntitledAndUnchangedSoThatSaveAsksForAName) {
    const QString title = QStringLiteral("press-1 of 2026-05-03 02:00:11 (3f2a9c1)");
    u.gFileNamePath = Path(QStringLiteral("*.sdt"));
    ASSERT_TRUE(files.OpenBytes(SerializeSetupFile(Edited()), title));
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_EQ(u.gDataSet, Edited());
    EXPECT_TRUE(u.gFileUntitled);
    EXPECT_FALSE(u.DataSetChanged());
    EXPECT_EQ(caption, QStringLiteral("QUARVELTA - [") + title + u']');
    EXPECT_EQ(u.gFileNamePath, Path(QStringLiteral("*.sdt"))); // the Open dialog's folder
    EXPECT_EQ(u.gUploadNOW, QStringLiteral("1/2/2024 3:04:05 PM"));
    // Opening from bytes must not leave a file in the folder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // New leaves without a question; a Save asks for the name through Save As.
    EXPECT_TRUE(files.CheckSaveChanges());
    EXPECT_TRUE(prompts.Messages().empty());
    dialogs.Answer(Path(QStringLiteral("press-1.sdt")));
    ASSERT_TRUE(files.FileSave());
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_TRUE(dialogs.calls[0].save);
    EXPECT_EQ(dialogs.calls[0].title, QStringLiteral("Save As"));
    EXPECT_EQ(ReadSetupFile(Path(QStringLiteral("press-1.sdt"))).data.Value, Edited().Value);
    EXPECT_EQ(caption, QStringLiteral("QUARVELTA - [press-1.sdt]"));
}

TEST_F(SetupFileTest, BytesThatAreNoSetUpFileOrOfAnotherVersionAreRefusedOrAskedAbout) {
    DataSet old = Edited();
    old.Version = QStringLiteral("QUARVELTA_R0.9.0");
    const struct {
        const char* what;
        QByteArray bytes;
        std::optional<PromptAnswer> answer; // to the other version's question
        bool opens;
    } cases[] = {
        {"cut short", ExpectedDefaultFile().left(500), std::nullopt, false},
        {"no set-up file", QByteArray("not a set-up file"), std::nullopt, false},
        {"another version, No", SerializeSetupFile(old), PromptAnswer::No, false},
        {"another version, Cancel", SerializeSetupFile(old), PromptAnswer::Cancel, false},
        {"another version, Yes", SerializeSetupFile(old), PromptAnswer::Yes, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts the row from the default data set. It goes through without a question because the
        // rows before the last are refused and leave nothing unsaved.
        ASSERT_TRUE(files.FileNew());
        prompts.Clear();
        caption.clear();
        if (c.answer)
            prompts.Answer(*c.answer);
        EXPECT_EQ(files.OpenBytes(c.bytes, QStringLiteral("press-2 of today")), c.opens);
        // Exactly one message per row: the warning for unusable bytes, or the version question for
        // the others.
        ASSERT_EQ(prompts.Messages().size(), 1u);
        if (!c.answer) {
            EXPECT_TRUE(prompts.Last().text.startsWith(
                QStringLiteral("The set-up file could not be opened:\r\npress-2 of today\r\n")));
            EXPECT_TRUE(
                prompts.Last().text.endsWith(QStringLiteral("The data set has not been changed.")));
        }
        EXPECT_EQ(u.gDataSet, c.opens ? old : u.gDefaultDataSet);
        EXPECT_EQ(caption.isEmpty(), !c.opens);
        // Holds for the accepted row too, because bytes have no file of their own to save back to.
        EXPECT_TRUE(u.gFileUntitled);
    }
}

} // namespace
} // namespace quarvelta
