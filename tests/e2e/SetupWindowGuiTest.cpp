// The real GUI on a virtual display against the board simulator on a pseudo-terminal, worked
// from the keyboard: a value typed into the Set-up Parameters window reaches the board's
// memory and the data set; a refused value shows its message once and writes nothing.
#include "GuiTest.h"
#include "data/SetupFile.h"

#include <QFile>

namespace quarvelta::test {
namespace {

using GuiSetupWindow = GuiTest;

TEST_F(GuiSetupWindow, TypedValueReachesTheBoardAndTheDataSetAndARefusalWritesNothing) {
    QTemporaryDir& work = programDir;
    const QString dump = work.filePath(QStringLiteral("board.bin"));
    const QString saved = work.filePath(QStringLiteral("line3.sdt"));
    // No traffic log: nobody would read it while the keys are typed, and a full pipe would
    // stop the simulator. What the board received is in its memory image at the end.
    BoardSim sim({QStringLiteral("--dump"), dump, QStringLiteral("--poke-word"),
                  QStringLiteral("690=500"), QStringLiteral("--poke"), QStringLiteral("692=200")});
    ASSERT_NO_FATAL_FAILURE(StartGuiOn(sim));

    // The GUI takes the keys in order: the greeting is over before the window opens.
    gui.Keys({QStringLiteral("F3")}); // online
    // Window > 2 Set-up Parameters, a window inside the main one: it shows there.
    const QImage before = gui.Picture(gui.MainWindow());
    gui.MenuItem(QStringLiteral("alt+w"), QStringLiteral("2"));
    EXPECT_TRUE(gui.WaitForPictureChange(gui.MainWindow(), before)) << "no Set-up window";

    // M&aximum ON Duration: 180, Enter.
    gui.Keys({QStringLiteral("alt+a")});
    gui.Type(QStringLiteral("180"));
    gui.Keys({QStringLiteral("Return")});

    // Maximum &Cycle Duration: 651 is refused with one message; the field keeps the focus.
    gui.Keys({QStringLiteral("alt+c")});
    gui.Type(QStringLiteral("651"));
    gui.Keys({QStringLiteral("Return")});
    const QString box = gui.WaitForWindow(QStringLiteral("^Set-up$"), 5000);
    ASSERT_FALSE(box.isEmpty()) << "no refusal message";
    gui.KeysTo(box, {QStringLiteral("Return")});
    ASSERT_TRUE(gui.WaitForWindowGone(QStringLiteral("^Set-up$"), box, 5000));
    EXPECT_TRUE(gui.WaitForWindow(QStringLiteral("^Set-up$"), 1500).isEmpty())
        << "a second refusal message";

    // File > Save As keeps the data set, which holds the accepted value.
    gui.Keys({QStringLiteral("ctrl+s")});
    const QString dialog = gui.WaitForWindow(QStringLiteral("^Save As$"), 5000);
    ASSERT_FALSE(dialog.isEmpty());
    gui.Type(saved, dialog);
    gui.KeysTo(dialog, {QStringLiteral("Return")});
    PollUntil([&] { return QFile::exists(saved); }, 5000);

    gui.Keys({QStringLiteral("F4")});
    gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("x"));
    EXPECT_EQ(gui.WaitForExit(10000), 0) << gui.Output();
    ASSERT_EQ(sim.Stop(), 0);

    QFile image(dump);
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    const QByteArray memory = image.readAll();
    ASSERT_EQ(memory.size(), 65536);
    EXPECT_EQ(uint8_t(memory[692]), 180);
    EXPECT_EQ(uint8_t(memory[690]) + 256 * uint8_t(memory[691]), 500);
    const SdtReadResult data = ReadSetupFile(saved);
    ASSERT_EQ(data.status, SdtStatus::Valid) << data.why.toStdString();
    EXPECT_EQ(data.data.Value[9], 180);
    EXPECT_EQ(data.data.Value[8], 500);
}

} // namespace
} // namespace quarvelta::test
