// The Main Display and the background update: alarm and panel texts, speed, alarm reset.
#include "support/ShellFixture.h"

#include "link/ProgramFileHelpers.h"
#include "ui/BackgroundUpdate.h"
#include "ui/uiPrompts.h"
#include "windows/frmTargetBoard.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <optional>

namespace quarvelta::test {
namespace {

const QString kAlarmLine = QStringLiteral(
    "------------------------------ ALARM MESSAGE ------------------------------\r\n");

// Ductors count from 1. Each block brings its own heading and ends in CR LF, so several alarms are
// simply the blocks joined, as in AlarmBlock(1) + AlarmBlock(3).
QString AlarmBlock(int ductor) {
    return kAlarmLine + QStringLiteral("Ductor No.%1 Feedback Fault\r\n").arg(ductor) +
           QStringLiteral("Verify Ductor Cycling Operation\r\n");
}

struct StatusCase {
    const char* name;
    bool online;
    bool commError;
    // Bit k reports ductor k + 1: 5 is binary 101 and gives ductors 1 and 3, 128 is bit 7 and
    // gives ductor 8. Bit 8 (256) yields no block, so the message stays empty while the panel
    // still reports an active alarm.
    int alarmBits;
    QString message;
    QString panel;
};

class SystemStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(SystemStatusTest, ComposesMessageAndPanel) {
    const StatusCase& c = GetParam();
    const SystemStatus s = ComposeSystemStatus(c.online, c.commError, c.alarmBits);
    EXPECT_EQ(s.message, c.message);
    EXPECT_EQ(s.panel, c.panel);
}

// Messages break lines with CR LF, but QPlainTextEdit::toPlainText returns bare line feeds. Checks
// against the text box therefore pass messages of several lines through QtPrompts::DisplayText;
// kOffline has one line and is compared as it is.
const QString kNormal = QStringLiteral("-- System Normal --\r\nSet-up Program is Currently ONLINE");
const QString kOffline = QStringLiteral("Set-up Program is Currently OFFLINE");
const QString kActive = QStringLiteral("System Message:  Alarm(s) Active in R2600");

// A communication error changes the texts only while offline: with the error set, online still
// reads All Faults Normal, whereas offline the panel turns to Comm Fault.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemStatusTest,
    ::testing::Values(StatusCase{"Alarm0", true, false, 0, kNormal,
                                 QStringLiteral("System Message:  All Faults Normal")},
                      StatusCase{"Alarm5", true, false, 5, AlarmBlock(1) + AlarmBlock(3), kActive},
                      StatusCase{"Alarm128", true, false, 128, AlarmBlock(8), kActive},
                      StatusCase{"Alarm256", true, false, 256, QString(), kActive},
                      StatusCase{"OnlineWithCommError", true, true, 0, kNormal,
                                 QStringLiteral("System Message:  All Faults Normal")},
                      StatusCase{"OfflineAfterCommError", false, true, 0, kOffline,
                                 QStringLiteral("System Message:  Comm Fault with R2600")},
                      StatusCase{"Offline", false, false, 0, kOffline,
                                 QStringLiteral("System Message:  Program is Currently OFFLINE")}),
    [](const auto& info) { return std::string(info.param.name); });

using MainDisplayTest = ShellFixture;

TEST_F(MainDisplayTest, ControlsCarryTheirNames) {
    for (const char* n : {"fraDisplay(0)", "fraDisplay(1)", "fraMessageDisplay"})
        EXPECT_NE(main->findChild<QGroupBox*>(QString::fromLatin1(n)), nullptr) << n;
    EXPECT_EQ(Control<QPushButton>(QStringLiteral("cmdAlarmReset"))->text(),
              QStringLiteral("&Reset Alarms"));
    EXPECT_EQ(Control<QPushButton>(QStringLiteral("cmdDefault"))->text(), QStringLiteral("-"));
    EXPECT_EQ(MainDisplay()->windowTitle(), QStringLiteral("Main Display"));
    EXPECT_TRUE(MainDisplay()->parentWidget()->isMaximized());
}

TEST_F(MainDisplayTest, OfflineShowsDashAndDisablesReset) {
    main->BackgroundUpdate();
    RefreshTurn();
    EXPECT_EQ(Control<QLabel>(QStringLiteral("lblDisplay(0)"))->text(), QStringLiteral("-"));
    EXPECT_FALSE(Control<QPushButton>(QStringLiteral("cmdAlarmReset"))->isEnabled());
    EXPECT_FALSE(Control<QGroupBox>(QStringLiteral("fraDisplay(0)"))->isEnabled());
    EXPECT_EQ(Control<QPlainTextEdit>(QStringLiteral("txtMessageDisplay"))->toPlainText(),
              QStringLiteral("Set-up Program is Currently OFFLINE"));
}

TEST_F(MainDisplayTest, OnlineShowsAlarmsAndSpeed) {
    GoOnline();
    // Byte 65 holds the alarm bits and word 112 the speed. BackgroundUpdate fetches the first and
    // the refresh pass the second, so the message can be checked before any turn has run.
    board.Poke(65, 5);
    board.PokeWord(112, 1234);
    main->BackgroundUpdate();
    EXPECT_EQ(u.gSystemMessage, AlarmBlock(1) + AlarmBlock(3));
    EXPECT_EQ(Status(), kActive);

    RefreshTurn(2); // the pass head, then the speed read
    EXPECT_EQ(Control<QLabel>(QStringLiteral("lblDisplay(0)"))->text(), QStringLiteral("1234"));
    EXPECT_TRUE(Control<QPushButton>(QStringLiteral("cmdAlarmReset"))->isEnabled());
    EXPECT_EQ(Control<QPlainTextEdit>(QStringLiteral("txtMessageDisplay"))->toPlainText(),
              QtPrompts::DisplayText(u.gSystemMessage));

    // With the bits back at 0 a single update restores the normal texts: the message is composed
    // anew from the byte just read, and alarms are not latched.
    board.Poke(65, 0);
    main->BackgroundUpdate();
    EXPECT_EQ(u.gSystemMessage, kNormal);
    EXPECT_EQ(Status(), QStringLiteral("System Message:  All Faults Normal"));
}

TEST_F(MainDisplayTest, EachTurnMakesAtMostOneRequest) {
    GoOnline();
    RefreshTurn(); // the pass head: no request
    EXPECT_TRUE(board.SentBytes().isEmpty());
    RefreshTurn(); // W112 (with the switch into read mode)
    const qsizetype first = board.SentBytes().size();
    EXPECT_GT(first, 0);
    // The link stays in read mode, so once the record is cleared the next pass shows the bare
    // read: 112 is 0x0070 and the word's second byte, 113, is 0x0071.
    board.ClearTraffic();
    RefreshTurn(2);
    // Address high and low byte per word byte: one read of W112 and nothing else.
    EXPECT_EQ(board.SentBytes(), QByteArray::fromHex("00700071"));
}

// A read spoilt on the line gives "0" with no CommError: neither the speed nor the alarms may
// take it for a value.
TEST_F(MainDisplayTest, WrongEchoLeavesSpeedAndAlarmsAsTheyWere) {
    GoOnline();
    board.Poke(65, 5);
    board.PokeWord(112, 1234);
    main->BackgroundUpdate();
    RunPass(MainDisplay()->Refresh());
    RunPass(MainDisplay()->Refresh());
    ASSERT_EQ(Control<QLabel>(QStringLiteral("lblDisplay(0)"))->text(), QStringLiteral("1234"));
    const QString alarms = u.gSystemMessage;

    // wrongEchoAt is a position in the count of bytes the board has received, so + 1 spoils the
    // very next one. The link is already in read mode, hence no mode switch comes first.
    board.Faults().wrongEchoAt = board.BytesReceived() + 1; // the next read's high byte
    RunPass(MainDisplay()->Refresh());
    EXPECT_EQ(main->Link().LastResult(), LinkResult::EchoMismatch);
    EXPECT_EQ(Control<QLabel>(QStringLiteral("lblDisplay(0)"))->text(), QStringLiteral("1234"));
    // After a wrong echo the link switches into read mode again (two bytes) before the read.
    board.Faults().wrongEchoAt = board.BytesReceived() + 3;
    main->BackgroundUpdate();
    EXPECT_EQ(main->Link().LastResult(), LinkResult::EchoMismatch);
    // Byte 65 still holds 5. A spoilt read taken as 0 would have given kNormal and All Faults
    // Normal instead.
    EXPECT_EQ(u.gSystemMessage, alarms);
    EXPECT_EQ(Status(), kActive);
}

TEST_F(MainDisplayTest, ResetAlarmsWritesTheFlag) {
    GoOnline();
    // QPushButton::click() does nothing on a disabled button, so the display needs a turn to find
    // the link online and enable it.
    RefreshTurn();
    Control<QPushButton>(QStringLiteral("cmdAlarmReset"))->click();
    // F123 is bit 3 of byte 47.
    EXPECT_EQ(board.Peek(47) & 0x08, 0x08);
}

TEST_F(MainDisplayTest, CommunicationErrorTakesTheToolOffline) {
    GoOnline();
    board.PokeWord(112, 640);
    RefreshTurn(2);
    EXPECT_EQ(Control<QLabel>(QStringLiteral("lblDisplay(0)"))->text(), QStringLiteral("640"));

    board.Faults().silent = true;
    RefreshTurn(2); // the read times out; the user cancels the retry
    ASSERT_FALSE(prompts.Messages().empty());
    EXPECT_EQ(prompts.Last().title, QStringLiteral("WARNING - Communication Error!"));
    // The failed read leaves the last speed on show. The dash comes one turn later, when the next
    // pass begins and finds CommError set.
    EXPECT_EQ(Control<QLabel>(QStringLiteral("lblDisplay(0)"))->text(), QStringLiteral("640"));
    EXPECT_TRUE(main->Link().CommError);

    RefreshTurn(); // the next pass sees the error
    EXPECT_EQ(Mode(), QStringLiteral("OFFLINE"));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(Control<QLabel>(QStringLiteral("lblDisplay(0)"))->text(), QStringLiteral("-"));
    // CommError outlives the closed port, which lets the panel tell a lost connection from going
    // offline through the menu, as the end of this test does.
    main->BackgroundUpdate();
    EXPECT_EQ(u.gSystemMessage, kOffline);
    EXPECT_EQ(Status(), QStringLiteral("System Message:  Comm Fault with R2600"));

    // A successful open clears the fault.
    board.Faults().silent = false;
    GoOnline();
    Item(QStringLiteral("mnuViewOffline"))->trigger();
    main->BackgroundUpdate();
    EXPECT_EQ(Status(), QStringLiteral("System Message:  Program is Currently OFFLINE"));
}

TEST_F(MainDisplayTest, TickMakesNoRequestWhileTheLinkIsBusy) {
    GoOnline();
    board.Poke(65, 2);
    main->BackgroundUpdate();
    const QString before = Status();
    board.Faults().silent = true;
    // -1 means the prompt handler has not run, so the check for 0 below also fails if no prompt
    // appeared.
    int sentDuringPrompt = -1;
    // The handler runs inside the link's own request, while that request waits for the user's
    // answer. The update and the turns made from here re-enter code that uses the link and must
    // come back without sending a byte.
    prompts.OnShow([&](const ScriptedPrompts::Shown&) {
        if (sentDuringPrompt >= 0)
            return;
        const qsizetype n = board.SentBytes().size();
        // A status built from this new value would no longer match the one saved in before.
        board.Poke(65, 0);
        main->BackgroundUpdate();
        RefreshTurn(2);
        sentDuringPrompt = int(board.SentBytes().size() - n);
    });
    RefreshTurn(2);
    EXPECT_EQ(sentDuringPrompt, 0);
    EXPECT_EQ(Status(), before);
}

// What the Main Display shows, read while a modal window stands in front of it.
struct DisplayLook {
    bool resetEnabled;
    QString speed;
    QString message;
    QString mode;
};

class HeldMainDisplayTest : public MainDisplayTest {
protected:
    // Updates before it reads, so a call moves the display on as well as reporting it. It runs no
    // refresh turn: the display has to follow the link without one from the test.
    DisplayLook Look() {
        main->BackgroundUpdate(); // the timer runs while a modal window is open
        return {Control<QPushButton>(QStringLiteral("cmdAlarmReset"))->isEnabled(),
                Control<QLabel>(QStringLiteral("lblDisplay(0)"))->text(),
                Control<QPlainTextEdit>(QStringLiteral("txtMessageDisplay"))->toPlainText(),
                Mode()};
    }
};

// Save in Comm Port reconnects; no board answers: the tool is offline while the window stays.
TEST_F(HeldMainDisplayTest, FollowsAFailedReconnectInCommPort) {
    GoOnline();
    board.PokeWord(112, 640);
    main->BackgroundUpdate();
    RefreshTurn(2);
    ASSERT_TRUE(Look().resetEnabled);
    std::optional<DisplayLook> look;
    // Registered before the menu item is triggered, since trigger() returns after the dialog has
    // closed. The handler must close it too, and takes its look before doing so.
    WhenModal(QStringLiteral("frmSetupComm"), [&](QWidget* d) {
        board.Faults().silent = true; // the link's question is answered Cancel
        d->findChild<QPushButton*>(QStringLiteral("cmdSave"))->click();
        look = Look();
        d->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    });
    Item(QStringLiteral("mnuEditCommPort"))->trigger();
    ASSERT_TRUE(look);
    EXPECT_EQ(look->mode, QStringLiteral("OFFLINE"));
    EXPECT_FALSE(look->resetEnabled);
    EXPECT_EQ(look->speed, QStringLiteral("-"));
    EXPECT_EQ(look->message, kOffline);
}

// The Target Board Interface brings the tool online by itself, with the Main Display behind it.
TEST_F(HeldMainDisplayTest, FollowsTheTargetBoardInterfaceGoingOnline) {
    FileSet set{dir.path() + QStringLiteral("/P")};
    set.Write('D', QByteArray("ABC1<0:\r\n"), std::nullopt);
    ObjcopyHex(dir.path(), RandomBytes(0x40, 5), 0x4000, set.Path("hex"));
    main->BackgroundUpdate();
    RefreshTurn();
    ASSERT_FALSE(Look().resetEnabled);
    dialogs.Answer(set.Kdx());
    std::optional<DisplayLook> look;
    WhenModalUntil(QStringLiteral("frmTargetBoard"), [&](QWidget* w) {
        auto* window = static_cast<frmTargetBoard*>(w);
        // Returning false makes the helper try again later. The look waits until the first pass
        // has ended and the link is online; taken earlier, it could still show the offline state
        // the test started from.
        if (window->FirstPassRunning() || !main->Link().OnlineMode)
            return false;
        look = Look();
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cmdOk")), Qt::LeftButton);
        return true;
    });
    Item(QStringLiteral("mnuViewTargetBoardStatus"))->trigger();
    ASSERT_TRUE(look);
    EXPECT_EQ(look->mode, QStringLiteral("ONLINE"));
    EXPECT_TRUE(look->resetEnabled);
    EXPECT_EQ(look->message, QtPrompts::DisplayText(kNormal));
}

} // namespace
} // namespace quarvelta::test
