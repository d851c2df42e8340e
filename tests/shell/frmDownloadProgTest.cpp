// The program transfer progress window on a simulated board: the label, refused transfers, a
// whole download and upload, stopping by Esc, and the File menu's program commands.
#include "ShellFixture.h"

#include "link/BoardConstants.h"
#include "link/ProgramFileHelpers.h"
#include "link/ProgramTransfer.h"
#include "link/frmDownloadProg.h"
#include "link/frmSetupComm.h"
#include "support/LinkFixture.h"

#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <set>

namespace quarvelta::test {
namespace {

// What the label shows in download mode before a timer tick has changed it. A refused transfer
// must leave exactly this text.
const QString kSending = QStringLiteral("Sending Program at Address: ");

// A file set P.kdx/.rev/.hex in a folder: board type D, ident ABC, checksum 28, revision 10,
// the image at 4000H.
QByteArray MakeProgramSet(const QString& folder, qsizetype imageBytes = 0x100) {
    FileSet files{folder + QStringLiteral("/P")};
    files.Write('D', QByteArray("ABC1<0:\r\n"), std::nullopt);
    // The default 100H bytes make 16 records of 16 bytes, at 4000H to 40F0H; the record counts and
    // addresses expected below follow from that. The fixed second argument keeps the image the
    // same from call to call.
    const QByteArray image = RandomBytes(imageBytes, 7);
    ObjcopyHex(folder, image, 0x4000, files.Path("hex"));
    return image;
}

// A test first gives the link its file, and for an upload sets upload mode, then queues the
// answers, calls Show() and turns the event loop until the window closes. The transfer runs from
// that loop, so a test can step in between records.
class DownloadProgTest : public LinkFixture {
protected:
    QString Kdx() const { return dir.path() + QStringLiteral("/P.kdx"); }

    // The window, shown, with its timer ticking on every turn of the event loop so that what
    // a tick shows can be seen without waiting.
    frmDownloadProg& Show(int mode) {
        window = std::make_unique<frmDownloadProg>(link, prompts);
        // Set before show(), because the first label depends on it: 0 gives the sending text and 1
        // the reading text.
        window->SetTransferMode(mode);
        QTimer* timer = window->findChild<QTimer*>(QStringLiteral("Timer1"));
        EXPECT_EQ(timer->interval(), 250);
        EXPECT_FALSE(timer->isActive());
        // The real interval is checked just above, before it is overwritten here. The timer must
        // still be idle then, as it is meant to run only once the window is shown.
        timer->setInterval(0);
        window->show();
        return *window;
    }
    QString Label() const {
        return window->findChild<QLabel*>(QStringLiteral("lblWaitDisplay"))->text();
    }
    QProgressBar* Bar() const {
        return window->findChild<QProgressBar*>(QStringLiteral("prgWaitDisplay"));
    }
    // Runs until the window has closed itself, noting every label it showed.
    void RunToClose() {
        // The label is noted before the visibility check, so the text left at closing is included.
        // The set drops repeats and order, and it keeps growing over several windows unless a test
        // clears it.
        RunUntil([this] {
            labels.insert(Label());
            return !window->isVisible();
        });
    }
    // Lets the window's timer tick while a message is open.
    void TicksDuringMessages() {
        // The hook runs while the message is open, and five turns of the event loop give the
        // zero-interval timer time to tick. Labels are kept by title, so a later message with the
        // same title replaces the earlier entry.
        prompts.OnShow([this](const ScriptedPrompts::Shown& m) {
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            labelDuring[m.title] = Label();
        });
    }

