// File > Open from Backup... in the real GUI on a virtual display, worked by keyboard: an
// older version of a controller from a backup repository (made here through the repository
// code) opened untitled as the working data set, Compare with Controller against the board
// simulator on a pseudo-terminal, and its "Download File to Controller", after which the board
// holds that version; the repository is as it was.
#include "DataSetImage.h"
#include "E2eSupport.h"
#include "GuiTest.h"
#include "data/SetupFile.h"
#include "fleet/BackupRepository.h"
#include "link/ProgramFileHelpers.h"

#include <QDirIterator>

#include <map>

namespace quarvelta::test {
namespace {

std::map<QString, QByteArray> FilesUnder(const QString& dir) {
    std::map<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files[it.next()] = ReadFile(it.filePath());
    return files;
}

using GuiOpenBackup = GuiTest;

TEST_F(GuiOpenBackup, AnOlderVersionOpensAndIsDownloadedThroughCompareWithController) {
    const DataSet working = DefaultDataSet(VersionKey());
    DataSet older = working;
    older.Value[kItemMaxOn] = 150;
    older.Value[size_t(ShiftItem(5))] = 2222;
    older.Value[size_t(CycleItem(77, 1))] = 321;
    DataSet newer = working;
    newer.Value[kItemMaxOn] = 170;
    const QString repoDir = programDir.filePath(QStringLiteral("backup"));
    {
        QString why;
        auto repo = BackupRepository::Open(repoDir, true, &why);
        ASSERT_TRUE(repo) << why.toStdString();
        for (const auto& [d, message] : {std::pair{older, "press-1: first backup\n"},
                                         std::pair{newer, "press-1: 2 values differ\n"}})
            ASSERT_FALSE(
                repo->Commit({{QStringLiteral("press-1/setup.sdt"), SerializeSetupFile(d)}},
                             QString::fromLatin1(message),
                             QStringLiteral("Maintenance <maint@example.com>"), &why)
                    .isEmpty())
                << why.toStdString();
    }
    const std::map<QString, QByteArray> repoBefore = FilesUnder(repoDir);
    const QString image = programDir.filePath(QStringLiteral("before.bin"));
    const QString dump = programDir.filePath(QStringLiteral("after.bin"));
    WriteFile(image, MemoryImage(newer));
    BoardSim sim({QStringLiteral("--load"), image, QStringLiteral("--dump"), dump});
    ASSERT_NO_FATAL_FAILURE(StartGuiOn(sim));

    // File > Open from Backup...: the folder typed, Enter; the controller is the only one, the
    // older version is the second row.
    gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("b"));
    const QString dialog = gui.WaitForWindow(QStringLiteral("^Open from Backup$"));
    ASSERT_FALSE(dialog.isEmpty()) << gui.Output();
    gui.TypeTo(dialog, repoDir);
    gui.Answer(QStringLiteral("^Open from Backup$"),
               {QStringLiteral("Return"), QStringLiteral("alt+v"), QStringLiteral("Down"),
                QStringLiteral("Return")});
    EXPECT_TRUE(PollUntil(
        [&] {
            return gui.WindowName(gui.MainWindow())
                .startsWith(QStringLiteral("QUARVELTA - [press-1 of "));
        },
        5000))
        << gui.WindowName(gui.MainWindow()).toStdString();

    // Untitled: Save asks for a name (cancelled here).
    gui.Keys({QStringLiteral("ctrl+s")});
    gui.Answer(QStringLiteral("^Save As$"), {QStringLiteral("Escape")});

    // File > Compare with Controller... goes online, reads the board and offers its
    // differences against the opened version; downloading them is confirmed.
    gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("m"));
    gui.Answer(QStringLiteral("^Program Offline$"), {QStringLiteral("Return")});
    gui.Answer(QStringLiteral("^Compare with Controller$"), {QStringLiteral("alt+d")}, 30000);
    gui.Answer(QStringLiteral("^Data Download$"), {QStringLiteral("alt+y")});

    // The download's progress window, under the same title, closes when the board has all.
    gui.WaitForWindow(QStringLiteral("^Data Download$"), 5000);
    ASSERT_TRUE(gui.WaitForWindowGone(QStringLiteral("^Data Download$"), 60000)) << gui.Output();
    gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("x"));
    EXPECT_EQ(gui.WaitForExit(20000), 0) << gui.Output();
    ASSERT_EQ(sim.Stop(), 0);
    const QByteArray after = ReadFile(dump);
    ASSERT_EQ(after.size(), 65536);
    const QByteArray expected = MemoryImage(older);
    for (int i = 0; i <= kDataCount; ++i) {
        const AddressParse p = ParseAddress(working.Address[size_t(i)]);
        EXPECT_EQ(after.mid(qsizetype(p.address.number), p.address.Width()),
                  expected.mid(qsizetype(p.address.number), p.address.Width()))
            << "item " << i;
    }
    EXPECT_EQ(FilesUnder(repoDir), repoBefore);
}

} // namespace
} // namespace quarvelta::test
