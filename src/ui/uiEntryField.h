#pragma once
// Numeric entry fields on Qt widgets: text boxes with their up-down spinners (ui/uiUpDown.h)
// bound to the entry-field state machine (data/EntryField.h).
//
// How a window uses them:
//
//   class frmSomething final : public RefreshingWindow, private EntryFieldClient {
//       explicit frmSomething(ShellContext& shell) : RefreshingWindow(shell) {
//           cmdDefault = MakeFocusSink(*this);
//           mFields = new EntryFieldBinding(*this, *this, shell.UserPrompts(), *cmdDefault);
//           // txtSetup(0) with its spinner updSetup(0), range 140..650, side by side in w.row
//           EntryFieldWidgets w = MakeEntryField(*frame, QStringLiteral("Setup"), 0, 140, 650);
//           mFields->Bind(*w.text, *w.spinner, EntryFieldOptions(QStringLiteral("Set-up")));
//           label->setBuddy(w.text); // Alt + the label's access key puts the focus in the field
//       }
//       // The one thing every window must say: what an accepted entry does. The text already
//       // shows `value`; write QString::number(value), never what was typed.
//       void CommitEntry(int i, int32_t value) override;
//       // Optional: BeforeEditing, PrepareRange, LostFocusRuns, OnEnter, OnEscape,
//       // SpinnerMovesFocus, SpinnerChanged (EntryFieldClient); options per field in
//       // EntryFieldOptions (title, checkLow, shownLow, skipUnchanged, ...).
//   };
//
//   - The refresh writes field i only when !mFields->State().Editing(i).
//   - A window that clears the editing flags when it is prepared for a mode calls
//     mFields->AbandonEditing(): the entry in progress is dropped, the focus goes to cmdDefault
//     and nothing is checked or committed on the way.
//   - The range is the spinner's (Spinner(i).SetRange): set it before the check runs, e.g. in
//     PrepareRange. Changing the limits never changes the text and never counts as a spinner
//     change, so a window needs no flag of its own around it.
//   - A spinner step puts the stepped value into the text and calls SpinnerChanged(i) after
//     the common steps; a window whose spinner stores and writes calls
//     State().CommitWithoutCheck(i) there, one that checks calls State().CheckAndCommit(i).
//     Up and Down in a field step its spinner the same way, with the focus left in the field
//     and editing begun again on the stepped value.
//   - Enter and Esc are the fields' own: they never reach a dialog's default or cancel button.
//   - A window opens with no field being edited: the focus that opening the window leaves in
//     a field is moved to cmdDefault on the next turn (the user's first click or key begins).
//   - A window that writes to the controller outside the fields (a check box, a button) calls
//     mFields->HoldRefresh() after the write (see below).
//   - Tests: a refusal after a click elsewhere, the lost-focus run and the end of a hold come
//     on later turns; let the event loop run until !RefusalPending() && !Holding() before
//     counting writes or driving the refresh (tests/windows/frmSetupTest.cpp, Settle).
//
// Qt has no validation request before the focus moves, so the binding makes one. Tab and Enter
// are checked before the focus moves; a refused entry keeps the focus and shows its message at
// once. Any other move (a click elsewhere, an access key, the window's own focus change) is
// checked when the field loses the focus: a refusal takes the focus straight back inside Qt's
// own focus change, so the widget it was going to never gets it (no editing begins there,
// nothing is committed there), the click that caused it is swallowed, and the message follows
// on the next turn of the event loop. Exactly one message per refusal, and no focus ping-pong.
// Every event that may commit holds the window's refresh to the next pass (HoldRefresh); the
// lost-focus run of an accepted entry comes when the hold ends, after which the refresh goes
// on in a later pass of the event loop: a commit's writes and the refresh's reads never pile
// up in one pass, and typing stays as smooth as one request allows. Focus changes with the
// window's activation, menus and the message boxes themselves are not field changes.
#include "data/EntryField.h"
#include "ui/uiUpDown.h"

#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <vector>

class QKeyEvent;

namespace quarvelta {

class Prompts;

// A text box and its spinner, named "txt" + stem + "(index)" and "upd" + stem + "(index)"
// (without "(index)" when index < 0), side by side in row.
struct EntryFieldWidgets {
    QLineEdit* text;
    UpDownSpinner* spinner;
    QWidget* row;
};
EntryFieldWidgets MakeEntryField(QWidget& parent, const QString& stem, int index, int minimum,
                                 int maximum);

// The entry fields of one window, bound to its text boxes and spinners. A child of the window:
// it goes with it, and nothing it has scheduled runs afterwards.
class EntryFieldBinding final : public QObject, private EntryFieldControls {
    Q_OBJECT
public:
    // focusSink is the window's cmdDefault; refusals are told through prompts.
    EntryFieldBinding(QWidget& window, EntryFieldClient& client, Prompts& prompts,
                      QWidget& focusSink);
    ~EntryFieldBinding() override;

    // Adds a field; its index in the state machine is returned (0, 1, ... in binding order).
    int Bind(QLineEdit& text, UpDownSpinner& spinner, EntryFieldOptions options);

    EntryFieldSet& State() { return mState; }
    const EntryFieldSet& State() const { return mState; }
    QLineEdit& TextBox(int i) const { return *mBound[size_t(i)].text; }
    UpDownSpinner& Spinner(int i) const { return *mBound[size_t(i)].spinner; }

    // Ends every edit and moves the focus to cmdDefault without checking or committing.
    void AbandonEditing();
    // A refusal is on its way to its message.
    bool RefusalPending() const { return mRefusing; }

    // Holds the window's refresh until the user's work is done: the end of the hold (the
    // lost-focus run) comes first on the link scheduler's next pass, before any timed request,
    // so a commit's write and a refresh request never share a pass of the event loop. The
    // fields hold it after every event that may commit; a window calls it after a write of
    // its own (a check box, a button).
    void HoldRefresh();
    bool Holding() const { return mHolding; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // EntryFieldControls
    QString Text(int i) const override;
    void SetText(int i, const QString& text) override;
    void SelectAll(int i) override;
    FieldRange Range(int i) const override;
    bool Enabled(int i) const override;
    void FocusField(int i) override;
    void FocusSink() override;
    void SendTab(int i) override;
    void Tell(const QString& text, const QString& title) override;

    int IndexOf(const QObject* textBox) const;
    void WindowShown();
    void FocusIn(int i, Qt::FocusReason reason);
    void FocusOut(int i, Qt::FocusReason reason);
    bool KeyPress(int i, const QKeyEvent& key);
    // Up (steps 1) or Down (-1) in field i: its spinner's step; false when the spinner is off.
    bool StepByKey(int i, int steps);
    void RefuseAfterFocusChange(int i, const Refusal& refusal);
    void RunLostFocus();
    void EndHold();

    struct Bound {
        QPointer<QLineEdit> text;
        QPointer<UpDownSpinner> spinner;
    };
    EntryFieldSet mState;
    Prompts& mPrompts;
    QWidget* mWindow;
    QPointer<QWidget> mSink;
    std::vector<Bound> mBound;
    QObject* mInputHold; // swallows input while a refusal is on its way to its message
    int mFocused = -1;   // the field that has the focus, as far as the fields are concerned
    bool mRefusing = false;
    bool mQuiet = false; // the binding's own focus move: no field event
    bool mShown = false;
    bool mKeyStep = false;  // a step by Up or Down: the focus stays in the field
    int mLostFocusDue = -1; // the field whose lost-focus run comes when the hold ends
    bool mHolding = false;  // the end of the hold is due on the scheduler's next pass
};

} // namespace quarvelta
