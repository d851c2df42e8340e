// The program transfer progress window on a simulated board: the label, refused transfers, a
// whole download and upload, stopping by Esc, and the File menu's program commands.

#include "windows/frmDownloadProg.h"
#include "link/BoardConstants.h"
#include "link/ProgramFileHelpers.h"
#include "link/ProgramTransfer.h"
#include "support/LinkFixture.h"
#include "support/ModalAnswer.h"
#include "support/RunPass.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedPrompts.h"
#include "ui/StepRunner.h"
#include "windows/frmSetupComm.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <set>

namespace quarvelta::test {
namespace {

// Runs the progress window against the simulated board, with the answers to its messages scripted
// beforehand. A test first readies the transfer on the link, with DownloadFile, or with UploadFile
// and InUploadMode, then opens the window in mode 0 (download) or 1 (upload) and turns the event
// loop until the window hides itself. The labels seen between turns collect in one set, and those
// seen while a message is open are kept apart under the message's title. Answers and message hooks
// have to be in place before the turn that raises the message, because the window works on inside
// those turns.
const QString kSending = QStringLiteral("Sending Program at Address: ");

class DownloadProgTest : public LinkFixture {
protected:
    QString Kdx() const { return dir.path() + QStringLiteral("/P.kdx"); }

    // The window, shown, with its timer ticking on every turn of the event loop so that what
    // a tick shows can be seen without waiting.
    frmDownloadProg& Show(int mode) {
        window = std::make_unique<frmDownloadProg>(link, prompts);
        // The mode is set before the window is shown, so the first label already belongs to the
        // right transfer.
        window->SetTransferMode(mode);
        QTimer* timer = window->findChild<QTimer*>(QStringLiteral("Timer1"));
        // Checked before the interval is overwritten below; the timer must still be idle here, as
        // showing the window is what starts the work.
        EXPECT_EQ(timer->interval(), 250);
        EXPECT_FALSE(timer->isActive());
        // A Qt timer with interval 0 fires whenever the event loop has no other events left, so a
        // few processEvents calls are enough to see a tick.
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
        RunUntil([this] {
            // The label is noted before the visibility test, so the text left at the turn in which
            // the window closes is caught too. The set drops repeats and order: tests can ask
            // whether a text appeared, not when.
            labels.insert(Label());
            return !window->isVisible();
        });
    }
    // Lets the window's timer tick while a message is open.
    void TicksDuringMessages() {
        // The hook runs while the message is open. It turns the event loop five times so that the
        // zero-interval timer can tick, then keeps the label under the message's title; a later
        // message with the same title overwrites the entry.
        prompts.OnShow([this](const ScriptedPrompts::Shown& m) {
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            labelDuring[m.title] = Label();
        });
    }

