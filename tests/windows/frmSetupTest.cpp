// The Set-up Parameters window on a simulated board, worked with real key, mouse and focus
// events: entries and their commits, refusals and the focus, the refresh around a field being
// edited, the feedback boxes, the modes.
#include "windows/frmSetup.h"
#include "support/BoardWrites.h"
#include "support/ModalAnswer.h"
#include "support/WindowFixture.h"
#include "ui/uiPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace quarvelta::test {
namespace {

// Addresses on the simulated board. The cycle duration is a word starting at 690, since a value
// such as 500 does not fit in one byte; the other values are poked and peeked as single bytes.
constexpr int kMaxCycle = 690, kMaxOn = 692, kResponse = 1013, kGain = 1014, kMask = 694;

// Keys go to whichever widget has the focus, so the order of key, click and pass in a test is part
// of what it checks. A test normally opens the window with ShowOnline() or Show() and then moves
// into a field with its access key before it types.
class SetupWindowTest : public WindowFixture<frmSetup> {
protected:
    // These values are on the board before a window exists, so the first refresh finds them. The
    // data set holds the same 500 and 200, which the tests that refuse or drop an entry rely on. A
    // test that must tell the two sources apart changes one of them first.
    SetupWindowTest() {
        // A controller set up the way a new data set is.
        board.PokeWord(kMaxCycle, 500);
        board.Poke(kMaxOn, 200);
        board.Poke(kResponse, 25);
        board.Poke(kGain, 100);
    }

    // Indexes follow the window's order: 0 maximum cycle, 1 maximum ON, 2 response time, 3 colour
    // gain.
    QLineEdit* Field(int i) const {
        return Control<QLineEdit>(QStringLiteral("txtSetup(%1)").arg(i));
    }
    // Box d stands for bit d of the feedback mask, so box 7 alone is 128. Its caption shows d + 1.
    QCheckBox* Box(int d) const {
        return Control<QCheckBox>(QStringLiteral("chkFeedback(%1)").arg(d));
    }
    // The button that holds the focus while no field is being edited. Tests compare the focus with
    // it to see that a field has really been left.
    QPushButton* Sink() const { return Control<QPushButton>(QStringLiteral("cmdDefault")); }
    const EntryFieldSet& Fields() const { return window->Fields().State(); }

    // Keys as the keyboard gives them, to the widget that has the focus.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // With no focused widget the key goes to the window itself, so an access key still has a
        // receiver.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.data();
        QTest::keyClick(target, Qt::Key(key), mods);
    }
    // There is no fallback to the window here, so a field must already have the focus. Text typed
    // just after entering a field replaces the old value: "1" typed over "200" reads "1".
    void Type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
};

// A read whose answer is lost on the line is no value: whichever answer of a refresh pass is
// lost, every field still shows the controller's value, never the failed read's "0".
TEST_F(SetupWindowTest, AReadWhoseAnswerIsLostLeavesItsFieldAsItWas) {
    ShowOnline();
    const QStringList expected = {QStringLiteral("500"), QStringLiteral("200"),
                                  QStringLiteral("25"), QStringLiteral("100")};
    // Reads the four texts anew at each call, so one comparison covers every field at that moment.
    const auto shown = [this] {
        QStringList r;
        for (int i = 0; i < 4; ++i)
            r << Field(i)->text();
        return r;
    };
    ASSERT_EQ(shown(), expected);
    for (int n = 1; n <= 24; ++n) {
        // The position is counted from what the board has received so far, because that total
        // keeps growing from round to round. Raising n moves the lost answer further into the pass
        // each time.
        board.Faults().lostReplyAt = board.BytesReceived() + n;
        Pass();
        EXPECT_EQ(shown(), expected) << "answer " << n << " of the pass lost";
        // A lost answer can leave the link in error or offline. The fault is removed and both
        // flags are put back, then a clean pass runs, so that the next round starts from the same
        // state as the first.
        board.Faults().lostReplyAt = -1;
        link.CommError = false;
        link.OnlineMode = true;
        Pass();
    }
}

