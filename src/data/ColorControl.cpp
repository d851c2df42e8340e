/*
 * Does the arithmetic for the ductors' ON and CYCLE durations and drives a label recall as a state
 * machine that performs no reads or writes itself. The caller loops over Next, which names one
 * request from the current state, and Done, which takes its outcome and moves on. Each value read
 * is corrected by RecalledOn or RecalledCycle, kept in mRecalled and then written. NewLabel,
 * WindowClosed and LinkClosed can step in between requests and redirect or end the run, the first
 * two through mResume and mRestartBase.
 */
#include "data/ColorControl.h"

#include "data/DataSet.h"
#include "data/EntryField.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace quarvelta {

QString ColorDensity(int32_t on, int32_t cycle, int32_t maxOn, const QLocale& locale) {
    // With on 50, cycle 200 and maxOn 100 the result is (0.6 + 1) * 0.25 * 100, that is 40.
    double density = 0;
    if (cycle >= 1 && maxOn != 0)
        density = (double(kCycleMargin) / maxOn + 1) * (double(on) / cycle) * 100;
    return locale.toString(density, 'f', 1) + QLatin1Char('%');
}

namespace {
// A limit 60 away from a field's integer value, which may be anywhere in the 32-bit range.
int32_t Offset(int32_t value, int sign) {
    // Adding in 64 bits keeps a value near the limit from overflowing; the clamp then saturates
    // it, so 2147483640 plus 60 gives 2147483647.
    return int32_t(std::clamp<int64_t>(int64_t(value) + sign * kCycleMargin, INT32_MIN, INT32_MAX));
}
} // namespace

DurationRange OnRange(int32_t cycle, int32_t maxOn) {
    // maxOn is the limit while cycle leaves the full margin above it: for maxOn 100, cycle 160
    // gives high 100 and cycle 130 gives 70.
    return {0, int64_t(cycle) >= int64_t(maxOn) + kCycleMargin ? maxOn : Offset(cycle, -1)};
}

DurationRange CycleRange(int32_t on, int32_t maxCycle) {
    return {Offset(on, 1), maxCycle};
}

QString RecalledOn(const QString& stored, int32_t maxOn) {
    return IntegerValue(stored) <= maxOn ? stored : QStringLiteral("0");
}

QString RecalledCycle(const QString& stored, int32_t on, int32_t maxCycle) {
    const int64_t v = IntegerValue(stored);
    return v < int64_t(on) + kCycleMargin || v > maxCycle ? QStringLiteral("200") : stored;
}

int32_t LabelIndex(int64_t label) {
    return int32_t(std::clamp<int64_t>(label, 0, kLabelCount - 1));
}

int LabelBase(int32_t labelIndex) {
    return FirstItemOfLabel(LabelIndex(labelIndex));
}

QString color_address::WorkingDuration(int field) {
    // CYCLE addresses step by two: field 10 has ductor offset 2 and gives W734.
    return field < kDuctors ? QStringLiteral("B%1").arg(720 + field)
                            : QStringLiteral("W%1").arg(730 + 2 * (field - kDuctors));
}

std::array<QString, kColorAddressCount> ColorAddresses() {
    std::array<QString, kColorAddressCount> a;
    for (int i = 0; i < kDurationCount; ++i)
        a[size_t(i)] = color_address::WorkingDuration(i);
    a[kOnResponseItem] = color_address::kOnResponse;
    a[kOffResponseItem] = color_address::kOffResponse;
    a[kModeItem] = color_address::kMode;
    a[kManualMaskItem] = color_address::kManualMask;
    return a;
}

// --- The label recall ---

void LabelRecall::Start(int32_t label, int32_t maxOn, int32_t maxCycle) {
    Stop();
    mCut.reset();
    mSent = false;
    mLabel = label;
    mMaxOn = maxOn;
    mMaxCycle = maxCycle;
    mBase = LabelBase(label);
    mField = 0;
    mLabelDue = QString::number(label);
    mState = State::WritingLabel;
    mResume = State::Reading;
    mHoldsFields = true;
}

void LabelRecall::NewLabel(int32_t label) {
    if (!Running())
        return;
    mLabel = label;
    mLabelDue = QString::number(label);
    mRestartBase = LabelBase(label);
    // A label write still due just takes the new number. mResume must stay as it is, because it
    // may say that an item already read has yet to be written.
    if (mState == State::WritingLabel)
        return;
    // An item whose read is done is written first (its value is already on its way).
    mResume = mState == State::Writing ? State::Writing : State::Reading;
    mState = State::WritingLabel;
}

void LabelRecall::WindowClosed() {
    if (mState != State::WritingLabel) {
        Stop();
        return;
    }
    // The number was accepted online: it still goes out, and nothing after it.
    mResume = State::Finishing;
    mRestartBase.reset();
}

void LabelRecall::LinkClosed() {
    Cut();
}

LabelRecall::Request LabelRecall::Next() {
    switch (mState) {
    case State::WritingLabel:
        return {Request::Kind::WriteLabel, -1, color_address::kLabelInUse, mLabelDue};
    case State::Reading:
        return {Request::Kind::ReadStored, mField, mData.Address[size_t(mBase + mField)], {}};
    case State::Writing:
        return {Request::Kind::WriteWorking, mField, color_address::WorkingDuration(mField),
                mRecalled};
    case State::Finishing:
        // Finishing still counts as running, so Running() turns false only in this call, which
        // returns End.
        Stop();
        break;
    case State::Idle:
        break;
    }
    return {};
}

void LabelRecall::Done(bool ok, const QString& read) {
    // A failed write may still have reached the controller.
    mSent = mSent || mState == State::WritingLabel || mState == State::Writing;
    if (!ok) {
        Cut();
        return;
    }
    switch (mState) {
    case State::WritingLabel:
        mLabelDue.clear();
        mState = mResume;
        // With a write still due the restart has to wait for Advance: resetting mField now would
        // send the old label's value to field 0.
        if (mState == State::Reading)
            ApplyNewLabel();
        break;
    case State::Reading:
        if (mField < kDuctors) {
            mRecalled = RecalledOn(read, mMaxOn);
            // CYCLE field 8 + d is checked against the corrected ON value of ductor offset d, so
            // the ON fields must come first: field 10 uses mRecalledOn[2].
            mRecalledOn[size_t(mField)] = IntegerValue(mRecalled);
        } else {
            mRecalled = RecalledCycle(read, mRecalledOn[size_t(mField - kDuctors)], mMaxCycle);
        }
        mState = State::Writing;
        break;
    case State::Writing:
        Advance();
        break;
    case State::Finishing:
    case State::Idle:
        break;
    }
}

void LabelRecall::Advance() {
    if (mRestartBase) {
        ApplyNewLabel();
        mState = State::Reading;
    } else if (++mField < kDurationCount) {
        mState = State::Reading;
    } else {
        mState = State::Finishing;
    }
}

// A new label starts again from ductor 1's ON duration.
void LabelRecall::ApplyNewLabel() {
    if (!mRestartBase)
        return;
    mBase = *std::exchange(mRestartBase, std::nullopt);
    mField = 0;
}

void LabelRecall::Cut() {
    // This test has to run before Stop, which sets the state to Idle and so makes Running() false.
    if (Running() && mState != State::Finishing && mSent)
        mCut = mLabel;
    Stop();
}

void LabelRecall::Stop() {
    // mCut is left alone here so that CutLabel still answers after the recall has ended.
    mState = State::Idle;
    mLabelDue.clear();
    mRestartBase.reset();
    mHoldsFields = false;
}

} // namespace quarvelta