    // Belongs to the derived fixture, so it is destroyed before the link and the prompts it was
    // built with. A second Show in one test replaces the first window.
    std::unique_ptr<frmDownloadProg> window;
    std::set<QString> labels;
    std::map<QString, QString> labelDuring; // by message title
};

TEST_F(DownloadProgTest, ARefusedDownloadClosesWithoutChangingTheLabel) {
    MakeProgramSet(dir.path());
    TicksDuringMessages();
    // Offline.
    link.DownloadFile(Kdx());
    // The set itself is good, so the refusal that follows can come from nothing but the link being
    // offline.
    ASSERT_TRUE(link.ValidProgram());
    Show(0);
    EXPECT_EQ(Label(), kSending);
    RunToClose();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(prompts.Last().text.startsWith(QStringLiteral("Program is Currently OFFLINE.")));
    // The ticks that ran while the refusal was open left the opening label alone.
    EXPECT_EQ(labelDuring[QStringLiteral("Program Download")], kSending);
    EXPECT_EQ(labels, std::set<QString>{kSending});
    // An invalid set.
    Open();
    link.DownloadFile(dir.path() + QStringLiteral("/missing.kdx"));
    ASSERT_FALSE(link.ValidProgram());
    // Without this the labels of the offline half would still be in the set and could hide what
    // the second window showed.
    labels.clear();
    Show(0);
    RunToClose();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(
        prompts.Last().text.startsWith(QStringLiteral("Currently Selected Program is Invalid.")));
    EXPECT_EQ(labels, std::set<QString>{kSending});
    EXPECT_EQ(window->TransferMode(), 0);
}

TEST_F(DownloadProgTest, TheTitleBarNamesTheTransferNotTheProgram) {
    window = std::make_unique<frmDownloadProg>(link, prompts);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Program Download")); // the default mode
    // Upload comes first because a new window already has the download title: going 0, 1, 0 makes
    // both steps a real change.
    const std::pair<int, const char*> modes[] = {{1, "Program Upload"}, {0, "Program Download"}};
    for (const auto& [mode, title] : modes) {
        window->SetTransferMode(mode);
        EXPECT_EQ(window->windowTitle(), QLatin1String(title)) << mode;
    }
}

TEST_F(DownloadProgTest, DuringTheQuestionATickShowsTheAddressBeforeTheFirstRecord) {
    MakeProgramSet(dir.path());
    TicksDuringMessages();
    Open();
    link.DownloadFile(Kdx());
    // Queued before the window runs, since the question is raised from within its turns.
    prompts.Answer(PromptAnswer::No);
    Show(0);
    RunToClose();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Program Download - [ABC]"));
    // The text ends in two blanks with no address: the question is open before the first record,
    // so there is no address to show yet. The changed wording proves that a tick did run, unlike
    // in the refused download, where the opening label stays.
    EXPECT_EQ(labelDuring[prompts.Last().title], QStringLiteral("Writing to Program Address:  "));
    EXPECT_TRUE(link.OnlineMode); // nothing was done
}

// The board's settle pause after the last record (2 s) is waited out by the scheduler between
// two steps, not slept through inside one: meanwhile the window's runner asks for a later turn.
TEST_F(DownloadProgTest, TheSettlePauseIsALaterTurnNotASleepingStep) {
    MakeProgramSet(dir.path());
    Open();
    link.DownloadFile(Kdx());
    prompts.Answer(PromptAnswer::Yes);
    Show(0);
    auto* runner = window->findChild<StepRunner*>();
    ASSERT_NE(runner, nullptr);
    int longestWait = 0;
    bool busyDuringWait = false;
    // Sampled between turns: the longest wait the runner asked for, and whether the link was busy
    // during a wait longer than the idle one. Shorter waits are ordinary stepping and are left out
    // of the busy check.
    RunUntil([&] {
        const int wait = runner->PendingInterval();
        if (wait > StepRunner::kIdleMs)
            busyDuringWait = busyDuringWait || link.Busy();
        longestWait = std::max(longestWait, wait);
        return !window->isVisible();
    });
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Program Download Complete!"));
    // A step that slept through the pause would never show a long pending interval, so longestWait
    // would stay small and fail here.
    EXPECT_GT(longestWait, 1000);
    EXPECT_LE(longestWait, 2000);
    EXPECT_FALSE(busyDuringWait); // the link is free while the board settles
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
    // 4000H to 40FFH is 256 bytes, the whole image; comparing the two arrays also compares their
    // lengths.
    for (int a = 0x4000; a < 0x4100; ++a)
        memory.append(char(board.Peek(a)));
    EXPECT_EQ(memory, image);
    // The board's identity now starts with the new program's letter; a download that is stopped
    // leaves 'Q' here.
    EXPECT_EQ(board.Peek(board::kIdentAddress), 'A');
    EXPECT_TRUE(labels.count(QStringLiteral("Writing to Program Address: 4000H")));
    // The last record: at 16 bytes each, 256 bytes make 16 records, and the sixteenth starts at
    // 4000H + 15 x 10H = 40F0H. The bar's maximum below is the same 16.
    EXPECT_TRUE(labels.count(QStringLiteral("Writing to Program Address: 40F0H")));
    EXPECT_EQ(Bar()->maximum(), 16);
    EXPECT_EQ(Bar()->value(), 16);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_TRUE(link.OnlineMode);
}

TEST_F(DownloadProgTest, UploadModeWithoutUploadModeSetClosesAtOnce) {
    Open();
    // Neither UploadFile nor InUploadMode has been called, so the window finds no upload to run.
    Show(1);
    EXPECT_EQ(Label(), QStringLiteral("Reading Program at Address: "));
    RunToClose();
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_EQ(board.BytesReceived(), 1); // the greeting only
    // Opened in mode 1, the window is back in mode 0 once it has closed.
    EXPECT_EQ(window->TransferMode(), 0);
}

TEST_F(DownloadProgTest, AnUploadWritesTheFileSet) {
    WriteFile(Kdx(), "4,KALDEX PROGRAM\r\n"); // 2000H bytes from 2000H
    Open();
    // Fills the range with a changing pattern; the cast keeps the low byte, so 2001H x 7 = E007H
    // is stored as 07H.
    for (int a = 0x2000; a < 0x4000; ++a)
        board.Poke(a, uint8_t(a * 7));
    link.UploadFile(Kdx());
    // Needed besides UploadFile: with the flag unset the window closes without reading anything.
    link.InUploadMode(true);
    Show(1);
    RunToClose();
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Program Upload Complete!"));
    EXPECT_TRUE(labels.count(QStringLiteral("Reading From Program Address: 2000H")));
    EXPECT_TRUE(labels.count(QStringLiteral("Reading From Program Address: 3FF0H")));
    // 2000H is 8192 bytes, 512 records of 16, the last one at 2000H + 511 x 10H = 3FF0H.
    EXPECT_EQ(Bar()->maximum(), 512);
    const QByteArray hex = ReadFile(dir.path() + QStringLiteral("/P.hex"));
    EXPECT_TRUE(hex.endsWith(":00000001FF\r\n"));
    // 512 data records and the closing end-of-file record, one line each.
    EXPECT_EQ(hex.count('\n'), 513);
}

TEST_F(DownloadProgTest, EscAsksAndAStoppedDownloadIsReportedAndOffline) {
    const QByteArray image = MakeProgramSet(dir.path());
    Open();
    link.DownloadFile(Kdx());
    prompts.Answer(PromptAnswer::Yes); // the download's question
    Show(0);
    // Waits for at least three records, so the question comes in the middle of a running transfer.
    RunUntil([this] { return link.TransferRecordsDone() >= 3; });
    // The answer is queued before the key press, because the key click raises the question and has
    // it answered before it returns.
    prompts.Answer(PromptAnswer::No); // not stopped: it goes on
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_EQ(prompts.Last().title, QStringLiteral("Program Download"));
    EXPECT_EQ(prompts.Last().buttons, PromptButtons::YesNo);
    EXPECT_TRUE(prompts.Last().text.startsWith(
        QStringLiteral("Do you wish to stop the program download?")));
    EXPECT_TRUE(window->isVisible());
    // Getting from three records to six proves that the transfer went on after No.
    RunUntil([this] { return link.TransferRecordsDone() >= 6; });
    prompts.Answer(PromptAnswer::Yes);
    window->close(); // the close box asks the same
    RunToClose();
    const int done = link.TransferRecordsDone();
    EXPECT_GE(done, 6);
    // Fewer than the 16 records of the image, so the stop took effect before the end; the message
    // must name this same count.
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
    EXPECT_EQ(board.Peek(board::kIdentAddress), 'Q'); // the old identity stays
    // At least six records had gone out, so the first program byte is already the new one although
    // the identity is not. The cast matters where char is signed: a byte of 80H or more would
    // otherwise compare as a negative number.
    EXPECT_EQ(board.Peek(0x4000), uint8_t(image[0]));
}

TEST_F(DownloadProgTest, AStoppedUploadWritesNoFile) {
    WriteFile(Kdx(), "4,KALDEX PROGRAM\r\n");
    Open();
    link.UploadFile(Kdx());
    link.InUploadMode(true);
    Show(1);
    RunUntil([this] { return link.TransferRecordsDone() >= 3; });
    prompts.Answer(PromptAnswer::Yes);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(
        prompts.Last().text.startsWith(QStringLiteral("Do you wish to stop the program upload?")));
    RunToClose();
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Program Upload"));
    EXPECT_TRUE(prompts.Last().text.startsWith(QStringLiteral("Program not uploaded.")));
    // Three or more records had been read by then, yet neither file of the set is left behind.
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
        // The title prefix picks out the transfer's own question; the closing message is titled
        // without the bracket and must not trigger another reject.
        if (m.title.startsWith(QStringLiteral("Program Download - [")))
            window->reject(); // no question now: the transfer's own message is open
    });
    Show(0);
    RunToClose();
    // The transfer's question and the final report. A stop question would have made three.
    ASSERT_EQ(prompts.Messages().size(), 2u);
    EXPECT_TRUE(prompts.Last().text.startsWith(QStringLiteral("Program not loaded.")));
    // The question was answered Yes, but the close that came while it was open wins: nothing is
    // sent, and the identity and load-enable bytes below are untouched.
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("before any record was sent")));
    EXPECT_EQ(board.Peek(board::kIdentAddress), 'Q');
    EXPECT_EQ(board.Peek(board::kLoadEnableAddress), 0);
}

// --- From the File menu ---

} // namespace
} // namespace quarvelta::test
