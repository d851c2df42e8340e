// The entry field without widgets: the number rules, and the state machine driven through a
// model of a window's focus (fields 0 and 1 in tab order, then cmdDefault).
#include "data/EntryField.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace quarvelta::test {
namespace {

// --- Numbers ---

struct NumberCase {
    const char* name;
    const char* text;
    // Strict reading: apart from blanks around it, the whole text must be a number, otherwise
    // there is no value. "12abc" gives none.
    std::optional<double> number; // NumberValue
    // Lenient reading of the same text: the leading number counts, rounded with halves to even and
    // held within 32 bits. "12abc" gives 12, "1.5e1" gives 15, and text without a leading number
    // gives 0.
    int32_t integer;              // IntegerValue
};

class NumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTest, ReadsTheText) {
    const NumberCase& c = GetParam();
    const QString text = QString::fromLatin1(c.text);
    EXPECT_EQ(NumberValue(text), c.number);
    EXPECT_EQ(IntegerValue(text), c.integer);
}

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
// A text such as "1e999" is expected to give the largest finite double, not infinity, so it still
// counts as a number and can be compared with a range.
constexpr double kHuge = std::numeric_limits<double>::max();

// The rows with a thousands separator, a currency sign, parentheses or a hex prefix keep such
// forms out of the strict reading. The names become part of the test names, for which googletest
// needs them to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Forms, NumberTest,
    ::testing::Values(
        NumberCase{"Plain", "180", 180, 180}, NumberCase{"Blanks", " \t12 ", 12, 12},
        NumberCase{"Plus", "+5", 5, 5}, NumberCase{"Minus", "-5", -5, -5},
        NumberCase{"HalfDown", "12.5", 12.5, 12}, NumberCase{"HalfUp", "13.5", 13.5, 14},
        NumberCase{"NegativeHalf", "-2.5", -2.5, -2}, NumberCase{"Fraction", "650.4", 650.4, 650},
        NumberCase{"LeadingPoint", ".5", 0.5, 0}, NumberCase{"TrailingPoint", "5.", 5, 5},
        NumberCase{"Exponent", "1e3", 1000, 1000}, NumberCase{"Exponent2", "2.5E-1", 0.25, 0},
        NumberCase{"FractionExponent", "1.5e1", 15, 15},
        NumberCase{"IncompleteExponent", "1e", std::nullopt, 1},
        NumberCase{"DigitsThenLetters", "12abc", std::nullopt, 12},
        NumberCase{"Letters", "abc", std::nullopt, 0}, NumberCase{"Empty", "", std::nullopt, 0},
        NumberCase{"PointOnly", ".", std::nullopt, 0}, NumberCase{"SignOnly", "-", std::nullopt, 0},
        NumberCase{"ThousandsSeparator", "1,000", std::nullopt, 1},
        NumberCase{"InnerBlank", "1 2", std::nullopt, 1},
        NumberCase{"Currency", "$5", std::nullopt, 0},
        NumberCase{"Parentheses", "(5)", std::nullopt, 0},
        NumberCase{"HexPrefix", "&H10", std::nullopt, 0},
        NumberCase{"CHex", "0x10", std::nullopt, 0},
        NumberCase{"BeyondInt32", "99999999999", 99999999999.0, kMax},
        NumberCase{"BeyondDouble", "1e999", kHuge, kMax},
        NumberCase{"BeyondDoubleNegative", "-1e999", -kHuge, kMin}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RefusalTextTest, NamesBothLimits) {
    EXPECT_EQ(RefusalText(140, 650),
              QStringLiteral("Only a Number Between 140 and 650 can be Entered"));
}

// --- The state machine ---

enum Focus { kNone = -1, kField0 = 0, kField1 = 1, kSink = 2 };

// What a window does with its fields, configurable per case.
struct ClientSetup {
    // Selects what SpinnerChanged calls back into the set: nothing, a commit of the stepped value
    // as it stands, or the same check that a typed entry gets.
    enum class Spin { Nothing, CommitWithoutCheck, CheckAndCommit };
    Spin spin = Spin::CommitWithoutCheck; // the Set-up window's
    bool spinMovesFocus = true;
    // When empty, BeforeEditing leaves the field's text alone.
    std::optional<QString> reread;      // BeforeEditing puts this into the field
    std::optional<FieldRange> computed; // PrepareRange sets the spinner to this
    bool holdLostFocus = false;         // LostFocusRuns answers false
    EnterMove enter = EnterMove::Tab;