TEST_F(SetupWindowTest, ControlsCarryTheirNamesCaptionsRangesAndAccessKeys) {
    ShowOnline();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Set-Up"));
    EXPECT_EQ(Control<QGroupBox>(QStringLiteral("fraSetup(0)"))->title(),
              QStringLiteral("Cycling Parameters"));
    EXPECT_EQ(Control<QGroupBox>(QStringLiteral("fraSetup(1)"))->title(),
              QStringLiteral("Feedback Enable"));
    // The expected caption includes its "&", which marks the access key; key repeats that letter
    // for the key press, so "M&aximum" goes with Alt+A.
    struct Row {
        const char* caption;
        int low, high;
        Qt::Key key;
    };
    const Row rows[] = {{"Maximum &Cycle Duration (0.1 cans):", 140, 650, Qt::Key_C},
                        {"M&aximum ON Duration (0.1 cans):", 0, 200, Qt::Key_A},
                        {"&Response Time Compensation (msec):", 0, 65, Qt::Key_R},
                        {"Color &Gain % (CG-100% per 2000CPM):", 50, 150, Qt::Key_G}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        auto* label = Control<QLabel>(QStringLiteral("lblDescription(%1)").arg(i));
        EXPECT_EQ(label->text(), QLatin1String(rows[i].caption));
        // The buddy is what makes the label's access key lead anywhere: Qt passes the focus on to
        // the buddy widget.
        EXPECT_EQ(label->buddy(), Field(i));
        auto* spinner = Control<UpDownSpinner>(QStringLiteral("updSetup(%1)").arg(i));
        EXPECT_EQ(spinner->Minimum(), rows[i].low);
        EXPECT_EQ(spinner->Maximum(), rows[i].high);
        // The label's access key puts the focus in its field.
        Key(rows[i].key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), Field(i));
        // Focus that arrives through an access key does start an edit, unlike focus left in a
        // field by the opening of the window.
        EXPECT_TRUE(Fields().Editing(i));
    }
    for (int d = 0; d < 8; ++d)
        EXPECT_EQ(Box(d)->text(), QStringLiteral("&%1").arg(d + 1));
    EXPECT_EQ(Control<QPushButton>(QStringLiteral("cmdEnableFeedbackAll"))->text(),
              QStringLiteral("&Enable All"));
    EXPECT_EQ(Control<QPushButton>(QStringLiteral("cmdDisableFeedbackAll"))->text(),
              QStringLiteral("D&isable All"));
    EXPECT_EQ(Sink()->text(), QStringLiteral("-"));
}

TEST_F(SetupWindowTest, OpensWithNoFieldBeingEdited) {
    ShowOnline();
    // ShowOnline() has already let values arrive, so this checks that filling the fields does not
    // start an edit in one of them.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(Fields().Editing(i)) << i;
    EXPECT_EQ(Field(0)->text(), QStringLiteral("500"));
    EXPECT_EQ(Field(1)->text(), QStringLiteral("200"));
}

