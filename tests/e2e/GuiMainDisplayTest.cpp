// The Main Display in the real GUI on a virtual display, behind the modal windows that change
// the tool's mode: the Target Board Interface bringing the link online, and a reconnect from
// Comm Port that finds no board. What the display shows is compared by its picture with the
// offline and the online look it had before.
#include "GuiTest.h"
#include "link/ProgramFileHelpers.h"

#include <QFile>
#include <QImage>

#include <memory>

namespace quarvelta::test {
namespace {

class GuiMainDisplay : public GuiTest {
protected:
    // The strip with the menu bar, Machine CPM and Alarm Reset (the modal windows open in the
    // middle of the screen, below it); right: Alarm Reset alone.
    QImage Strip(bool rightOnly = false) {
        const QImage window = gui.Picture(gui.MainWindow());
        if (window.isNull())
            return {};
        const int height = window.height() * 14 / 100;
        return rightOnly ? window.copy(window.width() / 2, 0, window.width() / 2, height)
                         : window.copy(0, 0, window.width(), height);
    }
    bool WaitForStrip(const QImage& expected, bool rightOnly = false, int timeoutMs = 15000) {
        return PollUntil([&] { return Strip(rightOnly) == expected; }, timeoutMs, 100);
    }
    bool WaitForStripChange(const QImage& before, int timeoutMs = 15000) {
        return PollUntil(
            [&] {
                const QImage now = Strip();
                return !now.isNull() && now != before;
            },
            timeoutMs, 100);
    }
};

TEST_F(GuiMainDisplay, FollowsTheModeBehindTheWindowInFront) {
    FileSet set{programDir.path() + QStringLiteral("/PROG")};
    set.Write('D', QByteArray("ABC1<0:\r\n"), std::nullopt);
    ObjcopyHex(programDir.path(), RandomBytes(0x40, 3), 0x4000, set.Path("hex"));
    // The tool's serial device is a link to the simulator's, so that the board can go.
    const QString device = programDir.path() + QStringLiteral("/board");
    auto sim = std::make_unique<BoardSim>(QStringList{});
    ASSERT_TRUE(QFile::link(sim->Device(), device));
    ASSERT_NO_FATAL_FAILURE(StartGui({QStringLiteral("--device"), device}));

    const QImage offline = Strip();
    ASSERT_FALSE(offline.isNull());
    gui.Keys({QStringLiteral("F3")});
    ASSERT_TRUE(WaitForStripChange(offline));
    const QImage online = Strip(); // the speed read, Reset Alarms enabled
    gui.Keys({QStringLiteral("F4")});
    ASSERT_TRUE(WaitForStrip(offline));

    // View > Target Board Interface, offline: the window brings the link online itself.
    gui.MenuItem(QStringLiteral("alt+v"), QStringLiteral("t"));
    const QString kTarget = QStringLiteral("^Target Board Interface$");
    const QString dialog = gui.WaitForWindow(kTarget);
    ASSERT_FALSE(dialog.isEmpty());
    gui.TypeTo(dialog, set.Kdx());
    for (int i = 0; i < 3 && !gui.WaitForWindowGone(kTarget, dialog, 5000); ++i)
        gui.KeysTo(dialog, {QStringLiteral("Return")});
    const QString target = gui.WaitForWindow(kTarget, 15000);
    ASSERT_FALSE(target.isEmpty()) << gui.Output();
    EXPECT_TRUE(
        WaitForStrip(online.copy(online.width() / 2, 0, online.width() / 2, online.height()), true))
        << "Reset Alarms did not come online behind the Target Board Interface";
    gui.KeysTo(target, {QStringLiteral("alt+o")});
    ASSERT_TRUE(gui.WaitForWindowGone(kTarget, target));
    ASSERT_TRUE(WaitForStrip(online));

    // Edit > Comm Port; the board goes; Save closes the link and cannot open it again.
    gui.Keys({QStringLiteral("ctrl+m")});
    const QString comm = gui.WaitForWindow(QStringLiteral("^Comm Port Settings$"));
    ASSERT_FALSE(comm.isEmpty());
    sim.reset();
    gui.KeysTo(comm, {QStringLiteral("alt+s")});
    gui.Answer(QStringLiteral("^Comm Port Error$"), {QStringLiteral("Return")});
    ASSERT_FALSE(gui.WaitForWindow(QStringLiteral("^Comm Port Settings$"), 10000).isEmpty());
    EXPECT_TRUE(WaitForStrip(offline)) << "the Main Display kept its online look behind Comm Port";
    gui.KeysTo(comm, {QStringLiteral("Escape")});
    ASSERT_TRUE(gui.WaitForWindowGone(QStringLiteral("^Comm Port Settings$"), comm));

    gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("x"));
    EXPECT_EQ(gui.WaitForExit(10000), 0) << gui.Output();
}

} // namespace
} // namespace quarvelta::test
