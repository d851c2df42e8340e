/*
 * Reads typed text as decimal numbers and runs the state of a window's numeric fields from the
 * start of an edit to its commit or refusal. Field events come in by index and go out as calls on
 * the controls and the client. Leaving a field goes through Validate, which joins Check and
 * Accept, and the caller hands a refusal back to Refuse. mEscapePending, mValidated and mSpinning
 * are shared by all the fields, so an event in one field can clear what another has set. A field
 * must be added before any event names its index.
 */
#include "data/EntryField.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace quarvelta {
namespace {

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// ASCII digits only, so that an accepted number survives the Latin-1 conversion in ParseNumber
// unchanged.
bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

qsizetype SkipDigits(QStringView s, qsizetype p) {
    while (p < s.size() && IsDigit(s[p]))
        ++p;
    return p;
}

// Length of the number the text starts with (0 when it does not start with one). An exponent
// belongs to the number only when it has digits: "1e" is the number 1 followed by a letter.
qsizetype NumberLength(QStringView s) {
    qsizetype p = 0;
    if (p < s.size() && (s[p] == u'+' || s[p] == u'-'))
        ++p;
    const qsizetype intStart = p;
    p = SkipDigits(s, p);
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
    // "+" give 0.
    qsizetype digits = p - intStart;
    if (p < s.size() && s[p] == u'.') {
        const qsizetype fracStart = p + 1;
        p = SkipDigits(s, fracStart);
        digits += p - fracStart;
    }
    if (digits == 0)
        return 0;
    if (p < s.size() && (s[p] == u'e' || s[p] == u'E')) {
        qsizetype q = p + 1;
        if (q < s.size() && (s[q] == u'+' || s[q] == u'-'))
            ++q;
        const qsizetype expEnd = SkipDigits(s, q);
        if (expEnd > q)
            p = expEnd;
    }
    return p;
}

// The value of a number in the form NumberLength accepts, read in the C locale whatever the
// user's (the decimal point is "."). Beyond double's range it is the largest double of its sign.
double ParseNumber(QStringView number) {
    std::istringstream in(number.toLatin1().toStdString());
    in.imbue(std::locale::classic());
    double v = 0;
    in >> v;
    return v;
}

QStringView TrimBlanks(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// The limits are tested before the cast because converting a double outside Int's range is
// undefined. The negated test also sends a NaN to the minimum.
template <class Int> Int RoundToInt(double v) {
    constexpr double lo = double(std::numeric_limits<Int>::min());
    constexpr double hi = double(std::numeric_limits<Int>::max());
    const double r = std::nearbyint(v); // the default rounding: halves to the even neighbour
    if (!(r >= lo))
        return std::numeric_limits<Int>::min();
    if (r > hi)
        return std::numeric_limits<Int>::max();
    return Int(r);
}

} // namespace

// The number must fill the trimmed text: " 12 " gives 12, but "12a" has number length 2 of 3 and
// gives nothing, as does a blank text.
std::optional<double> NumberValue(QStringView text) {
    const QStringView t = TrimBlanks(text);
    if (t.isEmpty() || NumberLength(t) != t.size())
        return std::nullopt;
    return ParseNumber(t);
}

int32_t IntegerValue(QStringView text) {
    qsizetype b = 0;
    while (b < text.size() && IsBlank(text[b]))
        ++b;
    const QStringView rest = text.mid(b);
    const qsizetype n = NumberLength(rest);
    return n == 0 ? 0 : RoundToInt<int32_t>(ParseNumber(rest.first(n)));
}

QString RefusalText(int64_t low, int64_t high) {
    return QStringLiteral("Only a Number Between %1 and %2 can be Entered").arg(low).arg(high);
}

// --- The state machine ---

EntryFieldSet::EntryFieldSet(EntryFieldControls& controls, EntryFieldClient& client)
    : mControls(controls), mClient(client) {}

int EntryFieldSet::Add(EntryFieldOptions options) {
    mFields.push_back(Field{std::move(options)});
    return Count() - 1;
}

void EntryFieldSet::EndEditing() {
    for (Field& f : mFields)
        f.editing = false;
    mValidated = -1;
}

void EntryFieldSet::EndEditing(int i) {
    mFields[size_t(i)].editing = false;
    mEscapePending = false;
    if (mValidated == i)
        mValidated = -1;
}

// With entryValue16 set, a text of "40000" gives 32767, and that is what Esc then puts back.
int32_t EntryFieldSet::EntryValueOf(int i, const QString& text) const {
    const int32_t v = IntegerValue(text);
    if (!Options(i).entryValue16)
        return v;
    // A 16-bit entry value cannot hold every text; it is held to its range instead of failing.
    return std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(),
                               std::numeric_limits<int16_t>::max());
}

// The client goes first because ContinueEditing takes the entry value from the text it finds.
void EntryFieldSet::BeginEditing(int i) {
    mClient.BeforeEditing(i);
    ContinueEditing(i);
}

void EntryFieldSet::ContinueEditing(int i) {
    Field& f = mFields[size_t(i)];
    f.editing = true;
    mEscapePending = false;
    mValidated = -1;
    f.entryValue = EntryValueOf(i, mControls.Text(i));
    mControls.SelectAll(i);
}