    // This and the following functions return a changed copy, so a case can chain several settings
    // and shared constants stay as they are.
    ClientSetup Spinner(Spin s) const {
        return With([s](ClientSetup& c) { c.spin = s; });
    }
    ClientSetup NoSpinFocus() const {
        return With([](ClientSetup& c) { c.spinMovesFocus = false; });
    }
    ClientSetup Reread(const char* t) const {
        return With([t](ClientSetup& c) { c.reread = QString::fromLatin1(t); });
    }
    ClientSetup Computed(FieldRange r) const {
        return With([r](ClientSetup& c) { c.computed = r; });
    }
    ClientSetup HoldLostFocus() const {
        return With([](ClientSetup& c) { c.holdLostFocus = true; });
    }
    ClientSetup Enter(EnterMove e) const {
        return With([e](ClientSetup& c) { c.enter = e; });
    }

private:
    // Applies f to a copy of this object and returns it; the setters above differ in nothing but
    // the field they write.
    template <class F> ClientSetup With(F f) const {
        ClientSetup c = *this;
        f(c);
        return c;
    }
};

// The controls of two fields and a focus sink, moving the focus the way the Qt binding does:
// leaving a field asks FocusLeft; a refusal takes the focus back and is carried out; an
// accepted move runs the lost-focus step; a field that gets the focus begins editing.
class Model final : public EntryFieldControls, public EntryFieldClient {
public:
    // The set receives this object as both its controls and its client. text and range are
    // declared after set and do not exist yet at this point, so the set may not call back from its
    // constructor.
    explicit Model(ClientSetup setup) : setup(setup), set(*this, *this) {}

    QString Text(int i) const override { return text[size_t(i)]; }
    void SetText(int i, const QString& t) override { text[size_t(i)] = t; }
    void SelectAll(int i) override { selected = i; }
    FieldRange Range(int i) const override { return range[size_t(i)]; }
    // Both fields are enabled throughout, so the cases say nothing about disabled ones.
    bool Enabled(int) const override { return true; }
    // Sets the focus directly, without MoveFocus: the field that had it is not checked, and the
    // one that gets it does not begin editing.
    void FocusField(int i) override { focus = i; }
    // Goes through MoveFocus, so a field that is left this way is checked first.
    void FocusSink() override { MoveFocus(kSink); }
    // The set sees the Tab before the focus moves. If it does not answer Pass, as after a refused
    // entry, the focus stays where it is; otherwise it goes from field 0 to field 1, or from field
    // 1 to the sink.
    void SendTab(int i) override {
        if (set.KeyPressed(i, EntryKey::Tab) == KeyResult::Pass)
            MoveFocus(i == kField0 ? kField1 : kSink);
    }
    // Title and text are joined with a bar so that a case can state both in one string.
    void Tell(const QString& t, const QString& title) override {
        messages.push_back(title + u'|' + t);
    }

    // Recorded as index=value in the order of the calls, which makes a double commit visible as
    // two equal entries.
    void CommitEntry(int i, int32_t value) override {
        commits.push_back(std::to_string(i) + "=" + std::to_string(value));
    }
    // The entry value is taken from the text put here: with "77" to be reread, a click after
    // typing 150 shows 77 and makes 77 the entry value.
    void BeforeEditing(int i) override {
        if (setup.reread)
            text[size_t(i)] = *setup.reread;
    }
    // Runs ahead of the comparison with the limits: 170 fits the range 0 to 200 set by the case,
    // but is refused once 0 to 160 has been computed, and the message names the computed limits.
    void PrepareRange(int i) override {
        if (setup.computed)
            range[size_t(i)] = *setup.computed;
    }
    // An answer of false suppresses the second commit that follows an accepted move: typing 150
    // and Enter then records 0=150 once.
    bool LostFocusRuns(int) override { return !setup.holdLostFocus; }
    EnterMove OnEnter(int) override { return setup.enter; }
    bool SpinnerMovesFocus(int) override { return setup.spinMovesFocus; }
    // In the case SpinnerRunsTheCheck 150 steps to 151, the computed range ends at 150, and the
    // refusal puts back the entry value, which is 0 because editing never began.
    void SpinnerChanged(int i) override {
        if (setup.spin == ClientSetup::Spin::CommitWithoutCheck)
            set.CommitWithoutCheck(i);
        else if (setup.spin == ClientSetup::Spin::CheckAndCommit)
            set.CheckAndCommit(i);
    }