    std::unique_ptr<frmDownloadProg> window;
    std::set<QString> labels;
    std::map<QString, QString> labelDuring; // by message title
};

TEST_F(DownloadProgTest, ARefusedDownloadClosesWithoutChangingTheLabel) {
    MakeProgramSet(dir.path());
    TicksDuringMessages();
    // Offline.
    link.DownloadFile(Kdx());
    // The set is valid here, so being offline is the only ground for refusal. The second half
    // turns this round: online, but with a file that does not exist.
    ASSERT_TRUE(link.ValidProgram());
    Show(0);
    EXPECT_EQ(Label(), kSending);
    RunToClose();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(prompts.Last().text.startsWith(QStringLiteral("Program is Currently OFFLINE.")));
    EXPECT_EQ(labelDuring[QStringLiteral("Program Download")], kSending);
    EXPECT_EQ(labels, std::set<QString>{kSending});
    // An invalid set.
    Open();
    link.DownloadFile(dir.path() + QStringLiteral("/missing.kdx"));
    ASSERT_FALSE(link.ValidProgram());
    // Emptied so that the labels of the first window cannot stand in for those of the second.
    labels.clear();
    Show(0);
    RunToClose();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(
        prompts.Last().text.startsWith(QStringLiteral("Currently Selected Program is Invalid.")));
    EXPECT_EQ(labels, std::set<QString>{kSending});
    EXPECT_EQ(window->TransferMode(), 0);
}

TEST_F(DownloadProgTest, DuringTheQuestionATickShowsTheAddressBeforeTheFirstRecord) {
    MakeProgramSet(dir.path());
    TicksDuringMessages();
    Open();
    link.DownloadFile(Kdx());
    prompts.Answer(PromptAnswer::No);
    Show(0);
    RunToClose();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Program Download - [ABC]"));
    // Unlike a refused transfer, this one has got as far as its own question, so a tick already
    // shows the writing text, with the address still blank because no record has gone out.
    EXPECT_EQ(labelDuring[prompts.Last().title], QStringLiteral("Writing to Program Address:  "));
    EXPECT_TRUE(link.OnlineMode); // nothing was done
}

TEST_F(DownloadProgTest, ADownloadRunsToItsEndAndTheImageArrives) {
    const QByteArray image = MakeProgramSet(dir.path());
    Open();
    link.DownloadFile(Kdx());
    prompts.Answer(PromptAnswer::Yes);
    Show(0);
    RunToClose();
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Program Download Complete!"));
    QByteArray memory;
    // Read back from the board's memory rather than through the link, so the comparison with the
    // image does not depend on the code under test.
    for (int a = 0x4000; a < 0x4100; ++a)
        memory.append(char(board.Peek(a)));
    EXPECT_EQ(memory, image);
    // The first letter of the file set's ident ABC. In the stopped downloads below this address
    // still holds the board's old 'Q'.
    EXPECT_EQ(board.Peek(board::kIdentAddress), 'A');
    EXPECT_TRUE(labels.count(QStringLiteral("Writing to Program Address: 4000H")));
    // The last record: 4000H + 15 * 16 = 40F0H.
    EXPECT_TRUE(labels.count(QStringLiteral("Writing to Program Address: 40F0H")));
    EXPECT_EQ(Bar()->maximum(), 16);
    EXPECT_EQ(Bar()->value(), 16);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_TRUE(link.OnlineMode);
}

TEST_F(DownloadProgTest, UploadModeWithoutUploadModeSetClosesAtOnce) {
    Open();
    // Upload mode is left unset on the link on purpose: the window's mode alone must not start a
    // transfer.
    Show(1);
    EXPECT_EQ(Label(), QStringLiteral("Reading Program at Address: "));
    RunToClose();
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_EQ(board.BytesReceived(), 1); // the greeting only
    // Show() set the mode to 1, so closing has put it back to 0, the download mode.
    EXPECT_EQ(window->TransferMode(), 0);
}

TEST_F(DownloadProgTest, AnUploadWritesTheFileSet) {
    WriteFile(Kdx(), "4,KALDEX PROGRAM\r\n"); // 2000H bytes from 2000H
    Open();
    // 7 is odd, so any 256 consecutive addresses hold 256 different bytes and the memory is not
    // uniform.
    for (int a = 0x2000; a < 0x4000; ++a)
        board.Poke(a, uint8_t(a * 7));
    link.UploadFile(Kdx());
    // Needed before Show(); without it the window closes at once, as the test above shows.
    link.InUploadMode(true);
    Show(1);
    RunToClose();
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Program Upload Complete!"));
    EXPECT_TRUE(labels.count(QStringLiteral("Reading From Program Address: 2000H")));
    EXPECT_TRUE(labels.count(QStringLiteral("Reading From Program Address: 3FF0H")));
    // 2000H is 8192 bytes, which at 16 bytes a record makes 512 records, the last at 2000H + 511 *
    // 16 = 3FF0H.
    EXPECT_EQ(Bar()->maximum(), 512);
    const QByteArray hex = ReadFile(dir.path() + QStringLiteral("/P.hex"));
    EXPECT_TRUE(hex.endsWith(":00000001FF\r\n"));
    // 512 data lines and the end record.
    EXPECT_EQ(hex.count('\n'), 513);
}

TEST_F(DownloadProgTest, EscAsksAndAStoppedDownloadIsReportedAndOffline) {
    const QByteArray image = MakeProgramSet(dir.path());
    Open();
    link.DownloadFile(Kdx());
    prompts.Answer(PromptAnswer::Yes); // the download's question
    Show(0);
    // Waits until the transfer is well under way. The answer queued above has been used up by the
    // download's own question by then, so the next one queued goes to the stop question.
    RunUntil([this] { return link.TransferRecordsDone() >= 3; });
    prompts.Answer(PromptAnswer::No); // not stopped: it goes on
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_EQ(prompts.Last().title, QStringLiteral("Program Download"));
    EXPECT_EQ(prompts.Last().buttons, PromptButtons::YesNo);
    EXPECT_TRUE(prompts.Last().text.startsWith(
        QStringLiteral("Do you wish to stop the program download?")));
    // keyClick() returns once the question has been answered, and No must leave the window open
    // with the transfer still running.
    EXPECT_TRUE(window->isVisible());
    RunUntil([this] { return link.TransferRecordsDone() >= 6; });
    prompts.Answer(PromptAnswer::Yes);
    window->close(); // the close box asks the same
    RunToClose();
    // Read only after the window has closed, because records may still go out between the answer
    // and the stop. That is why a range from 6 to 15 is accepted, while the message must name the
    // exact count.
    const int done = link.TransferRecordsDone();
    EXPECT_GE(done, 6);
    EXPECT_LT(done, 16);
    const auto& m = prompts.Last();
    EXPECT_EQ(m.title, QStringLiteral("Program Download"));
    EXPECT_EQ(m.icon, PromptIcon::Warning);
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("Program not loaded.\r\n\r\n")));
    EXPECT_TRUE(m.text.contains(QStringLiteral("after %1 of 16 records").arg(done)));
    EXPECT_TRUE(m.text.endsWith(QStringLiteral("The tool is offline.")));
    EXPECT_FALSE(link.OnlineMode);
    EXPECT_FALSE(link.InProgramMode());
    EXPECT_NE(board.CurrentMode(), BoardModel::Mode::ProgramLoad);
    // The stop leaves the board half loaded: the first image byte has arrived, but the identity
    // has not been replaced.
    EXPECT_EQ(board.Peek(board::kIdentAddress), 'Q'); // the old identity stays
    EXPECT_EQ(board.Peek(0x4000), uint8_t(image[0]));
}