KeyResult EntryFieldSet::KeyPressed(int i, EntryKey key) {
    Field& f = mFields[size_t(i)];
    switch (key) {
    case EntryKey::Enter:
        mEscapePending = false;
        // Neither route commits here: the entry is checked as the focus leaves, or by the Tab
        // press that SendTab makes.
        if (mClient.OnEnter(i) == EnterMove::FocusSink)
            mControls.FocusSink();
        else
            mControls.SendTab(i);
        return KeyResult::Swallow;
    case EntryKey::Escape:
        mControls.SetText(i, QString::number(f.entryValue));
        mValidated = -1;
        mClient.OnEscape(i);
        // The first Esc restores the text and stays in the field; a second one with no other key
        // between them leaves it. The flags are cleared before FocusSink because that call can
        // bring FocusLeft in.
        if (mEscapePending) {
            mEscapePending = false;
            f.editing = false;
            mControls.FocusSink();
        } else {
            mEscapePending = true;
            mControls.SelectAll(i);
        }
        return KeyResult::Swallow;
    case EntryKey::Tab:
    case EntryKey::Backtab:
        // The validation request before the focus moves on.
        if (std::optional<Refusal> r = Validate(i)) {
            Refuse(i, *r);
            return KeyResult::Swallow;
        }
        // Tells FocusLeft that this move has been checked, so it does not validate a second time.
        // Typing another character withdraws it.
        mValidated = i;
        return KeyResult::Pass;
    case EntryKey::Other:
        break;
    }
    mEscapePending = false;
    mValidated = -1;
    return KeyResult::Pass;
}

// The acceptance left by a Tab press serves for one move only; any other move is validated here,
// which may commit the entry.
FocusLeave EntryFieldSet::FocusLeft(int i) {
    if (mSpinning == i)
        return {}; // the spinner's own action commits the stepped value
    if (mValidated == i) {
        mValidated = -1;
        return {FocusLeave::LostFocusRun, {}};
    }
    if (std::optional<Refusal> r = Validate(i))
        return {FocusLeave::Refused, *r};
    return {FocusLeave::LostFocusRun, {}};
}

// A refused entry is dropped silently here: the text stays as typed and the editing flag is not
// cleared.
void EntryFieldSet::LostFocus(int i) {
    if (!mClient.LostFocusRuns(i))
        return;
    Refusal unreported;
    if (const std::optional<double> v = Check(i, unreported))
        Accept(i, *v);
}

std::optional<double> EntryFieldSet::Check(int i, Refusal& refusal) {
    mClient.PrepareRange(i);
    const FieldRange r = mControls.Range(i);
    const std::optional<double> v = NumberValue(mControls.Text(i));
    const EntryFieldOptions& o = Options(i);
    // The number is compared before rounding, so with an upper limit of 100 an entry of 100.4 is
    // refused although it would round to 100.
    if (v && (!o.checkLow || *v >= r.low) && *v <= r.high)
        return v;
    refusal = {RefusalText(o.shownLow.value_or(r.low), r.high), o.title};
    return std::nullopt;
}

std::optional<Refusal> EntryFieldSet::Validate(int i) {
    Refusal refusal;
    if (const std::optional<double> v = Check(i, refusal)) {
        Accept(i, *v);
        return std::nullopt;
    }
    return refusal;
}

void EntryFieldSet::Accept(int i, double number) {
    Field& f = mFields[size_t(i)];
    const int32_t value = RoundToInt<int32_t>(number);
    // The unrounded number is compared: with an entry value of 12, "12.5" counts as changed, so
    // the field is rewritten as 12 and committed.
    if (!(f.options.skipUnchanged && number == double(f.entryValue))) {
        // The field shows what the window stores and writes.
        mControls.SetText(i, QString::number(value));
        mClient.CommitEntry(i, value);
    }
    if (f.options.entryValueFollowsCommit)
        f.entryValue = value;
    f.editing = false;
}

// The entry value goes back into the field before the focus does, since focus arriving begins
// editing anew and takes its entry value from the text. A disabled field is not given the focus.
void EntryFieldSet::Refuse(int i, const Refusal& refusal) {
    mControls.Tell(refusal.text, refusal.title);
    mControls.SetText(i, QString::number(mFields[size_t(i)].entryValue));
    if (mControls.Enabled(i))
        mControls.FocusField(i);
    mControls.SelectAll(i);
}

void EntryFieldSet::SpinnerChanged(int i) {
    mFields[size_t(i)].editing = false;
    mEscapePending = false;
    mValidated = -1;
    if (mClient.SpinnerMovesFocus(i)) {
        // Set only around FocusSink, so that the FocusLeft it causes returns Nothing instead of
        // checking and committing the field ahead of the client's own action.
        mSpinning = i;
        mControls.FocusSink();
        mSpinning = -1;
    }
    mClient.SpinnerChanged(i);
}

// Leaves mValidated alone, so a later focus move checks the field again.
bool EntryFieldSet::CheckAndCommit(int i) {
    if (std::optional<Refusal> r = Validate(i)) {
        Refuse(i, *r);
        return false;
    }
    return true;
}

// Text that does not start with a number commits 0. The entry value and the editing flag stay as
// they were, so Esc still goes back to the earlier value.
void EntryFieldSet::CommitWithoutCheck(int i) {
    const int32_t value = IntegerValue(mControls.Text(i));
    mControls.SetText(i, QString::number(value));
    mClient.CommitEntry(i, value);
}

} // namespace quarvelta
