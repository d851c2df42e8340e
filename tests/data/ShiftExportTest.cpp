// File > Export Shift Data: the twelve lines, the dialog, and a write that fails.
#include "data/ShiftExport.h"
#include "data/modUtility.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedPrompts.h"
#include "support/SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quarvelta::test {
namespace {

// Runs the shift export on real files in a temporary folder, while scripted dialogs and prompts
// stand in for the user. Each test starts from a freshly initialised data set. The first two tests
// pin the exact bytes of ShiftExportText, so a later one can use that function as its expected
// file content. The command tests queue a path with dialogs.Answer(), call ExportShiftData, then
// check the returned bool, what is on disk and which prompts were recorded.
class ShiftExportTest : public ::testing::Test {
protected:
    ShiftExportTest() { u.InitDataSets(); }

    // Gives a marker text instead of empty bytes on failure, so a missing file cannot pass for an
    // empty one.
    QByteArray Read(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }
    // A failed ASSERT_TRUE returns from this helper alone, not from the test. The QFile closes on
    // return, so the bytes are on disk before the command runs.
    void Write(const QString& path, const QByteArray& bytes) const {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir;
    modUtility u;
    ScriptedFileDialogs dialogs;
    ScriptedPrompts prompts;
};

TEST_F(ShiftExportTest, RightAfterStartUpTheFileIsUntitledWithEmptyDateAndZeroCounts) {
    // A count of zero or more has a blank where the minus sign would stand, hence " 0" and not
    // "0".
    EXPECT_EQ(ShiftExportText(u), QByteArray("untitled\r\n"
                                             "Date: \r\n"
                                             " \r\n"
                                             "Cycling Counts (1-8):\r\n"
                                             " 0\r\n 0\r\n 0\r\n 0\r\n 0\r\n 0\r\n 0\r\n 0\r\n"));
}

TEST_F(ShiftExportTest, CarriesTitleUploadTimeAndCountsWithTheirSigns) {
    u.gFileNameTitle = QStringLiteral("line3.sdt");
    u.gUploadNOW = QStringLiteral("3/4/2024 2:05:06 PM");
    // The -5 shows the sign taking the place of the blank: "-5" beside " 7".
    const int32_t counts[] = {12345, 0, 1, 655359999, -5, 7, 8, 9};
    for (int d = 0; d < 8; ++d)
        u.gDataSet.Value[ShiftItem(d)] = counts[d];
    EXPECT_EQ(ShiftExportText(u), QByteArray("line3.sdt\r\n"
                                             "Date: 3/4/2024 2:05:06 PM\r\n"
                                             " \r\n"
                                             "Cycling Counts (1-8):\r\n"
                                             " 12345\r\n 0\r\n 1\r\n 655359999\r\n-5\r\n"
                                             " 7\r\n 8\r\n 9\r\n"));
}

TEST_F(ShiftExportTest, CommandWritesTheChosenFileAndStartsThereNextTime) {
    const QString path = dir.filePath(QStringLiteral("shift.txt"));
    Write(path, QByteArray(500, 'x')); // an older, longer export is replaced whole
    dialogs.Answer(path);
    EXPECT_TRUE(ExportShiftData(u, dialogs, prompts));
    EXPECT_EQ(Read(path), ShiftExportText(u));
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_TRUE(dialogs.calls[0].save);
    EXPECT_EQ(dialogs.calls[0].filter, QStringLiteral("Text Files(*.txt)|*.txt|"));
    EXPECT_EQ(dialogs.calls[0].initial, QString());
    EXPECT_EQ(u.gFileExportPath, path);

    // Cancel ends the command silently.
    EXPECT_FALSE(ExportShiftData(u, dialogs, prompts));
    // No second answer was queued, so this dialog is cancelled. It still opens at the path the
    // first export stored, and cancelling must not clear that path.
    EXPECT_EQ(dialogs.calls[1].initial, path);
    EXPECT_EQ(u.gFileExportPath, path);
    EXPECT_TRUE(prompts.Messages().empty());
    // The folder listing would also show a temporary file left behind by the save.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("shift.txt")});
}

TEST_F(ShiftExportTest, FailedWriteIsToldWithTheFileAndLeavesTheOldFileIntact) {
    const QString path = dir.filePath(QStringLiteral("shift.txt"));
    const QByteArray old(300, 'o');
    Write(path, old);
    dialogs.Answer(path);
    // Declared outside the block so that the checks run after the size limit's scope has ended.
    bool written = false;
    {
        // A disk that takes no more than a few bytes of a new file: the new export fails
        // half way.
        ScopedFileSizeLimit full(16);
        ASSERT_TRUE(full.Ok());
        written = ExportShiftData(u, dialogs, prompts);
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(Read(path), old);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Warning);
    EXPECT_TRUE(prompts.Last().text.contains(path)) << prompts.Last().text.toStdString();
    // The half-written new file must be gone as well; the old one alone remains.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("shift.txt")});
}

TEST_F(ShiftExportTest, FolderThatIsNotThereIsTold) {
    // The folder "gone" is never created, so the export has no place to put the file and must not
    // make one.
    const QString path = dir.filePath(QStringLiteral("gone/shift.txt"));
    dialogs.Answer(path);
    EXPECT_FALSE(ExportShiftData(u, dialogs, prompts));
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(prompts.Last().text.contains(path));
    EXPECT_FALSE(QFile::exists(path));
}

// A FIFO (or device) chosen as the export file is told and left as it was, never replaced.
TEST_F(ShiftExportTest, FifoChosenAsTheFileIsNotReplaced) {
    const QString fifo = dir.filePath(QStringLiteral("pipe.txt"));
    ASSERT_TRUE(MakeFifo(fifo));
    dialogs.Answer(fifo);
    // Opening a FIFO that has no peer can block for good, so the call runs under the watchdog.
    WithFifoWatchdog({fifo}, [&] { EXPECT_FALSE(ExportShiftData(u, dialogs, prompts)); });
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(prompts.Last().text.contains(fifo + QStringLiteral(" is a FIFO")))
        << prompts.Last().text.toStdString();
    // A save that renames a finished file over the target would leave a regular file here.
    EXPECT_EQ(NodeKind(fifo), mode_t(S_IFIFO));
}

} // namespace
} // namespace quarvelta::test
