#include "ui/uiEntryField.h"

#include "link/Prompts.h"
#include "ui/LinkScheduler.h"
#include "ui/uiUtility.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace quarvelta {
namespace {

// Keeps input away from every window while a refusal waits for its message: the click that
// moved the focus out of the refused field must not reach the control it was meant for, and
// no shortcut may run under the refused entry.
class InputHold final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            event->accept(); // claimed for the focus widget: no shortcut fires
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        default:
            return false;
        }
    }
};

// Focus changes that are not the user moving between controls of the window.
bool IsWindowFocusChange(Qt::FocusReason reason) {
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
           reason == Qt::MenuBarFocusReason;
}

QString ControlName(const char* kind, const QString& stem, int index) {
    QString name = QLatin1String(kind) + stem;
    if (index >= 0)
        name += QStringLiteral("(%1)").arg(index);
    return name;
}

} // namespace

// --- Field ---

EntryFieldWidgets MakeEntryField(QWidget& parent, const QString& stem, int index, int minimum,
                                 int maximum) {
    auto* row = new QWidget(&parent);
    auto* text = new QLineEdit(row);
    text->setObjectName(ControlName("txt", stem, index));
    auto* spinner = new UpDownSpinner(row);
    spinner->setObjectName(ControlName("upd", stem, index));
    spinner->SetRange(minimum, maximum);
    spinner->SetBuddy(text);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addWidget(text, 1);
    line->addWidget(spinner);
    return {text, spinner, row};
}

// --- Binding ---

EntryFieldBinding::EntryFieldBinding(QWidget& window, EntryFieldClient& client, Prompts& prompts,
                                     QWidget& focusSink)
    : QObject(&window), mState(*this, client), mPrompts(prompts), mWindow(&window),
      mSink(&focusSink), mInputHold(new InputHold(this)) {
    window.installEventFilter(this);
}

EntryFieldBinding::~EntryFieldBinding() {
    qApp->removeEventFilter(mInputHold);
}

int EntryFieldBinding::Bind(QLineEdit& text, UpDownSpinner& spinner, EntryFieldOptions options) {
    const int i = mState.Add(std::move(options));
    mBound.push_back({&text, &spinner});
    spinner.SetBuddy(&text);
    text.installEventFilter(this);
    connect(&spinner, &UpDownSpinner::Changed, this, [this, i] {
        if (mRefusing)
            return;
        mState.SpinnerChanged(i);
        HoldRefresh();
    });
    return i;
}

void EntryFieldBinding::AbandonEditing() {
    mState.EndEditing();
    if (mSink.isNull())
        return;
    mQuiet = true;
    mSink->setFocus(Qt::OtherFocusReason);
    mQuiet = false;
}

int EntryFieldBinding::IndexOf(const QObject* textBox) const {
    for (size_t i = 0; i < mBound.size(); ++i)
        if (mBound[i].text == textBox)
            return int(i);
    return -1;
}

void EntryFieldBinding::WindowShown() {
    // Opening a window (a child window activated inside the main window, a dialog) moves the
    // focus through its controls and leaves it in the first field, before the window has shown
    // any value there. A field the user has not chosen is not being edited: the refresh must
    // fill it, and leaving it must not check the empty text.
    QTimer::singleShot(0, this, [this] {
        if (IndexOf(QApplication::focusWidget()) >= 0 && !mRefusing)
            AbandonEditing();
    });
}

bool EntryFieldBinding::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mWindow) {
        if (event->type() == QEvent::Show && !mShown) {
            mShown = true;
            WindowShown();
        }
        return false;
    }
    const int i = IndexOf(watched);
    if (i < 0)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        FocusIn(i, static_cast<QFocusEvent*>(event)->reason());
        return false;
    case QEvent::FocusOut:
        FocusOut(i, static_cast<QFocusEvent*>(event)->reason());
        return false;
    case QEvent::KeyPress:
        return KeyPress(i, *static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonRelease: {
        // A click (press and release in the field) begins editing again. The press has placed
        // the text box's cursor already and the release leaves the selection alone, so the
        // whole text ends up selected.
        const auto* m = static_cast<QMouseEvent*>(event);
        QLineEdit& t = TextBox(i);
        if (m->button() == Qt::LeftButton && !mRefusing && t.hasFocus() &&
            t.rect().contains(m->position().toPoint()))
            mState.BeginEditing(i);
        return false;
    }
    default:
        return false;
    }
}

void EntryFieldBinding::FocusIn(int i, Qt::FocusReason reason) {
    mFocused = i;
    if (mRefusing || mQuiet || IsWindowFocusChange(reason))
        return;
    mState.BeginEditing(i);
}

