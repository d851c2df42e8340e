#pragma once
// The rules of the Color Control window, free of widgets: the controller's addresses it uses,
// the colour density, the ranges of the duration fields, the label recall (what it writes and
// in which order), and the label number as an index into the data set's label items.
#include "data/DataSet.h"

#include <QLocale>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

namespace quarvelta {

inline constexpr int kDuctors = 8;
// The shortest CYCLE duration beyond its ON duration, in tenths of a can.
inline constexpr int kCycleMargin = 60;
// The duration fields: ON of ductor d is field d, its CYCLE field kDuctors + d.
inline constexpr int kDurationCount = 2 * kDuctors;

// The controller's values the window reads and writes.
namespace color_address {
inline const QString kAccess = QStringLiteral("F119");      // > 0: label number and manual control
inline const QString kLabelInUse = QStringLiteral("W686");  // the label of the working durations
inline const QString kMaxCycle = QStringLiteral("W690");    // Maximum Cycle Duration
inline const QString kMaxOn = QStringLiteral("B692");       // Maximum ON Duration
inline const QString kStation = QStringLiteral("B63");      // bit s-1 selects solenoid station s
inline const QString kOnResponse = QStringLiteral("W520");  // of the selected station, ms
inline const QString kOffResponse = QStringLiteral("W522"); // of the selected station, ms
inline const QString kMode = QStringLiteral("B100");        // bits: auto, manual, ductors auto ON
inline const QString kManualMask = QStringLiteral("B61");   // bit d: ductor d+1 on by hand
// The working duration of field 0..15: B720..B727 (ON), W730, W732, ..., W744 (CYCLE).
QString WorkingDuration(int field);
} // namespace color_address

// What one online pass reads, in order: the sixteen working durations, then the right-hand
// frames' four values.
inline constexpr int kColorAddressCount = kDurationCount + 4;
inline constexpr int kOnResponseItem = kDurationCount, kOffResponseItem = kDurationCount + 1,
                     kModeItem = kDurationCount + 2, kManualMaskItem = kDurationCount + 3;
std::array<QString, kColorAddressCount> ColorAddresses();

// The density of one ductor, (60 / maxOn + 1) * (on / cycle) * 100, as the user's locale writes
// it with one decimal and "%". A CYCLE below 1, or a Maximum ON Duration of 0 (the formula
// divides by it), gives "0.0%".
QString ColorDensity(int32_t on, int32_t cycle, int32_t maxOn, const QLocale& locale = QLocale());

struct DurationRange {
    int32_t low;
    int32_t high;
};
// The range of an ON field given its ductor's CYCLE, and of a CYCLE field given its ON.
DurationRange OnRange(int32_t cycle, int32_t maxOn);
DurationRange CycleRange(int32_t on, int32_t maxCycle);

// What a recall writes for a stored ON value: the value, or "0" above the Maximum ON Duration.
QString RecalledOn(const QString& stored, int32_t maxOn);
// ... and for a stored CYCLE value: "200" when it is closer than 60 to its ON or above the
// Maximum Cycle Duration.
QString RecalledCycle(const QString& stored, int32_t on, int32_t maxCycle);

// A label number as the controller may hold it (W686 of a board holding garbage can be
// anything), held to the labels there are, so that it never indexes outside the label items.
int32_t LabelIndex(int64_t label);
// The data-set item of the label's first value, 16 * label + 14.
int LabelBase(int32_t labelIndex);

// The label recall: copies the stored durations of a newly chosen label into the working
// durations, one request per turn of the event loop so that the window stays responsive. The
// window feeds it events (the outcome of each request, a new label number, the window or the
// link closing) and makes the requests it asks for.
//
//   Idle --Start--> WritingLabel --> Reading(0) --> Writing(0) --> Reading(1) --> ...
//        --> Writing(15) --> Finishing --(a turn of its own)--> Idle
//
// - A failed request ends the recall (Idle): what has not been reached keeps its "-", the
//   next refresh fills it.
// - A new label number while it runs: WritingLabel comes next, then the recall starts again
//   at Reading(0) with that label, after the write of the item whose read is done.
// - The link closed: Idle at once, nothing more goes to the board. The window closed: Idle,
//   but a label number accepted online and not yet written is written first.
// - A recall that ends by a failed request or the link closing, after it has sent something
//   (the number, a working duration) and before its last write, leaves the controller with a
//   label that is only partly its own: CutLabel() says which, until the next Start or
//   ForgetCut.
class LabelRecall {
public:
    enum class State { Idle, WritingLabel, Reading, Writing, Finishing };
    struct Request {
        enum class Kind {
            End,          // no request: the recall is over on this turn
            WriteLabel,   // write value to the label in use
            ReadStored,   // read the label store's entry of field
            WriteWorking, // write value to field's working duration
        };
        Kind kind = Kind::End;
        int field = -1; // 0..15 for ReadStored and WriteWorking
        QString address;
        QString value;
    };
    // The label store's addresses are the data set's (they can be loaded from a file).
    explicit LabelRecall(const DataSet& data) : mData(data) {}

    // A label accepted online; the durations are held to the limits in force.
    void Start(int32_t label, int32_t maxOn, int32_t maxCycle);
    // A label accepted while the recall runs (ignored when it does not).
    void NewLabel(int32_t label);
    void WindowClosed();
    void LinkClosed();
    // The user has finished an entry by hand: the fields' lost-focus commits run again,
    // the recall goes on.
    void ReleaseFields() { mHoldsFields = false; }

    // The next request; End once the recall is over (then Idle).
    Request Next();
    // The outcome of the request Next gave: the value read for ReadStored.
    void Done(bool ok, const QString& read = {});

    // The label a cut recall has left only partly in the controller.
    std::optional<int32_t> CutLabel() const { return mCut; }
    void ForgetCut() { mCut.reset(); }

    State CurrentState() const { return mState; }
    bool Running() const { return mState != State::Idle; }
    int Field() const { return mField; }
    // From Start until the user releases them or the recall ends.
    bool HoldsFields() const { return mHoldsFields && Running(); }

private:
    void Stop();
    void Cut(); // Stop, remembering the label if the controller holds part of it
    void Advance();
    void ApplyNewLabel();

    const DataSet& mData;
    State mState = State::Idle;
    State mResume = State::Idle; // after WritingLabel
    int mField = 0;
    int mBase = 0;
    int32_t mMaxOn = 0;
    int32_t mMaxCycle = 0;
    bool mHoldsFields = false;
    int32_t mLabel = 0; // the label being recalled (the last one accepted)
    bool mSent = false; // a write of this recall has gone to the link
    std::optional<int32_t> mCut;
    QString mLabelDue;               // the number WritingLabel writes
    std::optional<int> mRestartBase; // a new label's first item, from Reading(0)
    QString mRecalled;               // what Writing puts into the working value
    std::array<int32_t, kDuctors> mRecalledOn{};
};

} // namespace quarvelta
