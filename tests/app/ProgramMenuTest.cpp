// File > Download Program and Upload Program from the main window's menu, on a simulated board.
#include "support/ShellFixture.h"

#include "link/BoardConstants.h"
#include "link/ProgramFileHelpers.h"
#include "link/ProgramTransfer.h"
#include "support/LinkFixture.h"
#include "windows/frmDownloadProg.h"
#include "windows/frmSetupComm.h"
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <set>

namespace quarvelta::test {
namespace {

class ProgramMenuTest : public ShellFixture {
protected:
    QString Kdx() const { return dir.path() + QStringLiteral("/P.kdx"); }
    // The exact text, line breaks included; it names the file without its folder.
    QString Question() const {
        return QStringLiteral("You are about to download \"P.kdx\" to the R2600.\r\n\r\nDo you "
                              "wish to continue?");
    }
    // Titles in the order shown, so that one comparison checks both which prompts came up and
    // their sequence.
    std::vector<QString> Titles() const {
        std::vector<QString> t;
        for (const auto& m : prompts.Messages())
            t.push_back(m.title);
        return t;
    }
};

TEST_F(ProgramMenuTest, DownloadProgramFromTheMenuEndToEnd) {
    const QByteArray image = MakeProgramSet(dir.path());
    EXPECT_TRUE(Item(QStringLiteral("mnuFileDownloadProgram"))->isEnabled());
    // Answers are queued in the order of the questions, before the command starts, as the whole
    // download runs inside trigger(). The fourth prompt, the closing message, gets no answer here.
    prompts.Answer(PromptAnswer::Yes); // "Program Offline"
    prompts.Answer(PromptAnswer::Yes); // "Program Download"
    prompts.Answer(PromptAnswer::Yes); // "Program Download - [ABC]"
    dialogs.Answer(Kdx());
    bool timerStopped = false;
    prompts.OnShow([&](const ScriptedPrompts::Shown& m) {
        // The "[" tells the third question from the two prompts titled plain "Program Download".
        // The timer is sampled while that question is up, because by the time trigger() returns it
        // is running again.
        if (m.title.startsWith(QStringLiteral("Program Download - [")))
            timerStopped = !main->BackgroundTimer().isActive();
    });
    Item(QStringLiteral("mnuFileDownloadProgram"))->trigger();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_FALSE(dialogs.calls[0].save);
    EXPECT_EQ(dialogs.calls[0].filter, QStringLiteral("Kaldex Files(*.kdx)|*.kdx|"));
    EXPECT_TRUE(dialogs.calls[0].initial.isEmpty());
    EXPECT_EQ(Titles(), (std::vector<QString>{QStringLiteral("Program Offline"),
                                              QStringLiteral("Program Download"),
                                              QStringLiteral("Program Download - [ABC]"),
                                              QStringLiteral("Program Download")}));
    EXPECT_EQ(prompts.Messages()[1].text, Question());
    EXPECT_EQ(prompts.Messages()[1].buttons, PromptButtons::YesNo);
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Program Download Complete!"));
    EXPECT_TRUE(timerStopped);
    EXPECT_TRUE(main->BackgroundTimer().isActive());
    EXPECT_EQ(u.gProgramFilePath, Kdx());
    EXPECT_EQ(Mode(), QStringLiteral("ONLINE"));
    // Byte 0xFF of the image is expected at board address 0x40FF, which is 0x4000 further on. The
    // cast is needed because QByteArray holds char, which may be signed.
    EXPECT_EQ(board.Peek(0x40FF), uint8_t(image[0xFF]));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The next time the dialog starts at the file chosen.
    main->BackgroundTimer().stop();
    prompts.Clear();
    // Drops the recorded calls and leaves no answer queued, so the next dialog counts as cancelled
    // and is again calls[0].
    dialogs.Reset();
    Item(QStringLiteral("mnuFileDownloadProgram"))->trigger(); // Cancel in the dialog
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].initial, Kdx());
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(ProgramMenuTest, ARefusedDownloadFromTheMenuNeverOpensTheWindow) {
    MakeProgramSet(dir.path());
    // Offline, answered No: nothing else happens.
    prompts.Answer(PromptAnswer::No);
    Item(QStringLiteral("mnuFileDownloadProgram"))->trigger();
    EXPECT_EQ(Titles(), std::vector<QString>{QStringLiteral("Program Offline")});
    EXPECT_TRUE(dialogs.calls.empty());
    // Refusing to go on while offline must end the command before a single byte goes to the board.
    EXPECT_EQ(board.BytesReceived(), 0);
    // An invalid set: the link's message only.
    GoOnline();
    QFile::remove(dir.path() + QStringLiteral("/P.rev"));
    dialogs.Answer(Kdx());
    Item(QStringLiteral("mnuFileDownloadProgram"))->trigger();
    // A count of one means that the offline question shown earlier is no longer in the list, and
    // that no download question followed the message.
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("Revision File is Not Valid")));
    // The question answered No.
    MakeProgramSet(dir.path());
    prompts.Clear();
    dialogs.Answer(Kdx());
    prompts.Answer(PromptAnswer::No);
    Item(QStringLiteral("mnuFileDownloadProgram"))->trigger();
    // The board is online by now, so the offline question is not asked and the download question
    // comes first.
    EXPECT_EQ(Titles(), std::vector<QString>{QStringLiteral("Program Download")});
    EXPECT_TRUE(board.SentBytes().isEmpty());
    // Looks for the window as a child of the main window, so one that was created but kept hidden
    // would fail too.
    EXPECT_FALSE(main->findChild<frmDownloadProg*>());
}

