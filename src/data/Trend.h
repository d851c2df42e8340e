#pragma once
// Values followed over time, free of widgets: the values offered by name, the check of a typed
// address, the record of samples (bounded for a day), the sampler that reads one value per
// request, and the CSV both the command line's watch and the Trend window write.
//
// A sample is one pass over the values: its time, then each value read or failed. A failed
// read is kept as failed (an empty CSV cell, a gap in the plot), never as 0 or as the value
// before it.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quarvelta {

class RSComm;

// One value followed: the address read and the name it is shown by (the address itself for
// a typed one).
struct TrendValue {
    QString address;
    QString name;
    bool operator==(const TrendValue&) const = default;
};

// The values offered by name, by section: machine speed, the I/O window's inputs, analog and
// resolver values, the alarm bits, each ductor's working ON and CYCLE duration, the shift
// counts.
struct TrendSection {
    QString name;
    QList<TrendValue> values;
};
QList<TrendSection> TrendCatalogue();

// Why an address typed by a person cannot be followed: not exactly one of the manual's forms
// (the link's own message), or the colour-control passcode word, which is never shown.
// Empty when it can.
QString TrendAddressProblem(const QString& text);
QString PasscodeRefusal(const QString& address);

// One cell of the record.
struct TrendCell {
    enum class State { Read, Failed, NotRecorded };
    State state = State::NotRecorded;
    int32_t value = 0; // when Read
};

// The samples, oldest first. At most kMaxSamples are kept (one a second for a day); the
// oldest goes when another comes. Each sample takes 8 bytes for its time and 4 per value slot,
// kMaxValues slots whatever the number followed, so the record never holds more than
// kMaxBytes (6.2 MB) of samples. Every value the board gives (bit, byte, word, double word)
// fits a 32-bit cell.
class TrendRecord {
public:
    static constexpr int kMaxValues = 16;
    static constexpr int kMaxSamples = 24 * 60 * 60;
    static constexpr int64_t kSampleBytes = 8 + 4 * kMaxValues;
    static constexpr int64_t kMaxBytes = kMaxSamples * kSampleBytes;

    explicit TrendRecord(int maxSamples = kMaxSamples);

    // Adds a value to follow; its index, or -1 when it is followed already or kMaxValues are.
    // Earlier samples hold it as not recorded.
    int AddValue(const TrendValue& value);
    const QList<TrendValue>& Values() const { return mValues; }
    int IndexOf(const QString& address) const;

    // A new sample taken at ms (since the epoch): every value not recorded until set.
    void BeginSample(int64_t ms);
    // Sets value i of the newest sample: the number read, or nothing when the read failed.
    void SetCell(int i, std::optional<int32_t> value);

    int SampleCount() const { return int(mTimes.size()); }
    // Sample k, 0 the oldest kept.
    int64_t Time(int k) const;
    TrendCell Cell(int k, int i) const;
    // The sample's cells as the CSV has them: the number, or nothing (failed, not recorded).
    QList<std::optional<int32_t>> Cells(int k) const;
    // Samples dropped as the oldest since the last Clear.
    int64_t Dropped() const { return mDropped; }
    // Drops every sample; the values stay.
    void ClearSamples();
    // Bytes the samples take now (never above kMaxBytes).
    int64_t Bytes() const;

    // The whole record as CSV (TrendCsvHeader, then one TrendCsvLine per sample).
    QByteArray Csv() const;

private:
    size_t Slot(int k) const;

    int mCapacity;
    QList<TrendValue> mValues;
    std::vector<int64_t> mTimes; // a ring once full: mHead is the oldest
    std::vector<int32_t> mCells; // kMaxValues per sample, same ring
    size_t mHead = 0;
    int64_t mDropped = 0;
};

// ISO 8601 with milliseconds and the local offset: "2025-03-14T09:26:53.589+01:00".
QString TrendTime(int64_t ms);
// "time,W112,W170" and "2025-...,600,": a failed cell is empty. Lines end in CRLF.
QString TrendCsvHeader(const QList<TrendValue>& values);
QString TrendCsvLine(int64_t ms, const QList<std::optional<int32_t>>& cells);

// Reads the values of a record one request at a time: a sample begins when it is due (every
// interval from the first, or at once when the one before took longer than the interval),
// then each step reads one value until the sample is complete.
class TrendSampler {
public:
    using NowMs = std::function<int64_t()>; // milliseconds since the epoch
    enum class Step {
        Waiting,  // no sample due yet: nothing was asked
        Busy,     // the link was busy: nothing was asked, the same value comes again
        Read,     // one value read
        Failed,   // one value could not be read (a wrong echo, a refused address)
        LinkLost, // no answer from the board: the rest of the sample is failed, the link is
                  // down
    };

    TrendSampler(RSComm& link, TrendRecord& record, NowMs now);

    // Milliseconds between samples (0: as fast as the link allows).
    void SetInterval(int ms) { mInterval = ms; }
    int Interval() const { return mInterval; }
    // Milliseconds until the next step has something to do (0: now).
    int DueInMs() const;
    // One step: at most one request.
    Step Next();
    // Whether the newest sample is complete (every value read or failed).
    bool SampleComplete() const { return mNext < 0; }
    // Why the last Failed or LinkLost read failed.
    const QString& LastProblem() const { return mProblem; }
    // Starts afresh: the next step begins a sample at once.
    void Restart();

private:
    Step ReadOne();

    RSComm& mLink;
    TrendRecord& mRecord;
    NowMs mNow;
    int mInterval = 1000;
    int mNext = -1;        // the value the next read is for; -1: no sample in progress
    int64_t mNextDue = -1; // when the next sample begins; -1: at once
    QString mProblem;
};

} // namespace quarvelta