TEST_F(DownloadProgTest, AStoppedUploadWritesNoFile) {
    WriteFile(Kdx(), "4,KALDEX PROGRAM\r\n");
    Open();
    link.UploadFile(Kdx());
    link.InUploadMode(true);
    Show(1);
    // At least three records have been read from the board by now, so the missing files below show
    // that nothing is written out before an upload is complete.
    RunUntil([this] { return link.TransferRecordsDone() >= 3; });
    prompts.Answer(PromptAnswer::Yes);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(
        prompts.Last().text.startsWith(QStringLiteral("Do you wish to stop the program upload?")));
    RunToClose();
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Program Upload"));
    EXPECT_TRUE(prompts.Last().text.startsWith(QStringLiteral("Program not uploaded.")));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/P.hex")));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/P.rev")));
    EXPECT_FALSE(link.InUploadMode());
}

TEST_F(DownloadProgTest, ClosedWhileTheTransferAsksItStopsWhenTheStepIsDone) {
    MakeProgramSet(dir.path());
    Open();
    link.DownloadFile(Kdx());
    prompts.Answer(PromptAnswer::Yes);
    prompts.OnShow([this](const ScriptedPrompts::Shown& m) {
        // The bracket in the title picks out the transfer's own question. The closing report is
        // titled plain "Program Download", so it does not call reject() a second time.
        if (m.title.startsWith(QStringLiteral("Program Download - [")))
            window->reject(); // no question now: the transfer's own message is open
    });
    Show(0);
    RunToClose();
    // Just the transfer's question and the closing report: a stop question would have made three.
    ASSERT_EQ(prompts.Messages().size(), 2u);
    EXPECT_TRUE(prompts.Last().text.startsWith(QStringLiteral("Program not loaded.")));
    // The question was answered Yes, yet the request to close wins before the first record, so the
    // identity and the load enable address keep their old contents.
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("before any record was sent")));
    EXPECT_EQ(board.Peek(board::kIdentAddress), 'Q');
    EXPECT_EQ(board.Peek(board::kLoadEnableAddress), 0);
}

// --- From the File menu ---