// Opening a window inside the main window moves the focus through its controls and can leave
// it in the first field before any value is there; that is no edit of the user's.
TEST_F(SetupWindowTest, FocusLeftInAFieldByTheWindowsOpeningIsNoEdit) {
    // The window is built by hand instead of with ShowOnline(), so that the test can put the focus
    // in field 0 before it lets the event loop run.
    Open();
    window = new frmSetup(shell);
    window->show();
    QApplication::setActiveWindow(window);
    Field(0)->setFocus(Qt::OtherFocusReason);
    // The starting point must be real: at first the stray focus does count as an edit, or the wait
    // that follows would prove nothing.
    ASSERT_TRUE(Fields().Editing(0));
    // Nothing is pressed or clicked here; the window has to end the edit by itself and hand the
    // focus to the sink.
    RunUntil([this] { return !Fields().Editing(0); });
    EXPECT_EQ(QApplication::focusWidget(), Sink());
    // With the edit over, the refresh may fill the field. No message may have come from the field
    // being left without a value.
    Pass();
    EXPECT_EQ(Field(0)->text(), QStringLiteral("500"));
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(SetupWindowTest, EnteringMaximumOnDurationWritesTheControllerTwiceAndStoresTheItem) {
    ShowOnline();
    Key(Qt::Key_A, Qt::AltModifier); // M&aximum ON Duration
    Type(QStringLiteral("180"));
    Key(Qt::Key_Return);
    // Peeked before any settling, so this is the write made while Enter is handled. The second one
    // comes later, through the event loop.
    EXPECT_EQ(board.Peek(kMaxOn), 180);
    EXPECT_EQ(u.gDataSet.Value[kItemMaxOn], 180);
    EXPECT_EQ(QApplication::focusWidget(), Field(2)); // Enter moved on
    EXPECT_FALSE(Fields().Editing(1));
    // Once on the validation request and once when the field has lost the focus; never again,
    // however the refresh and the focus go on.
    RunUntil([this] { return WritesTo(board, kMaxOn) == 2; });
    // Further passes and a Tab out of the next field give a third write every chance to appear
    // before the count is checked again.
    Pass();
    Pass();
    Key(Qt::Key_Tab);
    Settle();
    Pass();
    EXPECT_EQ(WritesTo(board, kMaxOn), 2);
    EXPECT_EQ(Field(1)->text(), QStringLiteral("180"));
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(SetupWindowTest, HalvesGoToTheEvenNeighbourInTheDataSetAndTheController) {
    ShowOnline();
    // The two halves together pin the rounding down. Always rounding up would store 13 for 12.5,
    // and cutting off the fraction would store 13 for 13.5; only rounding to even gives 12 and 14.
    for (const auto& [typed, stored] : {std::pair{"12.5", 12}, std::pair{"13.5", 14}}) {
        SCOPED_TRACE(typed);
        Key(Qt::Key_R, Qt::AltModifier);
        Type(QLatin1String(typed));
        Key(Qt::Key_Return);
        Settle();
        EXPECT_EQ(u.gDataSet.Value[kItemResponseComp], stored);
        EXPECT_EQ(board.Peek(kResponse), stored);
        // The field ends up with the stored whole number, not with the text that was typed.
        EXPECT_EQ(Field(2)->text(), QString::number(stored));
    }
}

TEST_F(SetupWindowTest, RefusedEntryShowsOneMessageAndKeepsTheFocusAndTheEntryValue) {
    ShowOnline();
    Key(Qt::Key_C, Qt::AltModifier);
    // One above the upper limit of 650, so the limit itself is what refuses it.
    Type(QStringLiteral("651"));
    Key(Qt::Key_Return);
    Settle();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().text,
              QStringLiteral("Only a Number Between 140 and 650 can be Entered"));
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Set-up"));
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Information);
    EXPECT_EQ(prompts.Last().buttons, PromptButtons::Ok);
    EXPECT_EQ(QApplication::focusWidget(), Field(0));
    // The field is back at the value it had on entry, and all of it is selected, so that the next
    // key typed replaces it.
    EXPECT_EQ(Field(0)->text(), QStringLiteral("500"));
    EXPECT_EQ(Field(0)->selectedText(), QStringLiteral("500"));
    EXPECT_TRUE(Fields().Editing(0));
    // A refused entry reaches neither the controller nor the data set.
    EXPECT_EQ(WritesTo(board, kMaxCycle), 0);
    EXPECT_EQ(u.gDataSet.Value[kItemMaxCycle], 500);
}

// A click elsewhere moves the focus before anything can refuse it: the refusal takes it back
// at once, and the control that was clicked neither gets the focus nor the click.
TEST_F(SetupWindowTest, RefusalAfterAClickElsewhereTakesTheFocusBackWithOneMessage) {
    ShowOnline();
    Key(Qt::Key_C, Qt::AltModifier);
    // Not a number at all, so this refusal does not depend on the range.
    Type(QStringLiteral("12abc"));
    Click(Field(3));
    Settle();
    EXPECT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), Field(0));
    // Field 3 may have held the focus for a moment, but that must not leave an edit behind: an
    // edited field is skipped by the refresh.
    EXPECT_FALSE(Fields().Editing(3));
    EXPECT_EQ(Field(0)->text(), QStringLiteral("500"));

    // No access key is needed before typing, because the refusal has put the focus back and
    // selected the text. 99 is below the lower limit of 140.
    Type(QStringLiteral("99"));
    Click(Control<QPushButton>(QStringLiteral("cmdEnableFeedbackAll")));
    Settle();
    // Two refusals in all, one message for each. A second message for the same entry would make
    // this three.
    EXPECT_EQ(prompts.Messages().size(), 2u);
    EXPECT_EQ(QApplication::focusWidget(), Field(0));
    EXPECT_EQ(WritesTo(board, kMask), 0); // the button's click never came through
    EXPECT_EQ(u.gDataSet.Value[kItemFeedbackMask], 0);
    EXPECT_EQ(WritesTo(board, kMaxCycle), 0);
}

