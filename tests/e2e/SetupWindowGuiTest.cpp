// The real GUI on a virtual display against the board simulator on a pseudo-terminal, worked
// from the keyboard: a value typed into the Set-up Parameters window reaches the board's
// memory and the data set; a refused value shows its message once and writes nothing; Up and
// Down step the fields of Set-up and Color Control, and Alt+E in Set-up is "&Enable All".
#include "GuiTest.h"
#include "data/SetupFile.h"

#include <QFile>

#include <algorithm>

namespace quarvelta::test {
namespace {

class GuiSetupWindow : public GuiTest {
protected:
    // File > Save As into `saved`, offline, File > Exit; then the board's memory image the
    // simulator wrote to `dump` at its end.
    void SaveAsAndExit(BoardSim& sim, const QString& saved, const QString& dump,
                       QByteArray& memory) {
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
        memory = image.readAll();
        ASSERT_EQ(memory.size(), 65536);
    }
};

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
    QByteArray memory;
    ASSERT_NO_FATAL_FAILURE(SaveAsAndExit(sim, saved, dump, memory));
    EXPECT_EQ(uint8_t(memory[692]), 180);
    EXPECT_EQ(uint8_t(memory[690]) + 256 * uint8_t(memory[691]), 500);
    const SdtReadResult data = ReadSetupFile(saved);
    ASSERT_EQ(data.status, SdtStatus::Valid) << data.why.toStdString();
    EXPECT_EQ(data.data.Value[9], 180);
    EXPECT_EQ(data.data.Value[8], 500);
}

TEST_F(GuiSetupWindow, UpAndDownStepTheFieldsAndAltEEnablesEveryFeedback) {
    QTemporaryDir& work = programDir;
    const QString dump = work.filePath(QStringLiteral("board.bin"));
    const QString saved = work.filePath(QStringLiteral("stepped.sdt"));
    BoardSim sim({QStringLiteral("--dump"), dump, QStringLiteral("--poke-word"),
                  QStringLiteral("690=500"), QStringLiteral("--poke"), QStringLiteral("692=200"),
                  QStringLiteral("--poke"), QStringLiteral("1013=25"), QStringLiteral("--poke"),
                  QStringLiteral("720=40"), QStringLiteral("--poke-word"),
                  QStringLiteral("730=200")});
    ASSERT_NO_FATAL_FAILURE(StartGuiOn(sim));
    gui.Keys({QStringLiteral("F3")}); // online
    const QImage before = gui.Picture(gui.MainWindow());
    gui.MenuItem(QStringLiteral("alt+w"), QStringLiteral("2")); // Set-up Parameters
    ASSERT_TRUE(gui.WaitForPictureChange(gui.MainWindow(), before)) << "no Set-up window";

    // M&aximum ON Duration 200 down twice and up once; &Response Time 25 up twice.
    gui.Keys({QStringLiteral("alt+a"), QStringLiteral("Down"), QStringLiteral("Down"),
              QStringLiteral("Up"), QStringLiteral("alt+r"), QStringLiteral("Up"),
              QStringLiteral("Up")});
    // Alt+E is the window's "&Enable All", not the Edit menu.
    const QStringList windows = gui.ProgramWindows();
    gui.Keys({QStringLiteral("alt+e")});
    EXPECT_FALSE(PollUntil(
        [&] {
            const QStringList now = gui.ProgramWindows();
            return std::any_of(now.begin(), now.end(),
                               [&](const QString& id) { return !windows.contains(id); });
        },
        1500))
        << "a menu opened";

    // Window > 4 Color Control: ductor 1's ON 40 (its CYCLE 200 allows up to 140) up once.
    const QImage setup = gui.Picture(gui.MainWindow());
    gui.MenuItem(QStringLiteral("alt+w"), QStringLiteral("4"));
    ASSERT_TRUE(gui.WaitForPictureChange(gui.MainWindow(), setup)) << "no Color Control window";
    gui.Keys({QStringLiteral("alt+1"), QStringLiteral("Up"), QStringLiteral("Tab")});

    // File > Save As keeps the data set the steps went into.
    QByteArray memory;
    ASSERT_NO_FATAL_FAILURE(SaveAsAndExit(sim, saved, dump, memory));
    EXPECT_EQ(uint8_t(memory[692]), 199);
    EXPECT_EQ(uint8_t(memory[1013]), 27);
    EXPECT_EQ(uint8_t(memory[694]), 255);
    EXPECT_EQ(uint8_t(memory[720]), 41);  // the working ON duration
    EXPECT_EQ(uint8_t(memory[3100]), 41); // label 0's stored one
    const SdtReadResult data = ReadSetupFile(saved);
    ASSERT_EQ(data.status, SdtStatus::Valid) << data.why.toStdString();
    EXPECT_EQ(data.data.Value[9], 199);
    EXPECT_EQ(data.data.Value[10], 27);
    EXPECT_EQ(data.data.Value[12], 255);
    EXPECT_EQ(data.data.Value[14], 41);
}

} // namespace
} // namespace quarvelta::test