    void MoveFocus(int to) {
        const int from = focus;
        // The focus is already at its destination when the set is asked, as for a control that
        // learns of the loss afterwards.
        focus = to;
        if (from == kField0 || from == kField1) {
            const FocusLeave leave = set.FocusLeft(from);
            if (leave.kind == FocusLeave::Refused) {
                // The focus is put back before the refusal is carried out. The return keeps the
                // destination from beginning to edit, so the refused field stays in editing with
                // its entry value restored and one message shown.
                focus = from;
                set.Refuse(from, leave.refusal);
                return;
            }
            // An accepted leave does not always need this step: SpinnerStepCommitsOnce expects a
            // single commit although the focus moves from field 0 to the sink.
            if (leave.kind == FocusLeave::LostFocusRun)
                set.LostFocus(from);
        }
        // The sink and kNone are no fields, so nothing begins editing there.
        if (to == kField0 || to == kField1)
            set.BeginEditing(to);
    }

    // One step of a script: "click", "type TEXT", "enter", "esc", "tab", "leave" (focus to a
    // control that is no field), "spin+", "spin-".
    void Run(const std::string& step) {
        // The steps act on field 0; field 1 serves as the place where the focus arrives. A step
        // that matches no branch does nothing.
        if (step == "click") {
            // A click into the field that already has the focus begins editing anew. Going through
            // MoveFocus would treat it as leaving the field and check the text: after typing 300,
            // the click must make 300 the entry value without a commit.
            if (focus == kField0)
                set.BeginEditing(kField0);
            else
                MoveFocus(kField0);
        } else if (step.rfind("type ", 0) == 0 || step == "type") {
            // The key is reported before the text changes, and this is what disarms a pending Esc.
            // The typed text replaces the whole content instead of being added to it.
            set.KeyPressed(kField0, EntryKey::Other);
            // "type" alone empties the field. The length test is needed because substr(5) throws
            // on a string of four characters.
            text[0] = QString::fromStdString(step.size() > 5 ? step.substr(5) : "");
        } else if (step == "enter") {
            set.KeyPressed(kField0, EntryKey::Enter);
        } else if (step == "esc") {
            set.KeyPressed(kField0, EntryKey::Escape);
        } else if (step == "tab") {
            SendTab(kField0);
        } else if (step == "leave") {
            MoveFocus(kNone);
        } else if (step == "spin+" || step == "spin-") {
            // Imitates the spinner: the step starts from the leniently read text and stays within
            // the current range. The new text is in place before the set hears of the change, so
            // the set reads the stepped value. std::clamp needs a range whose low does not exceed
            // its high.
            const int32_t v = std::clamp(IntegerValue(text[0]) + (step == "spin+" ? 1 : -1),
                                         range[0].low, range[0].high);
            text[0] = QString::number(v);
            set.SpinnerChanged(kField0);
        }
    }

    ClientSetup setup;
    EntryFieldSet set;
    // Field 1 begins with a value inside its own range, so it brings no refusal of its own into a
    // case.
    std::array<QString, 2> text{QString(), QStringLiteral("5")};
    std::array<FieldRange, 2> range{FieldRange{0, 200}, FieldRange{0, 10}};
    int focus = kNone;
    int selected = -1;
    std::vector<std::string> commits;
    std::vector<QString> messages;
};

// The field options of a case, as the window would give them.
struct Options {
    EntryFieldOptions o{QStringLiteral("Set-up")};

