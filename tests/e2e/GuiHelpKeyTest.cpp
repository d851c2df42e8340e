// The real GUI on a virtual display against the board simulator on a pseudo-terminal: F1 opens
// the manual, in the main window and over a modal dialog, where the manual takes keys while the
// dialog waits.
#include "GuiTest.h"

#include <QDirIterator>
#include <QFileInfo>

namespace quarvelta::test {
namespace {

// The built manual (pages and pictures) into the program folder the GUI is given.
void CopyManual(const QString& programDir) {
    const QString from = BinPath("Help");
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString to =
            programDir + QStringLiteral("/Help/") + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(to).absolutePath());
        ASSERT_TRUE(QFile::copy(file, to)) << to.toStdString();
    }
}

using GuiHelpKey = GuiTest;

TEST_F(GuiHelpKey, F1OpensTheManualInTheMainWindowAndOverAModalDialog) {
    BoardSim sim({});
    ASSERT_NO_FATAL_FAILURE(CopyManual(programDir.path()));
    ASSERT_NO_FATAL_FAILURE(StartGuiOn(sim));
    const QString help = QStringLiteral("^QUARVELTA Help$");

    gui.Keys({QStringLiteral("F1")});
    const QString viewer = gui.WaitForWindow(help);
    ASSERT_FALSE(viewer.isEmpty()) << gui.Output();
    gui.Answer(help, {QStringLiteral("Escape")});

    gui.Keys({QStringLiteral("ctrl+m")}); // Edit > Comm Port: a modal dialog
    const QString dialog = gui.WaitForWindow(QStringLiteral("^Comm Port Settings$"));
    ASSERT_FALSE(dialog.isEmpty());
    gui.KeysTo(dialog, {QStringLiteral("F1")});
    // The viewer over the dialog takes its keys (Escape closes it) while the dialog stays.
    gui.Answer(help, {QStringLiteral("Escape")});
    EXPECT_TRUE(gui.VisibleWindows(QStringLiteral("^Comm Port Settings$")).contains(dialog));
    gui.Answer(QStringLiteral("^Comm Port Settings$"), {QStringLiteral("Escape")});
}

} // namespace
} // namespace quarvelta::test