// A download whose record fails: the one message, then the board is let go without a wait of
// the link's own and without a question, and the main window shows what the tool now is.
struct FailedRecordCase {
    const char* name;
    void (*arrange)(BoardFaults&);
    bool boardLeftLoading; // the board could not be taken out of program-load mode
};

class FailedDownloadTest : public ProgramMenuTest,
                           public ::testing::WithParamInterface<FailedRecordCase> {};

TEST_P(FailedDownloadTest, OneMessageThenQuietlyOffline) {
    MakeProgramSet(dir.path(), 0x100); // sixteen records
    GetParam().arrange(board.Faults());
    GoOnline();
    main->BackgroundUpdate();
    RefreshTurn(2);
    dialogs.Answer(Kdx());
    prompts.Answer(PromptAnswer::Yes); // "Program Download"
    prompts.Answer(PromptAnswer::Yes); // "Program Download - [ABC]"
    prompts.Answer(PromptAnswer::Ok);  // the failure's message
    // Were the link to ask about the board now, it would be told to try again, and again.
    for (int i = 0; i < 3; ++i)
        prompts.Answer(PromptAnswer::Retry);
    Item(QStringLiteral("mnuFileDownloadProgram"))->trigger();

    ASSERT_GE(prompts.Messages().size(), 3u);
    EXPECT_EQ(prompts.Messages()[2].text,
              QStringLiteral("Checksum Error, Program Download Halted!"));
    EXPECT_EQ(Titles().size(), 3u)
        << prompts.Last().title.toStdString() << ": " << prompts.Last().text.toStdString();
    EXPECT_FALSE(main->Link().OnlineMode);
    EXPECT_EQ(Mode(), QStringLiteral("OFFLINE"));
    EXPECT_FALSE(Item(QStringLiteral("mnuViewOnline"))->isChecked());
    EXPECT_EQ(board.CurrentMode() == BoardModel::Mode::ProgramLoad, GetParam().boardLeftLoading);

    main->BackgroundUpdate();
    RefreshTurn();
    EXPECT_FALSE(Control<QPushButton>(QStringLiteral("cmdAlarmReset"))->isEnabled());
    EXPECT_EQ(Control<QPlainTextEdit>(QStringLiteral("txtMessageDisplay"))->toPlainText(),
              QStringLiteral("Set-up Program is Currently OFFLINE"));
    EXPECT_EQ(Titles().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FailedDownloadTest,
    ::testing::Values(
        // The board answers the record, wrongly, and takes the tool's greeting at once.
        FailedRecordCase{"SumWrong", [](BoardFaults& f) { f.badSumAtRecord = 3; }, false},
        // The board lost a record's count and waits in the middle of it for more data.
        FailedRecordCase{"CountLost", [](BoardFaults& f) { f.lostCountAtRecord = 3; }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramMenuTest, UploadProgramWritesTheSetOfAnExistingProgramFile) {
    const QAction* item = Item(QStringLiteral("mnuFileUploadProgram"));
    EXPECT_EQ(item->text(), QStringLiteral("Upload Program..."));
    // Right under Download Program.
    const QList<QAction*> file = Control<QMenu>(QStringLiteral("mnuFile"))->actions();
    const qsizetype at = file.indexOf(Item(QStringLiteral("mnuFileDownloadProgram")));
    ASSERT_GE(at, 0);
    // value() gives a null pointer when Download Program is the last entry, so the comparison
    // fails instead of reading past the list.
    EXPECT_EQ(file.value(at + 1), item);

    GoOnline();
    // No such program file: said plainly, nothing read from the board.
    dialogs.Answer(dir.path() + QStringLiteral("/New"));
    Item(QStringLiteral("mnuFileUploadProgram"))->trigger();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Program Upload"));
    // The name was given as "New", so the message also shows that the extension is added before
    // the file is looked for.
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("New.kdx does not exist")));
    EXPECT_TRUE(board.SentBytes().isEmpty());

    // Just the .kdx file is created here; the .rev and .hex files read at the end must therefore
    // come from the upload.
    WriteFile(Kdx(), "D,KALDEX PROGRAM\r\n");
    prompts.Clear();
    dialogs.Reset();
    dialogs.Answer(dir.path() + QStringLiteral("/P")); // the extension is added
    Item(QStringLiteral("mnuFileUploadProgram"))->trigger();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_TRUE(dialogs.calls[0].save);
    EXPECT_EQ(dialogs.calls[0].filter, QStringLiteral("Kaldex Files(*.kdx)|*.kdx|"));
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Program Upload Complete!"));
    EXPECT_EQ(ReadFile(dir.path() + QStringLiteral("/P.rev")).left(6), QByteArray("QVDEMO"));
    // This is the end record of an Intel HEX file: no data, address 0000, type 01, checksum FF
    // (0x100 - 0x01). Finding it last shows that the file was written to its end.
    EXPECT_TRUE(ReadFile(dir.path() + QStringLiteral("/P.hex")).endsWith(":00000001FF\r\n"));
    EXPECT_EQ(Mode(), QStringLiteral("ONLINE"));
}

TEST_F(ProgramMenuTest, UploadProgramAsksAboutTheFilesItReplacesNotTheProgramFile) {
    GoOnline();
    struct Case {
        char board;
        std::vector<const char*> present; // files of the set there before the upload
        const char* question;
    };
    const Case cases[] = {
        {'D', {"rev"}, "P.rev already exists.\r\nDo you want to replace it?"},
        // No configuration file is written for this board: the one there stays.
        {'D',
         {"rev", "hex", "lcf"},
         "P.rev and P.hex already exist.\r\nDo you want to replace them?"},
        {':',
         {"rev", "hex", "lcf"},
         "P.rev, P.hex and P.lcf already exist.\r\nDo you want to replace them?"},
        {':', {"lcf"}, "P.lcf already exists.\r\nDo you want to replace it?"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        const QString folder = dir.path() + QStringLiteral("/set%1").arg(n++);
        QDir().mkpath(folder);
        FileSet set{folder + QStringLiteral("/P")};
        set.Write(c.board, std::nullopt, std::nullopt);
        for (const char* ext : c.present)
            WriteFile(set.Path(ext), "OLD\r\n");
        prompts.Clear();
        dialogs.Reset();
        board.ClearTraffic();
        dialogs.Answer(set.Kdx()); // then Cancel in the dialog it goes back to
        prompts.Answer(PromptAnswer::No);
        Item(QStringLiteral("mnuFileUploadProgram"))->trigger();
        ASSERT_EQ(prompts.Messages().size(), 1u);
        EXPECT_EQ(prompts.Last().text, QLatin1String(c.question));
        EXPECT_EQ(prompts.Last().title, QStringLiteral("Upload Program"));
        EXPECT_EQ(prompts.Last().icon, PromptIcon::Warning);
        EXPECT_EQ(prompts.Last().buttons, PromptButtons::YesNo);
        // The dialog itself does not ask about the program file, which is never written; No
        // goes back to it at the file chosen.
        ASSERT_EQ(dialogs.calls.size(), 2u);
        EXPECT_FALSE(dialogs.calls[0].overwriteQuestion);
        EXPECT_EQ(dialogs.calls[1].initial, set.Kdx());
        EXPECT_TRUE(board.SentBytes().isEmpty());
        for (const char* ext : c.present)
            EXPECT_EQ(ReadFile(set.Path(ext)), QByteArray("OLD\r\n")) << ext;
    }

    // Yes: the upload replaces them.
    FileSet set{dir.path() + QStringLiteral("/set0/P")};
    prompts.Clear();
    dialogs.Reset();
    dialogs.Answer(set.Kdx());
    prompts.Answer(PromptAnswer::Yes);
    Item(QStringLiteral("mnuFileUploadProgram"))->trigger();
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Program Upload Complete!"));
    EXPECT_EQ(ReadFile(set.Path("rev")).left(6), QByteArray("QVDEMO"));
    EXPECT_EQ(dialogs.calls.size(), 1u);
}

TEST_F(ProgramMenuTest, CommPortOpensByCtrlM) {
    EXPECT_TRUE(Item(QStringLiteral("mnuEditCommPort"))->isEnabled());
    bool shown = false;
    // Must be set before the key is pressed, as the key press doesn't return until the dialog is
    // closed. Cancel closes it, and the flag proves that it was really open.
    WhenModal(QStringLiteral("frmSetupComm"), [&shown](QWidget* d) {
        shown = true;
        d->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    });
    EXPECT_TRUE(PressKey(Qt::Key_M, Qt::ControlModifier));
    EXPECT_TRUE(shown);
    // Cancel must not save: the settings file doesn't exist after the dialog has closed.
    EXPECT_FALSE(QFileInfo::exists(main->Link().CommSettingsFile()));
}

} // namespace
} // namespace quarvelta::test
