// The Target Board Interface in the real GUI on a virtual display, worked by keyboard against
// the board simulator on a pseudo-terminal: View > Target Board Interface offline, the window
// brings the link online by itself, a network address typed in and the board's calendar set,
// then Ok.
#include "GuiTest.h"
#include "link/ProgramFileHelpers.h"

#include <QDate>

namespace quarvelta::test {
namespace {

using GuiTargetBoard = GuiTest;

const QString kTitle = QStringLiteral("^Target Board Interface$");

TEST_F(GuiTargetBoard, NetworkAddressAndDateByKeyboard) {
    FileSet set{programDir.path() + QStringLiteral("/PROG")};
    // A T2930 program (clock and two network addresses) with its configuration file; its
    // revision is written in plain hexadecimal (0A), which the download reads as 10 too.
    set.Write('A', QByteArray("ABC1<0A\r\n"),
              QByteArray("@0000000000000000000000000000000000300033000%"));
    ObjcopyHex(programDir.path(), RandomBytes(0x40, 3), 0x4000, set.Path("hex"));
    const QString dump = programDir.path() + QStringLiteral("/memory.bin");
    BoardSim sim({QStringLiteral("--dump"), dump});
    ASSERT_NO_FATAL_FAILURE(StartGuiOn(sim));

    // View > Target Board Interface: no online question, the program file dialog.
    gui.MenuItem(QStringLiteral("alt+v"), QStringLiteral("t"));
    const QString dialog = gui.WaitForWindow(kTitle);
    ASSERT_FALSE(dialog.isEmpty());
    gui.TypeTo(dialog, set.Kdx());
    for (int i = 0; i < 3 && !gui.WaitForWindowGone(kTitle, dialog, 2000); ++i)
        gui.KeysTo(dialog, {QStringLiteral("Return")});
    const QString window = gui.WaitForWindow(kTitle, 5000);
    ASSERT_FALSE(window.isEmpty()) << gui.Output();

    // "&Set Network Address": into field 0 (after the tab bar), 12, Enter.
    gui.KeysTo(window, {QStringLiteral("alt+s"), QStringLiteral("Tab")});
    gui.TypeTo(window, QStringLiteral("12"));
    gui.KeysTo(window, {QStringLiteral("Return")});
    // "S&et Time && Date", "Set to Current &Date", then "&Ok".
    gui.KeysTo(window, {QStringLiteral("alt+e"), QStringLiteral("alt+d")});
    const QDate today = QDate::currentDate();
    gui.KeysTo(window, {QStringLiteral("alt+o")});
    ASSERT_TRUE(gui.WaitForWindowGone(kTitle, window)) << gui.Output();

    gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("x"));
    EXPECT_EQ(gui.WaitForExit(10000), 0) << gui.Output();
    ASSERT_EQ(sim.Stop(), 0);
    const QByteArray memory = ReadFile(dump);
    ASSERT_EQ(memory.size(), 65536);
    EXPECT_EQ(uint8_t(memory[8180]), 12);
    EXPECT_EQ(uint8_t(memory[43016]), today.month());
    EXPECT_EQ(uint8_t(memory[43015]), today.day());
    EXPECT_EQ(uint8_t(memory[43017]), today.year() % 100);
}

} // namespace
} // namespace quarvelta::test