void EntryFieldBinding::FocusOut(int i, Qt::FocusReason reason) {
    // A field that a refusal took the focus back from before it had it has nothing to leave.
    if (i != mFocused || IsWindowFocusChange(reason))
        return;
    mFocused = -1;
    if (mRefusing || mQuiet)
        return;
    QLineEdit& t = TextBox(i);
    if (!t.isVisible() || !t.isEnabled()) {
        // The window took the field away (closing, or a mode without editing): the entry is
        // dropped, nothing is committed.
        mState.EndEditing(i);
        return;
    }
    const FocusLeave leave = mState.FocusLeft(i);
    if (leave.kind == FocusLeave::Refused) {
        RefuseAfterFocusChange(i, leave.refusal);
    } else if (leave.kind == FocusLeave::LostFocusRun) {
        if (mLostFocusDue >= 0 && mLostFocusDue != i)
            RunLostFocus(); // the field left before this one has its run first
        mLostFocusDue = i;
    }
    HoldRefresh();
}

void EntryFieldBinding::RunLostFocus() {
    const int i = mLostFocusDue;
    mLostFocusDue = -1;
    if (i >= 0 && mFocused != i) // not when the user has gone back into the field meanwhile
        mState.LostFocus(i);
}

void EntryFieldBinding::HoldRefresh() {
    if (mHolding)
        return;
    LinkScheduler* scheduler = mWindow != nullptr ? LinkScheduler::Find(*mWindow) : nullptr;
    if (scheduler == nullptr) {
        RunLostFocus(); // nothing timed shares the link with this window
        return;
    }
    mHolding = true;
    scheduler->AfterUser(*this, [this] { EndHold(); });
}

void EntryFieldBinding::EndHold() {
    mHolding = false;
    RunLostFocus();
}

void EntryFieldBinding::RefuseAfterFocusChange(int i, const Refusal& refusal) {
    mRefusing = true;
    qApp->installEventFilter(mInputHold);
    // Inside Qt's focus change: taking the focus back now means that the widget the focus was
    // going to is never given it.
    TextBox(i).setFocus(Qt::OtherFocusReason);
    QTimer::singleShot(0, this, [this, i, refusal] {
        qApp->removeEventFilter(mInputHold);
        mState.Refuse(i, refusal);
        mRefusing = false;
    });
}

bool EntryFieldBinding::KeyPress(int i, const QKeyEvent& key) {
    if (mRefusing)
        return false;
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    const bool plain = !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    EntryKey k = EntryKey::Other;
    if (plain && (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter))
        k = EntryKey::Enter;
    else if (mods == Qt::NoModifier && key.key() == Qt::Key_Escape)
        k = EntryKey::Escape;
    else if (plain && (key.key() == Qt::Key_Backtab ||
                       (key.key() == Qt::Key_Tab && (mods & Qt::ShiftModifier))))
        k = EntryKey::Backtab;
    else if (plain && key.key() == Qt::Key_Tab)
        k = EntryKey::Tab;
    else if (mods == Qt::NoModifier && (key.key() == Qt::Key_Up || key.key() == Qt::Key_Down))
        return StepByKey(i, key.key() == Qt::Key_Up ? 1 : -1);
    else if (key.text().isEmpty())
        return false; // a key that types nothing (Shift, an arrow, F3) is no entry
    const bool swallowed = mState.KeyPressed(i, k) == KeyResult::Swallow;
    if (k != EntryKey::Other)
        HoldRefresh(); // the key may have committed
    return swallowed;
}

bool EntryFieldBinding::StepByKey(int i, int steps) {
    UpDownSpinner& spinner = Spinner(i);
    if (!spinner.isEnabled())
        return false;
    // As a click on the arrow, except that the focus stays in the field: the step is a spinner
    // change (the window's check or store and write), and editing goes on with the stepped
    // value, so that the next key steps on from it and the refresh leaves the field alone.
    mKeyStep = true;
    spinner.StepBy(steps);
    mKeyStep = false;
    if (!mRefusing && TextBox(i).hasFocus() && !mState.Editing(i))
        mState.ContinueEditing(i);
    return true;
}

// --- What the state machine asks of the controls ---

QString EntryFieldBinding::Text(int i) const {
    return TextBox(i).text();
}

void EntryFieldBinding::SetText(int i, const QString& text) {
    TextBox(i).setText(text);
}

void EntryFieldBinding::SelectAll(int i) {
    SelectText(TextBox(i));
}

FieldRange EntryFieldBinding::Range(int i) const {
    return {Spinner(i).Minimum(), Spinner(i).Maximum()};
}

bool EntryFieldBinding::Enabled(int i) const {
    return TextBox(i).isEnabled();
}

void EntryFieldBinding::FocusField(int i) {
    TextBox(i).setFocus(Qt::OtherFocusReason);
}

void EntryFieldBinding::FocusSink() {
    if (!mSink.isNull() && !mKeyStep)
        mSink->setFocus(Qt::OtherFocusReason);
}

void EntryFieldBinding::SendTab(int i) {
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(&TextBox(i), &tab);
}

void EntryFieldBinding::Tell(const QString& text, const QString& title) {
    mPrompts.Tell(text, title, PromptIcon::Information);
}

} // namespace quarvelta