TEST_F(SetupWindowTest, RefusalWithTheRealMessageBoxComesOnceAndReturnsTheFocus) {
    // Real message boxes run their own event loop and take the activation away from the window,
    // which scripted prompts do not do. A second shell is made so that the window uses these
    // boxes.
    QtPrompts boxes;
    TestShell screen(link, port, u, report, boxes, dialogs);
    Open();
    window = new frmSetup(screen);
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    Pass();
    // Every box that appears is checked and closed with Ok, so a repeated refusal shows up as a
    // higher count instead of leaving the test waiting.
    auto answer = ModalAnswer::Every<QMessageBox>([](QMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Set-up"));
        box->button(QMessageBox::Ok)->click();
    });
    Key(Qt::Key_G, Qt::AltModifier);
    Type(QStringLiteral("151"));
    Click(Field(1));
    // Both conditions are needed: Ok is clicked while the box is still open, and the refusal is
    // over only once the window has finished dealing with it.
    RunUntil([&] { return answer->Count() == 1 && !window->Fields().RefusalPending(); });
    // The closed box may leave no window active, and QApplication::focusWidget() gives null then.
    // Two more passes follow to let a repeated message come up.
    QApplication::setActiveWindow(window);
    Pass();
    Pass();
    EXPECT_EQ(answer->Count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), Field(3));
    EXPECT_FALSE(Fields().Editing(1));
    EXPECT_EQ(Field(3)->text(), QStringLiteral("100"));
}

TEST_F(SetupWindowTest, RefreshNeverOverwritesTheFieldBeingEdited) {
    ShowOnline();
    Key(Qt::Key_A, Qt::AltModifier);
    Type(QStringLiteral("1"));
    // Both values change on the board behind the window. Field 2 taking the 30 proves that the
    // pass did read, so the "1" left in field 1 was kept on purpose.
    board.Poke(kMaxOn, 77);
    board.Poke(kResponse, 30);
    Pass();
    EXPECT_EQ(Field(1)->text(), QStringLiteral("1"));
    EXPECT_EQ(Field(2)->text(), QStringLiteral("30"));
    Key(Qt::Key_Escape);
    Key(Qt::Key_Escape); // editing ends: the refresh shows the controller's value again
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), Sink());
    // A number not used before in this test, so the text can only come from a read made after the
    // edit ended.
    board.Poke(kMaxOn, 66);
    Pass();
    EXPECT_EQ(Field(1)->text(), QStringLiteral("66"));
}

TEST_F(SetupWindowTest, FeedbackMaskReadChecksItsBoxesAndWritesNothing) {
    // 5 is 1 + 4, so bits 0 and 2 are set, and with them the boxes captioned 1 and 3.
    board.Poke(kMask, 5);
    ShowOnline();
    Pass();
    for (int d = 0; d < 8; ++d)
        EXPECT_EQ(Box(d)->isChecked(), d == 0 || d == 2) << d;
    // Checking a box from code must not count as the user's click. If it did, each mask read would
    // be written back to the controller and stored in the data set.
    EXPECT_EQ(ByteWrites(board).size(), 0u);
    EXPECT_EQ(u.gDataSet.Value[kItemFeedbackMask], 0);
}

TEST_F(SetupWindowTest, ClickingBoxEightAloneWrites128) {
    ShowOnline();
    Click(Box(7));
    // Bit 7 is 1 << 7 = 128. The write is made within the click itself, so no settling is needed
    // before looking.
    EXPECT_EQ(board.Peek(kMask), 128);
    EXPECT_EQ(WritesTo(board, kMask), 1);
    EXPECT_EQ(u.gDataSet.Value[kItemFeedbackMask], 128);
    Pass(); // reading the mask back writes nothing more
    EXPECT_EQ(WritesTo(board, kMask), 1);
}

