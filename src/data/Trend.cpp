/*
 * Offers a catalogue of board values to watch, samples the chosen ones over the link and holds the
 * samples in a bounded ring that can be written as CSV. TrendSampler::Next opens a row in the
 * TrendRecord when a sample is due, then reads one value per call into that row until the last
 * value is done. The record stores times and cells in two parallel tables, and both are reached
 * through the same slot number. The sampler works on the caller's link and record by reference, so
 * both must outlive it.
 */
#include "data/Trend.h"

#include "data/ColorControl.h"
#include "data/DataSet.h"
#include "data/DataSetExport.h"
#include "data/IOStates.h"
#include "link/ExactAddress.h"
#include "link/LinkTrace.h"
#include "link/RSComm.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace quarvelta {
namespace {

// The two lowest int32 values, -2147483648 and -2147483647, serve as marks inside the cell table,
// so a cell needs no separate state field. CellOf and Cell must agree on them.
constexpr int32_t kFailedCell = std::numeric_limits<int32_t>::min();
constexpr int32_t kNotRecordedCell = kFailedCell + 1;

TrendValue Named(const QString& name, const QString& address) {
    return {address, name};
}

TrendSection MachineAndInputs() {
    // The I/O States window's reads, by the names its rows give them.
    const QString io[][2] = {{QStringLiteral("IN0"), QStringLiteral("F80")},
                             {QStringLiteral("IN1"), QStringLiteral("F81")},
                             {QStringLiteral("Analog Input 0"), QStringLiteral("W162")},
                             {QStringLiteral("Analog Input 1"), QStringLiteral("W164")},
                             {QStringLiteral("Analog Output 0"), QStringLiteral("B166")},
                             {QStringLiteral("Analog Output 1"), QStringLiteral("B167")},
                             {QStringLiteral("Resolver POS"), QStringLiteral("W180")},
                             {QStringLiteral("Resolver Period"), QStringLiteral("W184")},
                             {QStringLiteral("Scale Factor"), QStringLiteral("W186")},
                             {QStringLiteral("Offset"), QStringLiteral("W188")}};
    TrendSection s{QStringLiteral("Machine and I/O"),
                   {Named(QStringLiteral("Machine speed"), QString::fromLatin1(kSpeedAddress))}};
    // A row is offered only if its address is also in kIOAddress; one that is missing there is
    // left out without a message.
    for (const auto& v : io)
        if (std::find(kIOAddress.begin(), kIOAddress.end(), v[1]) != kIOAddress.end())
            s.values << Named(v[0], v[1]);
    return s;
}

TrendSection Alarms() {
    const QString byte = QString::fromLatin1(kAlarmAddress);
    TrendSection s{QStringLiteral("Alarms"), {Named(QStringLiteral("Alarm bits"), byte)}};
    for (int d = 0; d < kDuctorCount; ++d)
        s.values << Named(QStringLiteral("Feedback fault, ductor %1").arg(d + 1),
                          QStringLiteral("%1.%2").arg(byte).arg(d));
    return s;
}

TrendSection Ductors() {
    TrendSection s{QStringLiteral("Ductors"), {}};
    for (int d = 0; d < kDuctorCount; ++d) {
        s.values << Named(QStringLiteral("Ductor %1 ON duration").arg(d + 1),
                          color_address::WorkingDuration(d));
        s.values << Named(QStringLiteral("Ductor %1 CYCLE duration").arg(d + 1),
                          color_address::WorkingDuration(kDuctors + d));
    }
    return s;
}

TrendSection ShiftCounts() {
    TrendSection s{QStringLiteral("Shift counts"), {}};
    for (int d = 0; d < kDuctorCount; ++d)
        s.values << Named(QStringLiteral("Ductor %1 shift count").arg(d + 1),
                          DefaultAddress(ShiftItem(d)));
    return s;
}

// Raises a value that would collide with a mark to -2147483646, the lowest number a cell can hold
// as read.
int32_t CellOf(std::optional<int32_t> v) {
    // A read value never reaches the two marks: the board's values lie within +-655359999.
    return v ? std::max(*v, kNotRecordedCell + 1) : kFailedCell;
}

} // namespace

QList<TrendSection> TrendCatalogue() {
    return {MachineAndInputs(), Alarms(), Ductors(), ShiftCounts()};
}

QString PasscodeRefusal(const QString& address) {
    return QStringLiteral("%1 holds the colour-control passcode, which is never shown: it "
                          "cannot be watched")
        .arg(address);
}