    Options Title(const char* t) const {
        return With([t](EntryFieldOptions& x) { x.title = QString::fromLatin1(t); });
    }
    Options NoLowCheck() const {
        return With([](EntryFieldOptions& x) { x.checkLow = false; });
    }
    // Changes the lower limit named in the message, not the one compared: with the range 1 to 8
    // and a shown low of 0, typing 9 is refused with "Between 0 and 8".
    Options ShownLow(int32_t low) const {
        return With([low](EntryFieldOptions& x) { x.shownLow = low; });
    }
    // An entry equal to the entry value is accepted and the focus moves on, but nothing is
    // committed: 100 typed over 100 leaves the list of commits empty.
    Options SkipUnchanged() const {
        return With([](EntryFieldOptions& x) { x.skipUnchanged = true; });
    }
    // By default the entry value stays at what the field held when editing began, even after a
    // commit. With this option it becomes the committed value, 150 after 100.
    Options FollowsCommit() const {
        return With([](EntryFieldOptions& x) { x.entryValueFollowsCommit = true; });
    }
    // Limits the entry value to 16 bits: a field showing 100000 begins editing with 32767, while
    // its text is left as it is.
    Options Entry16() const {
        return With([](EntryFieldOptions& x) { x.entryValue16 = true; });
    }

private:
    // Works on a copy, so kShiftField can be extended for one case without affecting the others.
    template <class F> Options With(F f) const {
        Options c = *this;
        f(c.o);
        return c;
    }
};

struct MachineCase {
    const char* name;
    const char* text; // field 0 before the script
    FieldRange range; // of field 0
    Options options;
    ClientSetup client;
    std::vector<std::string> script;
    // After the script:
    const char* shown; // field 0's text
    // Still true after a refusal, since the user remains in the field; false once an entry was
    // accepted or the spinner was used.
    bool editing;
    // Belongs to the whole set, not to one field. The first Esc sets it, another key clears it,
    // and a second Esc in a row ends editing.
    bool escapePending;
    // The value that Esc and a refusal put back into the field; 0 if editing never began.
    int32_t entryValue;
    std::vector<std::string> commits;
    std::vector<const char*> messages; // "title|text"
    int focus;
};

// Found by googletest through the parameter's namespace; a failing case is then printed by its
// name instead of as raw bytes.
void PrintTo(const MachineCase& c, std::ostream* os) {
    *os << c.name;
}

class MachineTest : public ::testing::TestWithParam<MachineCase> {};

// Traced for "click", "type 180", "enter" on a field showing 200: the click moves the focus in and
// takes 200 as the entry value, and typing changes the text alone. Enter has the text checked and
// then moves on like Tab. The check and the lost-focus step each commit, giving 0=180 twice, with
// the focus on field 1 and the entry value still 200.
TEST_P(MachineTest, FollowsTheScript) {
    const MachineCase& c = GetParam();
    Model m(c.client);
    // The order of the Add calls gives the fields their indices: the case's options go to field 0,
    // plain ones to field 1.
    m.set.Add(c.options.o);
    m.set.Add(EntryFieldOptions(QStringLiteral("Set-up")));
    m.text[0] = QString::fromLatin1(c.text);
    // Text and range have to be in place before the script runs, because the first click already
    // takes the entry value from the text.
    m.range[0] = c.range;
    for (const std::string& step : c.script)
        m.Run(step);

    EXPECT_EQ(m.text[0], QString::fromLatin1(c.shown));
    EXPECT_EQ(m.set.Editing(0), c.editing);
    EXPECT_EQ(m.set.EscapePending(), c.escapePending);
    EXPECT_EQ(m.set.EntryValue(0), c.entryValue);
    // Whole lists are compared, so an additional commit or message fails a case just as a missing
    // one does.
    EXPECT_EQ(m.commits, c.commits);
    std::vector<QString> messages;
    for (const char* s : c.messages)
        messages.push_back(QString::fromLatin1(s));
    EXPECT_EQ(m.messages, messages);
    EXPECT_EQ(m.focus, c.focus);
}

const char* const kCycleRefusal = "Set-up|Only a Number Between 140 and 650 can be Entered";
// Both limits are allowed values: 140 and 650 are accepted, 139 and 651 refused.
const FieldRange kCycle{140, 650};
const FieldRange kOn{0, 200};

