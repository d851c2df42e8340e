// The link's windows in the real GUI on a virtual display, worked by keyboard: File > Download
// Program against the board simulator on a pseudo-terminal (refused when the online question is
// answered No or the set is invalid, then a download whose image arrives in the board byte for
// byte), and Edit > Comm Port.
#include "E2eSupport.h"
#include "link/BoardConstants.h"
#include "link/ProgramFileHelpers.h"
#include "support/GuiSession.h"

#include <QThread>

namespace quarvelta::test {
namespace {

// A window that has just appeared is not yet ready for keys.
constexpr int kSettleMs = 400;

class GuiProgramDownload : public ::testing::Test {
protected:
    // Waits for a message box (or dialog) of that title, answers it with the keys and waits
    // until it has gone.
    void Answer(const QString& titlePattern, const QStringList& keys, int timeoutMs = 15000) {
        const QString box = gui.WaitForWindow(titlePattern, timeoutMs);
        ASSERT_FALSE(box.isEmpty()) << "no window " << titlePattern.toStdString() << "\n"
                                    << gui.App().readAll().toStdString();
        QThread::msleep(kSettleMs);
        gui.KeysTo(box, keys);
        ASSERT_TRUE(gui.WaitForWindowGone(titlePattern, box)) << titlePattern.toStdString();
    }
    // File > Download Program.
    void DownloadProgram() { gui.Keys({QStringLiteral("alt+f"), QStringLiteral("d")}); }
    void ChooseFile(const QString& path) {
        const QString dialog = gui.WaitForWindow(QStringLiteral("^Download Program$"));
        ASSERT_FALSE(dialog.isEmpty());
        QThread::msleep(kSettleMs);
        gui.TypeTo(dialog, path);
        // The first Return may only close the name field's completion list.
        for (int i = 0; i < 3; ++i) {
            gui.KeysTo(dialog, {QStringLiteral("Return")});
            if (gui.WaitForWindowGone(QStringLiteral("^Download Program$"), dialog, 2000))
                return;
        }
        ADD_FAILURE() << "the file dialog did not take " << path.toStdString();
    }

    QTemporaryDir programDir;
    GuiSession gui;
};

TEST_F(GuiProgramDownload, RefusedThenDownloadedByteExact) {
    if (const QString why = GuiSession::Missing(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    FileSet good{programDir.path() + QStringLiteral("/PROG")};
    good.Write('D', QByteArray("ABC1<0:\r\n"), std::nullopt);
    const QByteArray image = RandomBytes(0x300, 11);
    ObjcopyHex(programDir.path(), image, 0x4000, good.Path("hex"));
    FileSet noRevision{programDir.path() + QStringLiteral("/NOREV")};
    noRevision.Write('D', std::nullopt, std::nullopt);
    const QString dump = programDir.path() + QStringLiteral("/memory.bin");
    BoardSim sim({QStringLiteral("--dump"), dump});
    ASSERT_FALSE(sim.Device().isEmpty());
    ASSERT_TRUE(gui.DisplayUp());
    ASSERT_TRUE(gui.Start(BinPath("quarvelta"), {QStringLiteral("--program-dir"), programDir.path(),
                                                 QStringLiteral("--device"), sim.Device()}))
        << gui.App().readAll().toStdString();

    // Offline, and No to going online: nothing more.
    DownloadProgram();
    Answer(QStringLiteral("^Program Offline$"), {QStringLiteral("Escape")});
    EXPECT_TRUE(gui.WaitForWindow(QStringLiteral("^Download Program$"), 1000).isEmpty());

    // Yes to going online; a set without its revision file: the link's message, no transfer.
    DownloadProgram();
    Answer(QStringLiteral("^Program Offline$"), {QStringLiteral("Return")});
    ChooseFile(noRevision.Kdx());
    Answer(QStringLiteral("^Program Download$"), {QStringLiteral("Return")}); // "Not Valid"
    EXPECT_TRUE(gui.WaitForWindow(QStringLiteral("^Program Download"), 1000).isEmpty());

    // The whole download: the question, the board's identity and the question of the link,
    // the records, "Program Download Complete!".
    DownloadProgram();
    ChooseFile(good.Kdx());
    Answer(QStringLiteral("^Program Download$"), {QStringLiteral("Return")});
    Answer(QStringLiteral("^Program Download - \\[ABC\\]$"), {QStringLiteral("Return")});
    Answer(QStringLiteral("^Program Download$"), {QStringLiteral("Return")}, 30000);

    gui.Keys({QStringLiteral("alt+f"), QStringLiteral("x")}); // File > Exit, nothing to save
    EXPECT_EQ(gui.WaitForExit(10000), 0) << gui.App().readAll().toStdString();
    ASSERT_EQ(sim.Stop(), 0);
    const QByteArray memory = ReadFile(dump);
    ASSERT_EQ(memory.size(), 65536);
    EXPECT_EQ(memory.mid(0x4000, image.size()), image);
    EXPECT_EQ(memory.mid(board::kIdentAddress, 10), QByteArray("ABC\0\0\0\0\0\x1c\x0a", 10));
}

TEST_F(GuiProgramDownload, CommPortSettingsByKeyboard) {
    if (const QString why = GuiSession::Missing(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QDir(programDir.path()).mkdir(QStringLiteral("kdx51"));
    ASSERT_TRUE(gui.DisplayUp());
    ASSERT_TRUE(
        gui.Start(BinPath("quarvelta"), {QStringLiteral("--program-dir"), programDir.path()}))
        << gui.App().readAll().toStdString();

    gui.Keys({QStringLiteral("ctrl+m")});
    const QString window = gui.WaitForWindow(QStringLiteral("^Comm Port Settings$"));
    ASSERT_FALSE(window.isEmpty());
    QThread::msleep(kSettleMs);
    // The number is selected: typing replaces it. A letter is refused on leaving the field.
    gui.TypeTo(window, QStringLiteral("x"));
    gui.KeysTo(window, {QStringLiteral("Tab")});
    Answer(QStringLiteral("^Comm Port$"), {QStringLiteral("Return")});
    gui.TypeTo(window, QStringLiteral("4"));
    gui.KeysTo(window, {QStringLiteral("Tab"), QStringLiteral("Down"), QStringLiteral("alt+s")});
    ASSERT_TRUE(gui.WaitForWindowGone(QStringLiteral("^Comm Port Settings$"), window));
    EXPECT_EQ(ReadFile(programDir.path() + QStringLiteral("/Support/RSPort.cfg")),
              QByteArray("4, 19200 \r\n"));
    EXPECT_EQ(ReadFile(programDir.path() + QStringLiteral("/kdx51/KALDEX.SFG")),
              QByteArray("3\r\n"));

    gui.Keys({QStringLiteral("alt+f"), QStringLiteral("x")});
    EXPECT_EQ(gui.WaitForExit(10000), 0) << gui.App().readAll().toStdString();
}

} // namespace
} // namespace quarvelta::test