// An empty result means the address may be watched. The syntax is checked first, so the passcode
// test sees only text that parses.
QString TrendAddressProblem(const QString& text) {
    const AddressParse p = ParseExactAddress(text);
    if (!p.Ok())
        return AddressErrorText(p.error, text);
    if (TouchesPasscode(text))
        return PasscodeRefusal(text);
    return {};
}

// --- The record ---

TrendRecord::TrendRecord(int maxSamples) : mCapacity(std::max(1, maxSamples)) {}

// Returns the value's column, or -1 for an address already present in any letter case or when the
// record is full. Rows have kMaxValues cells from the start, so a value added later needs no
// change to older rows: its cells there read as not recorded.
int TrendRecord::AddValue(const TrendValue& value) {
    if (IndexOf(value.address) >= 0 || mValues.size() >= kMaxValues)
        return -1;
    mValues << value;
    return int(mValues.size()) - 1;
}

int TrendRecord::IndexOf(const QString& address) const {
    for (qsizetype i = 0; i < mValues.size(); ++i)
        if (mValues[i].address.compare(address, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Maps sample k, counted from the oldest, to its place in the ring. With 4 slots and mHead 1,
// sample 0 is in slot 1 and sample 3, the newest, in slot (1 + 3) % 4 = 0. There must be at least
// one sample, or the remainder would divide by zero.
size_t TrendRecord::Slot(int k) const {
    return (mHead + size_t(k)) % mTimes.size();
}

void TrendRecord::BeginSample(int64_t ms) {
    size_t slot = mTimes.size();
    if (mTimes.size() < size_t(mCapacity)) {
        // Grown by hand, so that the tables never hold room beyond the bound.
        if (mTimes.size() == mTimes.capacity()) {
            // With a bound of 100 samples the room asked for is first 64, then 100 rather than
            // 128.
            const size_t room =
                std::min(std::max<size_t>(64, 2 * mTimes.size()), size_t(mCapacity));
            mTimes.reserve(room);
            mCells.reserve(room * kMaxValues);
        }
        mTimes.push_back(ms);
        mCells.resize(mCells.size() + kMaxValues);
    } else {
        // Once full, the oldest row is overwritten and mHead moves to the next oldest, which makes
        // the reused slot the newest sample.
        slot = mHead;
        mTimes[slot] = ms;
        mHead = (mHead + 1) % mTimes.size();
        ++mDropped;
    }
    // A reused slot still holds the old sample's cells; without this fill they would pass for
    // readings of the new one if the sample were broken off.
    std::fill_n(mCells.begin() + ptrdiff_t(slot * kMaxValues), kMaxValues, kNotRecordedCell);
}

void TrendRecord::SetCell(int i, std::optional<int32_t> value) {
    // Writes go to the newest sample only, so BeginSample must come first; without a sample, or
    // with a column out of range, nothing happens.
    if (mTimes.empty() || i < 0 || i >= kMaxValues)
        return;
    mCells[Slot(SampleCount() - 1) * kMaxValues + size_t(i)] = CellOf(value);
}

int64_t TrendRecord::Time(int k) const {
    return mTimes[Slot(k)];
}

TrendCell TrendRecord::Cell(int k, int i) const {
    // Neither index is checked: k must be below SampleCount() and i below kMaxValues.
    const int32_t c = mCells[Slot(k) * kMaxValues + size_t(i)];
    if (c == kFailedCell)
        return {TrendCell::State::Failed, 0};
    if (c == kNotRecordedCell)
        return {TrendCell::State::NotRecorded, 0};
    return {TrendCell::State::Read, c};
}

// Failed and not recorded both become an empty entry here; a caller that must tell them apart uses
// Cell.
QList<std::optional<int32_t>> TrendRecord::Cells(int k) const {
    QList<std::optional<int32_t>> cells;
    for (int i = 0; i < int(mValues.size()); ++i) {
        const TrendCell c = Cell(k, i);
        cells << (c.state == TrendCell::State::Read ? std::optional<int32_t>(c.value)
                                                    : std::nullopt);
    }
    return cells;
}

// Drops the samples but keeps the list of watched values, so column numbers stay valid.
void TrendRecord::ClearSamples() {
    mTimes.clear();
    mCells.clear();
    mTimes.shrink_to_fit();
    mCells.shrink_to_fit();
    mHead = 0;
    mDropped = 0;
}

int64_t TrendRecord::Bytes() const {
    return int64_t(mTimes.capacity() * sizeof(int64_t) + mCells.capacity() * sizeof(int32_t));
}

QByteArray TrendRecord::Csv() const {
    QString out = TrendCsvHeader(mValues);
    // Cells gives one entry per watched value, so each line has as many columns as the header,
    // also for samples taken before a value was added.
    for (int k = 0; k < SampleCount(); ++k)
        out += TrendCsvLine(Time(k), Cells(k));
    return out.toUtf8();
}

// --- CSV ---

QString TrendTime(int64_t ms) {
    // Local time alone would be written without its offset from UTC. Converting to a fixed offset
    // adds it, such as +02:00, which keeps the hour repeated at a clock change unambiguous.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QString TrendCsvHeader(const QList<TrendValue>& values) {
    QString line = QStringLiteral("time");
    for (const TrendValue& v : values)
        line += u',' + CsvField(v.address);
    return line + QStringLiteral("\r\n");
}

QString TrendCsvLine(int64_t ms, const QList<std::optional<int32_t>>& cells) {
    QString line = TrendTime(ms);
    for (const std::optional<int32_t>& c : cells)
        line += u',' + (c ? QString::number(*c) : QString());
    return line + QStringLiteral("\r\n");
}

// --- The sampler ---

TrendSampler::TrendSampler(RSComm& link, TrendRecord& record, NowMs now)
    : mLink(link), mRecord(record), mNow(std::move(now)) {}

// Zero while a sample is under way, before the first one and when one is overdue, so the caller
// can use the result directly as a timer delay.
int TrendSampler::DueInMs() const {
    if (mNext >= 0 || mNextDue < 0)
        return 0;
    return int(std::clamp<int64_t>(mNextDue - mNow(), 0, std::numeric_limits<int>::max()));
}

// Forgets the position and the cadence: the next call to Next starts a new sample at once, and
// cells not yet read in the current one stay not recorded.
void TrendSampler::Restart() {
    mNext = -1;
    mNextDue = -1;
}

TrendSampler::Step TrendSampler::Next() {
    if (mNext < 0) {
        if (mRecord.Values().isEmpty() || DueInMs() > 0)
            return Step::Waiting;
        // With an interval of 1000 and a sample due at 5000, a start at 5200 sets the next to
        // 6000, while a start at 6100 sets it to 7100, so missed samples are not made up in a
        // burst.
        const int64_t now = mNow();
        mRecord.BeginSample(now);
        // The next sample keeps the cadence, unless this one comes late by a whole interval
        // (the link was slower than the interval, or held by other work).
        mNextDue =
            mNextDue < 0 || now - mNextDue >= mInterval ? now + mInterval : mNextDue + mInterval;
        mNext = 0;
    }
    return ReadOne();
}

TrendSampler::Step TrendSampler::ReadOne() {
    const int i = mNext;
    const QString text = mLink.RSRead(mRecord.Values()[i].address);
    const LinkResult r = mLink.LastResult();
    // mNext is left alone, so the next call tries the same value again within the same sample.
    if (r == LinkResult::Busy)
        return Step::Busy;
    Step step = Step::Read;
    if (r == LinkResult::Ok && !mLink.CommError) {
        mRecord.SetCell(i, int32_t(std::clamp<qlonglong>(text.toLongLong(), INT32_MIN, INT32_MAX)));
    } else if (r == LinkResult::CommFailure || mLink.CommError) {
        mProblem = QStringLiteral("no answer from the target board");
        // The values still to come are marked failed without being asked for, so a silent board
        // costs one failed read per sample instead of one per value. The due time stands, and the
        // next sample tries the link again.
        for (int k = i; k < int(mRecord.Values().size()); ++k)
            mRecord.SetCell(k, std::nullopt);
        mNext = -1;
        return Step::LinkLost;
    } else {
        mProblem = r == LinkResult::EchoMismatch
                       ? QStringLiteral("the board's echo did not match the byte sent")
                       : QStringLiteral("refused");
        // A mismatch or refusal costs this one cell; the sample goes on with the next value.
        mRecord.SetCell(i, std::nullopt);
        step = Step::Failed;
    }
    // With three values mNext runs 0, 1, 2 and then -1, which tells Next that the sample is
    // complete.
    mNext = i + 1 < int(mRecord.Values().size()) ? i + 1 : -1;
    return step;
}

} // namespace quarvelta