using Spin = ClientSetup::Spin;
// Without the low check an entry below the range passes: -3 in a field from 0 to 8 is committed as
// -3, while 9 is still refused.
const Options kShiftField = Options().NoLowCheck().Title("Spindle #1 Trip Offset:");
const ClientSetup kNoSpinAction = ClientSetup().Spinner(Spin::Nothing);
// Expected for a field whose range begins at 1; the 0 comes from the shown low, and the part
// before the bar from the field's own title.
const char* const kShiftRefusal =
    "Spindle #1 Trip Offset:|Only a Number Between 0 and 8 can be Entered";

// One case a few lines: the script, then what follows from it.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Steps, MachineTest,
    ::testing::Values(
        MachineCase{"BeginEditingTakesTheEntryValue", "500", kCycle, {}, {},
                    {"click"},
                    "500", true, false, 500, {}, {}, kField0},
        // Validation and lost focus: the same value committed twice, the focus on the next field.
        MachineCase{"EnterCommitsAndMovesOn", "200", kOn, {}, {},
                    {"click", "type 180", "enter"},
                    "180", false, false, 200, {"0=180", "0=180"}, {}, kField1},
        MachineCase{"TabCommitsAndMovesOn", "200", kOn, {}, {},
                    {"click", "type 7", "tab"},
                    "7", false, false, 200, {"0=7", "0=7"}, {}, kField1},
        MachineCase{"EscOncePutsTheEntryValueBack", "500", kCycle, {}, {},
                    {"click", "type 12", "esc"},
                    "500", true, true, 500, {}, {}, kField0},
        // The second Esc moves the focus to cmdDefault, which checks the restored text.
        MachineCase{"EscTwiceEndsEditing", "500", kCycle, {}, {},
                    {"click", "type 12", "esc", "esc"},
                    "500", false, false, 500, {"0=500", "0=500"}, {}, kSink},
        MachineCase{"AnotherKeyDisarmsEsc", "500", kCycle, {}, {},
                    {"click", "esc", "type 6", "esc"},
                    "500", true, true, 500, {}, {}, kField0},
        MachineCase{"EmptyIsRefused", "500", kCycle, {}, {},
                    {"click", "type", "enter"},
                    "500", true, false, 500, {}, {kCycleRefusal}, kField0},
        MachineCase{"DigitsThenLettersAreRefused", "500", kCycle, {}, {},
                    {"click", "type 12abc", "tab"},
                    "500", true, false, 500, {}, {kCycleRefusal}, kField0},
        MachineCase{"BelowLowIsRefused", "500", kCycle, {}, {},
                    {"click", "type 139", "enter"},
                    "500", true, false, 500, {}, {kCycleRefusal}, kField0},
        MachineCase{"LowIsAccepted", "500", kCycle, {}, {},
                    {"click", "type 140", "enter"},
                    "140", false, false, 500, {"0=140", "0=140"}, {}, kField1},
        MachineCase{"HighIsAccepted", "500", kCycle, {}, {},
                    {"click", "type 650", "enter"},
                    "650", false, false, 500, {"0=650", "0=650"}, {}, kField1},
        MachineCase{"AboveHighIsRefused", "500", kCycle, {}, {},
                    {"click", "type 651", "enter"},
                    "500", true, false, 500, {}, {kCycleRefusal}, kField0},
        // The data set and the controller get the same integer value; the field shows it.
        MachineCase{"HalfGoesToEvenBelow", "200", kOn, {}, {},
                    {"click", "type 12.5", "enter"},
                    "12", false, false, 200, {"0=12", "0=12"}, {}, kField1},
        MachineCase{"HalfGoesToEvenAbove", "200", kOn, {}, {},
                    {"click", "type 13.5", "enter"},
                    "14", false, false, 200, {"0=14", "0=14"}, {}, kField1},
        MachineCase{"ClickWhileEditingTakesTheTypedValue", "500", kCycle, {}, {},
                    {"click", "type 300", "click"},
                    "300", true, false, 300, {}, {}, kField0},
        // A click elsewhere is checked when the field has lost the focus; refused, the focus
        // comes back with one message.
        MachineCase{"LeavingWithARefusedEntry", "500", kCycle, {}, {},
                    {"click", "type 651", "leave"},
                    "500", true, false, 500, {}, {kCycleRefusal}, kField0},
        MachineCase{"LeavingWithAnAcceptedEntry", "500", kCycle, {}, {},
                    {"click", "type 600", "leave"},
                    "600", false, false, 500, {"0=600", "0=600"}, {}, kNone},
        // The Set-up window's spinner: the stepped value is stored and written once, without
        // a check, and the focus goes to cmdDefault.
        MachineCase{"SpinnerStepCommitsOnce", "180", kOn, {}, {},
                    {"click", "spin+"},
                    "181", false, false, 180, {"0=181"}, {}, kSink},
        MachineCase{"SpinnerOutsideAFieldCommitsOnce", "180", kOn, {}, {},
                    {"spin-"},
                    "179", false, false, 0, {"0=179"}, {}, kSink},
        // --- The Color Control window's differences ---
        MachineCase{"UnchangedValueIsSkipped", "100", kOn, Options().SkipUnchanged(), {},
                    {"click", "type 100", "enter"},
                    "100", false, false, 100, {}, {}, kField1},
        MachineCase{"EntryValueFollowsTheCommit", "100", kOn,
                    Options().SkipUnchanged().FollowsCommit(), {},
                    {"click", "type 150", "enter"},
                    "150", false, false, 150, {"0=150"}, {}, kField1},
        MachineCase{"LostFocusRunHeldBack", "100", kOn, {}, ClientSetup().HoldLostFocus(),
                    {"click", "type 150", "enter"},
                    "150", false, false, 100, {"0=150"}, {}, kField1},
        MachineCase{"EnterToTheFocusSink", "10", FieldRange{0, 99},
                    {}, ClientSetup().Enter(EnterMove::FocusSink),
                    {"click", "type 12", "enter"},
                    "12", false, false, 10, {"0=12", "0=12"}, {}, kSink},
        MachineCase{"ClickReReadsTheField", "100", kOn, {}, ClientSetup().Reread("77"),
                    {"click", "type 150", "click"},
                    "77", true, false, 77, {}, {}, kField0},
        // The range is computed at the start of the check; the message names it.
        MachineCase{"ComputedRangeIsChecked", "100", kOn,
                    Options().Title("Color Control"), ClientSetup().Computed(FieldRange{0, 160}),
                    {"click", "type 170", "enter"},
                    "100", true, false, 100, {},
                    {"Color Control|Only a Number Between 0 and 160 can be Entered"}, kField0},
        MachineCase{"SpinnerRunsTheCheck", "150", FieldRange{0, 160},
                    {}, ClientSetup().Spinner(Spin::CheckAndCommit).Computed(FieldRange{0, 150}),
                    {"spin+"},
                    "0", false, false, 0, {},
                    {"Set-up|Only a Number Between 0 and 150 can be Entered"}, kField0},
        MachineCase{"SpinnerWithoutFocusMove", "100", kOn,
                    {}, ClientSetup().Spinner(Spin::CheckAndCommit).NoSpinFocus(),
                    {"spin+"},
                    "101", false, false, 0, {"0=101"}, {}, kNone},
        // --- The Shift Data field's differences ---
        MachineCase{"NoLowerCheck", "0", FieldRange{0, 8}, kShiftField, kNoSpinAction,
                    {"click", "type -3", "enter"},
                    "-3", false, false, 0, {"0=-3", "0=-3"}, {}, kField1},
        MachineCase{"MessageNamesZero", "0", FieldRange{1, 8},
                    kShiftField.ShownLow(0), kNoSpinAction,
                    {"click", "type 9", "enter"},
                    "0", true, false, 0, {},
                    {kShiftRefusal}, kField0},
        MachineCase{"SixteenBitEntryValue", "100000", FieldRange{0, 8}, Options().Entry16(), {},
                    {"click"},
                    "100000", true, false, 32767, {}, {}, kField0}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
} // namespace quarvelta::test
