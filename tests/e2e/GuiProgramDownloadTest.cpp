// The link's windows in the real GUI on a virtual display, worked by keyboard: File > Download
// Program against the board simulator on a pseudo-terminal (refused when the online question is
// answered No or the set is invalid, then a download whose image arrives in the board byte for
// byte; a record that fails ends with its one message), and Edit > Comm Port.
#include "GuiTest.h"
#include "link/BoardConstants.h"
#include "link/ProgramFileHelpers.h"

namespace quarvelta::test {
namespace {

class GuiProgramDownload : public GuiTest {
protected:
    void Answer(const QString& titlePattern, const QStringList& keys, int timeoutMs = 15000) {
        gui.Answer(titlePattern, keys, timeoutMs);
    }
    // File > Download Program.
    void DownloadProgram() { gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("d")); }
    void ChooseFile(const QString& path) {
        gui.ChooseFile(QStringLiteral("^Download Program$"), path);
    }
};

TEST_F(GuiProgramDownload, RefusedThenDownloadedByteExact) {
    FileSet good{programDir.path() + QStringLiteral("/PROG")};
    good.Write('D', QByteArray("ABC1<0:\r\n"), std::nullopt);
    const QByteArray image = RandomBytes(0x300, 11);
    ObjcopyHex(programDir.path(), image, 0x4000, good.Path("hex"));
    FileSet noRevision{programDir.path() + QStringLiteral("/NOREV")};
    noRevision.Write('D', std::nullopt, std::nullopt);
    const QString dump = programDir.path() + QStringLiteral("/memory.bin");
    BoardSim sim({QStringLiteral("--dump"), dump});
    ASSERT_NO_FATAL_FAILURE(StartGuiOn(sim));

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
    // the records in the progress window, "Program Download Complete!" over it.
    DownloadProgram();
    ChooseFile(good.Kdx());
    Answer(QStringLiteral("^Program Download$"), {QStringLiteral("Return")});
    Answer(QStringLiteral("^Program Download - \\[ABC\\]$"), {QStringLiteral("Return")});
    // The progress window's title bar names the download, not the program. It shows before
    // the end of the records and the two seconds the link waits after them.
    const QString title = QStringLiteral("^Program Download$");
    const QString progress = gui.WaitForWindow(title);
    ASSERT_FALSE(progress.isEmpty()) << gui.Output();
    for (const QString& id : gui.ProgramWindows())
        EXPECT_NE(gui.WindowName(id), QStringLiteral("quarvelta")) << "a window without a title";
    QString done;
    ASSERT_TRUE(PollUntil(
        [&] {
            for (const QString& id : gui.VisibleWindows(title))
                if (id != progress)
                    done = id;
            return !done.isEmpty();
        },
        30000))
        << "no \"Program Download Complete!\"\n"
        << gui.Output();
    gui.KeysTo(done, {QStringLiteral("Return")});
    EXPECT_TRUE(gui.WaitForWindowGone(title));

    gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("x")); // File > Exit, nothing to save
    EXPECT_EQ(gui.WaitForExit(10000), 0) << gui.Output();
    ASSERT_EQ(sim.Stop(), 0);
    const QByteArray memory = ReadFile(dump);
    ASSERT_EQ(memory.size(), 65536);
    EXPECT_EQ(memory.mid(0x4000, image.size()), image);
    EXPECT_EQ(memory.mid(board::kIdentAddress, 10), QByteArray("ABC\0\0\0\0\0\x1c\x0a", 10));
}

// A record the board cannot answer (its count lost on the line, the board waits in the middle
// of it): the failure's message is the last thing the user is asked, and once it is answered
// the link does not greet the board again.
TEST_F(GuiProgramDownload, AFailedRecordIsTheLastQuestion) {
    FileSet set{programDir.path() + QStringLiteral("/PROG")};
    set.Write('D', QByteArray("ABC1<0:\r\n"), std::nullopt);
    ObjcopyHex(programDir.path(), RandomBytes(0x100, 5), 0x4000, set.Path("hex"));
    const QString trace = programDir.path() + QStringLiteral("/trace.txt");
    BoardSim sim({QStringLiteral("--lose-count-at"), QStringLiteral("3")});
    ASSERT_NO_FATAL_FAILURE(StartGuiOn(sim, {QStringLiteral("--trace"), trace}));

    DownloadProgram();
    Answer(QStringLiteral("^Program Offline$"), {QStringLiteral("Return")});
    ChooseFile(set.Kdx());
    Answer(QStringLiteral("^Program Download$"), {QStringLiteral("Return")});
    Answer(QStringLiteral("^Program Download - \\[ABC\\]$"), {QStringLiteral("Return")});
    // The progress window (its title names the download) shows first, alone for the second
    // the link waits on the lost record; then "Checksum Error, Program Download Halted!" over it.
    const QString title = QStringLiteral("^Program Download$");
    const QString progress = gui.WaitForWindow(title);
    ASSERT_FALSE(progress.isEmpty()) << gui.Output();
    QString failure;
    ASSERT_TRUE(PollUntil(
        [&] {
            for (const QString& id : gui.VisibleWindows(title))
                if (id != progress)
                    failure = id;
            return !failure.isEmpty();
        },
        30000))
        << gui.Output();
    const qsizetype traced = ReadFile(trace).size();
    gui.KeysTo(failure, {QStringLiteral("Return")});
    ASSERT_TRUE(gui.WaitForWindowGone(title, failure));
    // The link's own question would come about 5 s after the message, after three greetings.
    EXPECT_TRUE(
        gui.WaitForWindow(QStringLiteral("^WARNING - Communication Error!$"), 8000).isEmpty());
    const QString after = QString::fromUtf8(ReadFile(trace).mid(traced));
    EXPECT_FALSE(after.contains(QStringLiteral("greeting"))) << after.toStdString();

    gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("x"));
    EXPECT_EQ(gui.WaitForExit(10000), 0) << gui.Output();
}

TEST_F(GuiProgramDownload, CommPortSettingsByKeyboard) {
    QDir(programDir.path()).mkdir(QStringLiteral("kdx51"));
    ASSERT_NO_FATAL_FAILURE(StartGui());

    gui.Keys({QStringLiteral("ctrl+m")});
    const QString window = gui.WaitForWindow(QStringLiteral("^Comm Port Settings$"));
    ASSERT_FALSE(window.isEmpty());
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

    gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("x"));
    EXPECT_EQ(gui.WaitForExit(10000), 0) << gui.Output();
}

} // namespace
} // namespace quarvelta::test
