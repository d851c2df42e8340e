#pragma once
// The numeric entry field that every editing window uses (Set-up, Shift Data, Color Control,
// Target Board Interface): a text box with an up-down spinner, an editing flag that keeps the
// refresh off a field being typed in, an entry value to undo to, a two-stage Esc, Enter that
// moves on, and a check-and-commit step against the spinner's limits when the field is left.
//
// This file is the widget-free half: the number rules and the state machine EntryFieldSet. A
// window does not drive the machine itself; it binds its text boxes with EntryFieldBinding
// (windows/uiEntryField.h, where the usage is described), which turns focus, key, mouse and
// spinner events into the machine's events and carries out what the machine asks of the
// controls.
//
// What differs between windows is given, never copied:
//   - per field, EntryFieldOptions: the title of the refusal message, no lower check, the lower
//     limit the message names, an unchanged value that is not committed again, the entry value
//     that follows an accepted entry, a 16-bit entry value;
//   - per window, EntryFieldClient: the commit itself, a re-read before editing, ranges set just
//     before the check, a lost-focus run held back, where Enter moves the focus, Esc's extras,
//     whether a spinner change moves the focus and what the window does with it.
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace quarvelta {

// --- Numbers as the fields read them ---

// The value of a text that reads as a number as a whole, leading and trailing blanks ignored:
// an optional sign, digits with an optional decimal point and fraction (".5" and "5." too), and
// an optional exponent ("1e3", "2.5E-1"). Nothing else is accepted: no thousands separators,
// currency signs, parentheses or hexadecimal forms, and "." is the only decimal point, because
// IntegerValue would read such a text as another number than the one the user meant ("1,000"
// as 1), and what is checked must be what is stored.
std::optional<double> NumberValue(QStringView text);

// The integer value of a text: its leading decimal number in the form above (leading blanks
// skipped; 0 when the text does not start with one), rounded to the nearest integer with halves
// to the even neighbour (12.5 gives 12, 13.5 gives 14), held to the 32-bit range.
int32_t IntegerValue(QStringView text);

// "Only a Number Between " + low + " and " + high + " can be Entered".
QString RefusalText(int64_t low, int64_t high);

// A field's valid range: its spinner's minimum and maximum.
struct FieldRange {
    int32_t low = 0;
    int32_t high = 0;
};

// What differs between fields of different windows.
struct EntryFieldOptions {
    explicit EntryFieldOptions(QString refusalTitle = {}) : title(std::move(refusalTitle)) {}

    QString title;                   // title of the refusal message ("Set-up")
    bool checkLow = true;            // false: only the upper limit is checked
    std::optional<int32_t> shownLow; // the lower limit the message names, when not the range's
    bool skipUnchanged = false;      // an accepted value equal to the entry value is not committed
    bool entryValueFollowsCommit = false; // an accepted entry becomes the new entry value
    bool entryValue16 = false;            // the entry value is held to 16 bits
};

// A refused entry, to be carried out by EntryFieldSet::Refuse.
struct Refusal {
    QString text;
    QString title;
};

// What the machine asks of a window's controls (the widgets in the GUI; a fake in tests).
class EntryFieldControls {
public:
    virtual ~EntryFieldControls() = default;
    virtual QString Text(int i) const = 0;
    virtual void SetText(int i, const QString& text) = 0;
    virtual void SelectAll(int i) = 0;
    // The limits of field i's spinner as they are now.
    virtual FieldRange Range(int i) const = 0;
    virtual bool Enabled(int i) const = 0;
    virtual void FocusField(int i) = 0;
    // The focus to cmdDefault: the field that had it is checked on the way (FocusLeft).
    virtual void FocusSink() = 0;
    // A Tab key press in field i: the validation request, then the focus moves on.
    virtual void SendTab(int i) = 0;
    // The refusal message: information icon, OK.
    virtual void Tell(const QString& text, const QString& title) = 0;
};

// Where Enter moves the focus.
enum class EnterMove { Tab, FocusSink };

// The window's own part. Everything but CommitEntry has the Set-up window's behaviour as its
// default.
class EntryFieldClient {
public:
    virtual ~EntryFieldClient() = default;
    // An accepted entry of field i; the field's text is value in decimal, which is what the
    // window stores and writes (an entry of 12.5 commits 12 everywhere).
    virtual void CommitEntry(int i, int32_t value) = 0;
    // Before the begin-editing steps (a window that re-reads the field does it here).
    virtual void BeforeEditing(int /*i*/) {}
    // At the start of every check, before the limits are read from the spinner (a window whose
    // ranges depend on other fields sets the spinner's limits here).
    virtual void PrepareRange(int /*i*/) {}
    // Whether the lost-focus run happens (a window can hold it back while it rewrites fields).
    virtual bool LostFocusRuns(int /*i*/) { return true; }
    // Enter in field i (after the common steps): where the focus goes.
    virtual EnterMove OnEnter(int /*i*/) { return EnterMove::Tab; }
    // Esc in field i, after the text has been put back and before the focus moves.
    virtual void OnEscape(int /*i*/) {}
    // A spinner change: whether the focus moves to cmdDefault, then the window's own action
    // (store and write the stepped value, run the check, or nothing).
    virtual bool SpinnerMovesFocus(int /*i*/) { return true; }
    virtual void SpinnerChanged(int /*i*/) {}
};

// Keys that the fields handle; Other is any key that types a character.
enum class EntryKey { Enter, Escape, Tab, Backtab, Other };
enum class KeyResult { Pass, Swallow };

// What has to follow when the focus has left a field.
struct FocusLeave {
    enum Kind { Nothing, LostFocusRun, Refused } kind = Nothing;
    Refusal refusal; // for Refused: the validation request refused the move
};

// The entry-field state of one window (mEditing(i), mEscapePending, mEntryValue(i)) and its
// events, free of widgets.
class EntryFieldSet {
public:
    EntryFieldSet(EntryFieldControls& controls, EntryFieldClient& client);

    // Adds a field; its index (0, 1, ...) is returned.
    int Add(EntryFieldOptions options);
    int Count() const { return int(mFields.size()); }
    const EntryFieldOptions& Options(int i) const { return mFields[size_t(i)].options; }

    // --- State ---
    bool Editing(int i) const { return mFields[size_t(i)].editing; }
    bool EscapePending() const { return mEscapePending; }
    int32_t EntryValue(int i) const { return mFields[size_t(i)].entryValue; }
    // Every field idle (the window is unloaded or prepared for a mode), or field i alone (the
    // window has taken it away: disabled or hidden while it had the focus).
    void EndEditing();
    void EndEditing(int i);
    // mEscapePending := false (a window's own command between two Esc presses).
    void DisarmEscape() { mEscapePending = false; }

    // --- Events ---
    // A click on field i, or the focus arriving in it.
    void BeginEditing(int i);
    // Editing begins again on the text as it stands, without the window's re-read: the text is
    // what a step by key has just committed, and the user stays in the field.
    void ContinueEditing(int i);
    KeyResult KeyPressed(int i, EntryKey key);
    // The focus has moved from field i to elsewhere. A move the validation request has not
    // seen yet (a click elsewhere, an access key, the window's own focus change) is checked
    // now; a refusal is returned for the caller to carry out with Refuse once the focus is back.
    FocusLeave FocusLeft(int i);
    // The lost-focus run: the check-and-commit step again, with nowhere to report a refusal.
    void LostFocus(int i);
    void Refuse(int i, const Refusal& refusal);
    // Spinner i has changed the text of field i.
    void SpinnerChanged(int i);

    // --- For the windows ---
    // The full check-and-commit step now; a refusal is carried out at once. True if accepted.
    bool CheckAndCommit(int i);
    // Commits the field's integer value without any range check (a spinner step).
    void CommitWithoutCheck(int i);

private:
    struct Field {
        EntryFieldOptions options;
        bool editing = false;
        int32_t entryValue = 0;
    };
    // The check against the spinner's limits: the accepted number, or nothing and why.
    std::optional<double> Check(int i, Refusal& refusal);
    // The validation request: the check, and the commit when it accepts.
    std::optional<Refusal> Validate(int i);
    void Accept(int i, double number);
    int32_t EntryValueOf(int i, const QString& text) const;

    EntryFieldControls& mControls;
    EntryFieldClient& mClient;
    std::vector<Field> mFields;
    bool mEscapePending = false;
    int mValidated = -1; // the field whose coming focus move the validation request accepted
    int mSpinning = -1;  // the field whose spinner moves the focus away
};

} // namespace quarvelta