class ProgramMenuTest : public ShellFixture {
protected:
    QString Kdx() const { return dir.path() + QStringLiteral("/P.kdx"); }
    QString Question() const {
        return QStringLiteral("You are about to download \"P.kdx\" to the R2600.\r\n\r\nDo you "
                              "wish to continue?");
    }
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
    // Answers are used in the order the questions come, so these three must stay in this order.
    // The fourth message only reports completion and needs none.
    prompts.Answer(PromptAnswer::Yes); // "Program Offline"
    prompts.Answer(PromptAnswer::Yes); // "Program Download"
    prompts.Answer(PromptAnswer::Yes); // "Program Download - [ABC]"
    dialogs.Answer(Kdx());
    bool timerStopped = false;
    prompts.OnShow([&](const ScriptedPrompts::Shown& m) {
        // Sampled while the transfer's question is open: the main window's background timer must
        // be idle during the transfer and, as checked further down, running again afterwards.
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
    EXPECT_EQ(board.Peek(0x40FF), uint8_t(image[0xFF]));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The next time the dialog starts at the file chosen.
    main->BackgroundTimer().stop();
    prompts.Clear();
    dialogs.Reset();
    Item(QStringLiteral("mnuFileDownloadProgram"))->trigger(); // Cancel in the dialog
    ASSERT_EQ(dialogs.calls.size(), 1u);
    // The path comes from the choice remembered in gProgramFilePath, where the first dialog had
    // nothing to start from.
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
    EXPECT_EQ(board.BytesReceived(), 0);
    // An invalid set: the link's message only.
    GoOnline();
    // Without its .rev file the set is invalid, so the refusal comes before the download question
    // and is the only message.
    QFile::remove(dir.path() + QStringLiteral("/P.rev"));
    dialogs.Answer(Kdx());
    Item(QStringLiteral("mnuFileDownloadProgram"))->trigger();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("Revision File is Not Valid")));
    // The question answered No.
    MakeProgramSet(dir.path());
    // Cleared so that the list of titles holds this case alone. The set was written again just
    // before, which brings the .rev file back and makes the question appear.
    prompts.Clear();
    dialogs.Answer(Kdx());
    prompts.Answer(PromptAnswer::No);
    Item(QStringLiteral("mnuFileDownloadProgram"))->trigger();
    EXPECT_EQ(Titles(), std::vector<QString>{QStringLiteral("Program Download")});
    EXPECT_TRUE(board.SentBytes().isEmpty());
    // The progress window is neither open nor left behind as a child of the main window.
    EXPECT_FALSE(main->findChild<frmDownloadProg*>());
}

TEST_F(ProgramMenuTest, UploadProgramWritesTheSetOfAnExistingProgramFile) {
    const QAction* item = Item(QStringLiteral("mnuFileUploadProgram"));
    EXPECT_EQ(item->text(), QStringLiteral("Upload Program..."));
    // Right under Download Program.
    const QList<QAction*> file = Control<QMenu>(QStringLiteral("mnuFile"))->actions();
    const qsizetype at = file.indexOf(Item(QStringLiteral("mnuFileDownloadProgram")));
    // indexOf() gives -1 for a missing action, and at + 1 would then quietly point at the first
    // entry of the menu, so the test stops here instead.
    ASSERT_GE(at, 0);
    EXPECT_EQ(file.value(at + 1), item);

    GoOnline();
    // No such program file: said plainly, nothing read from the board.
    dialogs.Answer(dir.path() + QStringLiteral("/New"));
    Item(QStringLiteral("mnuFileUploadProgram"))->trigger();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Program Upload"));
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("New.kdx does not exist")));
    EXPECT_TRUE(board.SentBytes().isEmpty());

    // The program file must exist before an upload; the .rev and .hex files checked below are what
    // the upload adds to it.
    WriteFile(Kdx(), "D,KALDEX PROGRAM\r\n");
    prompts.Clear();
    dialogs.Reset();
    dialogs.Answer(dir.path() + QStringLiteral("/P")); // the extension is added
    Item(QStringLiteral("mnuFileUploadProgram"))->trigger();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_TRUE(dialogs.calls[0].save);
    EXPECT_EQ(dialogs.calls[0].filter, QStringLiteral("Kaldex Files(*.kdx)|*.kdx|"));
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Program Upload Complete!"));
    // The revision file begins with the identity read from the simulated board, the same one whose
    // first letter 'Q' the stopped downloads look for.
    EXPECT_EQ(ReadFile(dir.path() + QStringLiteral("/P.rev")).left(6), QByteArray("QVDEMO"));
    EXPECT_TRUE(ReadFile(dir.path() + QStringLiteral("/P.hex")).endsWith(":00000001FF\r\n"));
    EXPECT_EQ(Mode(), QStringLiteral("ONLINE"));
}

TEST_F(ProgramMenuTest, CommPortOpensByCtrlM) {
    EXPECT_TRUE(Item(QStringLiteral("mnuEditCommPort"))->isEnabled());
    bool shown = false;
    // Registered before the key press, because the dialog is modal and has to be closed from
    // inside its own event loop. The flag shows that it really came up.
    WhenModal(QStringLiteral("frmSetupComm"), [&shown](QWidget* d) {
        shown = true;
        d->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    });
    EXPECT_TRUE(PressKey(Qt::Key_M, Qt::ControlModifier));
    EXPECT_TRUE(shown);
    // The dialog was left by Cancel, so no settings file may have been written.
    EXPECT_FALSE(QFileInfo::exists(main->Link().CommSettingsFile()));
}

} // namespace
} // namespace quarvelta::test
