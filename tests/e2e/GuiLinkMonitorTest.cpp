// Seeing the link and finding the board in the real GUI on a virtual display, worked by
// keyboard against board simulators on pseudo-terminals: View > Link Monitor with a filter and
// Save..., the --trace file, and Find Board in the Comm Port window.
#include "GuiTest.h"
#include "link/ProgramFileHelpers.h"

namespace quarvelta::test {
namespace {

// Waits until the file holds the text (that many times); what it holds then.
QString WaitForText(const QString& path, const QString& text, int timeoutMs = 10000,
                    int times = 1) {
    QString content;
    PollUntil(
        [&] {
            content = QString::fromUtf8(ReadFile(path));
            return content.count(text) >= times;
        },
        timeoutMs);
    return content;
}

using GuiLinkMonitor = GuiTest;

TEST_F(GuiLinkMonitor, TheMonitorShowsTheTrafficAndSavesWhatItsFilterShows) {
    // At the pace of a real line, so that the monitor still holds the first lines when saving.
    BoardSim sim({QStringLiteral("--wire-speed"), QStringLiteral("9600")});
    const QString trace = programDir.path() + QStringLiteral("/trace.txt");
    const QString saved = programDir.path() + QStringLiteral("/monitor.txt");
    ASSERT_NO_FATAL_FAILURE(StartGuiOn(sim, {QStringLiteral("--trace"), trace}));

    gui.Keys({QStringLiteral("F3")}); // online: the greeting, then the Main Display's reads
    EXPECT_TRUE(WaitForText(trace, QStringLiteral("greeting       port 1 at 9600"))
                    .contains(QStringLiteral("in 55  ok")));
    gui.MenuItem(QStringLiteral("alt+v"), QStringLiteral("m"));
    const QString monitor = gui.WaitForWindow(QStringLiteral("^Link Monitor$"));
    ASSERT_FALSE(monitor.isEmpty()) << gui.Output();
    // The main window still takes its keys: the monitor is no dialog.
    gui.Keys({QStringLiteral("F4")});
    EXPECT_TRUE(WaitForText(trace, QStringLiteral("closing port 1"))
                    .contains(QStringLiteral("closing port 1")));
    gui.Keys({QStringLiteral("F3")});
    EXPECT_TRUE(WaitForText(trace, QStringLiteral("greeting       port 1 at 9600"), 10000, 2)
                    .count(QStringLiteral("greeting       port 1 at 9600")) >= 2)
        << "not online again";

    gui.KeysTo(monitor, {QStringLiteral("alt+i")});
    gui.TypeTo(monitor, QStringLiteral("greeting"));
    gui.KeysTo(monitor, {QStringLiteral("alt+s")});
    gui.ChooseFile(QStringLiteral("^Save Link Monitor$"), saved);
    const QStringList lines =
        WaitForText(saved, QStringLiteral("greeting")).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("# QUARVELTA link monitor, saved ")));
    for (qsizetype i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].contains(QStringLiteral("greeting"))) << lines[i].toStdString();
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("closing port 1 at 9600")));

    gui.KeysTo(monitor, {QStringLiteral("Escape")});
    EXPECT_TRUE(gui.WaitForWindowGone(QStringLiteral("^Link Monitor$"), monitor));
    gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("x")); // File > Exit, nothing to save
    EXPECT_EQ(gui.WaitForExit(10000), 0) << gui.Output();
    const QString traced = QString::fromUtf8(ReadFile(trace));
    EXPECT_TRUE(traced.startsWith(QStringLiteral("# QUARVELTA link trace, begun ")));
    EXPECT_GE(traced.count(QStringLiteral("closing port 1 at 9600")), 2) << "the goodbye on exit";
    EXPECT_TRUE(traced.contains(QStringLiteral("mode switch    read")));
}

TEST_F(GuiLinkMonitor, FindBoardFillsInTheBoardsPortAndSpeedAndSaveKeepsThem) {
    BoardSim silent({QStringLiteral("--silent"), QStringLiteral("--log")});
    BoardSim board({QStringLiteral("--line-speed"), QStringLiteral("19200")});
    ASSERT_FALSE(silent.Device().isEmpty());
    ASSERT_FALSE(board.Device().isEmpty());
    gui.SetEnv(QStringLiteral("QUARVELTA_COM2"), silent.Device());
    gui.SetEnv(QStringLiteral("QUARVELTA_COM3"), board.Device());
    // The trace tells when the search is over: it closes the port it found the board on.
    const QString trace = programDir.path() + QStringLiteral("/trace.txt");
    ASSERT_NO_FATAL_FAILURE(StartGui(
        {QStringLiteral("--ports"), QStringLiteral("2-3"), QStringLiteral("--trace"), trace}));

    gui.Keys({QStringLiteral("ctrl+m")});
    const QString window = gui.WaitForWindow(QStringLiteral("^Comm Port Settings$"));
    ASSERT_FALSE(window.isEmpty());
    gui.KeysTo(window, {QStringLiteral("alt+f")});
    gui.Answer(QStringLiteral("^Find Board$"), {QStringLiteral("alt+y")});
    // Two speeds of 200 ms, then the board's identity.
    EXPECT_TRUE(WaitForText(trace, QStringLiteral("closing port 3 at 19200"))
                    .contains(QStringLiteral("closing port 3 at 19200")))
        << "the search did not end";
    gui.KeysTo(window, {QStringLiteral("alt+s")});
    ASSERT_TRUE(gui.WaitForWindowGone(QStringLiteral("^Comm Port Settings$"), window));
    EXPECT_EQ(ReadFile(programDir.path() + QStringLiteral("/Support/RSPort.cfg")),
              QByteArray("3, 19200 \r\n"));

    gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("x"));
    EXPECT_EQ(gui.WaitForExit(10000), 0) << gui.Output();
    QStringList received;
    for (const QString& line : silent.LogSoFar().split(u'\n'))
        if (line.startsWith(QStringLiteral("> ")))
            received << line.mid(2).trimmed();
    EXPECT_EQ(received, QStringList(2, QStringLiteral("FF")));
}

} // namespace
} // namespace quarvelta::test