TEST_F(SetupWindowTest, EnableAndDisableAllWriteTheMaskAndTheNextPassShowsIt) {
    ShowOnline();
    Click(Control<QPushButton>(QStringLiteral("cmdEnableFeedbackAll")));
    EXPECT_EQ(board.Peek(kMask), 255);
    EXPECT_EQ(u.gDataSet.Value[kItemFeedbackMask], 255);
    // The button writes the mask; the boxes are checked after the next pass has read it back.
    Pass();
    for (int d = 0; d < 8; ++d)
        EXPECT_TRUE(Box(d)->isChecked()) << d;
    Click(Control<QPushButton>(QStringLiteral("cmdDisableFeedbackAll")));
    EXPECT_EQ(board.Peek(kMask), 0);
    Pass();
    for (int d = 0; d < 8; ++d)
        EXPECT_FALSE(Box(d)->isChecked()) << d;
    // One write for each button. The sixteen box changes made by the passes add none.
    EXPECT_EQ(WritesTo(board, kMask), 2);
}

TEST_F(SetupWindowTest, SpinnerStepStoresAndWritesTheSteppedValueOnce) {
    ShowOnline();
    Key(Qt::Key_A, Qt::AltModifier);
    Click(Control<UpDownSpinner>(QStringLiteral("updSetup(1)"))->DownButton());
    Settle();
    Pass();
    EXPECT_EQ(Field(1)->text(), QStringLiteral("199"));
    EXPECT_EQ(board.Peek(kMaxOn), 199);
    EXPECT_EQ(u.gDataSet.Value[kItemMaxOn], 199);
    // A step is written once, while a typed entry is written twice: once on validation and once
    // when the focus has left.
    EXPECT_EQ(WritesTo(board, kMaxOn), 1);
    EXPECT_EQ(QApplication::focusWidget(), Sink());
    EXPECT_FALSE(Fields().Editing(1));
    // At the top of its range the spinner does nothing.
    Click(Control<UpDownSpinner>(QStringLiteral("updSetup(1)"))->UpButton());
    // The first click went from 199 to 200 and this one finds the spinner at its maximum. The
    // count of 2 below is therefore one step down and one step up.
    Click(Control<UpDownSpinner>(QStringLiteral("updSetup(1)"))->UpButton());
    Settle();
    EXPECT_EQ(board.Peek(kMaxOn), 200);
    EXPECT_EQ(WritesTo(board, kMaxOn), 2);
}

TEST_F(SetupWindowTest, UpAndDownStepAFieldAsItsSpinnerDoesAndTheFocusStaysThere) {
    ShowOnline();
    // Rows are in field order and are indexed by field number, so there must be one for each of
    // frmSetup::kFieldCount fields.
    const struct {
        Qt::Key key; // the field's access key
        int address;
        int start;
    } rows[] = {{Qt::Key_C, kMaxCycle, 500},
                {Qt::Key_A, kMaxOn, 200},
                {Qt::Key_R, kResponse, 25},
                {Qt::Key_G, kGain, 100}};
    for (int i = 0; i < frmSetup::kFieldCount; ++i) {
        SCOPED_TRACE(i);
        Key(rows[i].key, Qt::AltModifier);
        ASSERT_EQ(QApplication::focusWidget(), Field(i));
        Settle();
        // Counted after settling and compared as a difference, so that writes made while the focus
        // moved into the field are left out.
        const int before = WritesTo(board, rows[i].address);
        // Two steps down and one up end one below the start, for example 500, 499, 498, 499. Both
        // directions are covered without running into a limit.
        for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
            Key(key);
            Settle();
        }
        const int v = rows[i].start - 1;
        EXPECT_EQ(Field(i)->text(), QString::number(v));
        // Peek gives one byte, so the cycle value is compared by its low byte: 499 & 0xFF is 243.
        // The other values fit in a byte and are unchanged by the mask.
        EXPECT_EQ(board.Peek(rows[i].address), v & 0xFF);
        // The data set keeps the set-up items one after the other in field order, starting at
        // kFirstSetupItem.
        EXPECT_EQ(u.gDataSet.Value[size_t(kFirstSetupItem + i)], v);
        EXPECT_EQ(WritesTo(board, rows[i].address) - before, 3); // each step once, as its arrow
        // Still in the field and editing it, the stepped value selected to type over.
        EXPECT_EQ(QApplication::focusWidget(), Field(i));
        EXPECT_TRUE(Fields().Editing(i));
        EXPECT_EQ(Field(i)->selectedText(), Field(i)->text());
        Pass();
        EXPECT_EQ(Field(i)->text(), QString::number(v));
    }
    // At the top of its range Up does nothing.
    Key(Qt::Key_A, Qt::AltModifier);
    // The field holds 199 after the loop, so this step reaches 200 and the next one has nowhere to
    // go.
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    Settle();
    EXPECT_EQ(Field(1)->text(), QStringLiteral("200"));
    EXPECT_EQ(board.Peek(kMaxOn), 200);
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(SetupWindowTest, OfflineWithOfflineEditingOffDisablesEverythingAndShowsTheDataSet) {
    // Differs from the 500 on the board, so the text shows which source was used. The mask 3 is
    // bits 0 and 1.
    u.gDataSet.Value[kItemMaxCycle] = 450;
    u.gDataSet.Value[kItemFeedbackMask] = 3;
    Show();
    // A sample of each kind of control, both frames included. The same list is used again once
    // offline editing is on.
    const QStringList controls = {"fraSetup(0)",          "fraSetup(1)",    "txtSetup(0)",
                                  "updSetup(0)",          "txtSetup(3)",    "lblDescription(2)",
                                  "chkFeedback(0)",       "chkFeedback(7)", "cmdEnableFeedbackAll",
                                  "cmdDisableFeedbackAll"};
    for (const QString& name : controls)
        EXPECT_FALSE(Control<QWidget>(name)->isEnabled()) << name.toStdString();
    EXPECT_EQ(Field(0)->text(), QStringLiteral("450"));
    EXPECT_EQ(Field(2)->text(), QStringLiteral("25"));
    EXPECT_TRUE(Box(0)->isChecked() && Box(1)->isChecked() && !Box(2)->isChecked());

    // Offline editing turned on: the controls follow without reopening the window.
    u.gOfflineEditing = true;
    Pass();
    Pass();
    for (const QString& name : controls)
        EXPECT_TRUE(Control<QWidget>(name)->isEnabled()) << name.toStdString();
    // Holds for the whole test: enabling the controls must not make the window talk to the board.
    EXPECT_EQ(board.BytesReceived(), 0);
}

TEST_F(SetupWindowTest, OfflineEditsGoToTheDataSetOnlyAndNothingIsSent) {
    u.gOfflineEditing = true;
    Show();
    Key(Qt::Key_C, Qt::AltModifier);
    Type(QStringLiteral("300"));
    Key(Qt::Key_Return);
    // The spinner is used without entering its field first: 100 becomes 101 in the data set.
    Click(Control<UpDownSpinner>(QStringLiteral("updSetup(3)"))->UpButton());
    Click(Control<QPushButton>(QStringLiteral("cmdEnableFeedbackAll")));
    Settle();
    Pass();
    EXPECT_EQ(u.gDataSet.Value[kItemMaxCycle], 300);
    EXPECT_EQ(u.gDataSet.Value[kItemColourGain], 101);
    EXPECT_EQ(u.gDataSet.Value[kItemFeedbackMask], 255);
    // Offline the boxes follow the mask in the data set, since there is no controller to read it
    // from.
    for (int d = 0; d < 8; ++d)
        EXPECT_TRUE(Box(d)->isChecked()) << d;
    EXPECT_EQ(board.BytesReceived(), 0);
}

TEST_F(SetupWindowTest, GoingOfflineDropsTheEntryInProgress) {
    ShowOnline();
    Key(Qt::Key_A, Qt::AltModifier);
    // 150 is within the range and would have been accepted, so finding 200 afterwards means that
    // the entry was dropped, not refused.
    Type(QStringLiteral("150"));
    link.CloseRSComm();
    Pass();
    Settle();
    EXPECT_FALSE(Fields().Editing(1));
    EXPECT_EQ(Field(1)->text(), QStringLiteral("200")); // the data set's
    EXPECT_EQ(u.gDataSet.Value[kItemMaxOn], 200);
    EXPECT_TRUE(prompts.Messages().empty());
}

} // namespace
} // namespace quarvelta::test
