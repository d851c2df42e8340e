#pragma once
// The link's traffic as lines, one per operation, for the link monitor and the trace file:
// what was done, the bytes out and in, how it ended and how long it waited, and for a greeting
// or mode switch that failed the likely causes in words. The colour-control passcode (W1298)
// never reaches a line: its value and bytes are stars from the start, and so is every answer to
// a byte of its sequences, also one that comes so late that it falls into a later line.
#include "link/LinkObserver.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace quarvelta {

class RSComm;

struct LinkTraceLine {
    MonoTime at{}; // when the operation began, on the link's clock
    LinkOperation op = LinkOperation::Exchange;
    QString subject; // address text; the port of a greeting; the mode of a mode switch
    QString value;   // written, or read back; "****" for the passcode
    QByteArray out, in;
    bool masked = false; // the passcode: the bytes are shown as stars (only their count is kept)
    // The first maskedIn bytes of `in` are late answers to the bytes of a passcode line before
    // (kept as 0 and shown as stars, as there).
    qsizetype maskedIn = 0;
    LinkOutcome outcome = LinkOutcome::Ok;
    MonoTime waited{};
    MonoTime inner{}; // of the time waited, what the operations inside it took (a mode switch)
    int timeouts = 0;
    bool asking = false;  // made when the link began to ask the user to retry or cancel
    bool retried = false; // what followed a Retry in that question
    QStringList causes;   // why no answer (or, over a network port, slow), most likely first

    bool Failed() const { return outcome != LinkOutcome::Ok; }
};

// The columns of a line as the monitor shows them and the trace file writes them.
QString OperationText(LinkOperation op);
QString BytesText(const QByteArray& bytes, bool masked); // "02 B2", "** **", or "-"
QString OutBytesText(const LinkTraceLine& line);         // the line's bytes out, as above
QString InBytesText(const LinkTraceLine& line);          // its bytes in, late passcode ones "**"
QString ResultText(const LinkTraceLine& line);           // "ok 1 ms", "no answer 5003 ms ..."
QString TimeText(const LinkTraceLine& line, MonoTime base);
// The line, then one line per cause; time in ms since base.
QString TraceLineText(const LinkTraceLine& line, MonoTime base);
QString CauseText(int index, const QString& cause); // "    likely cause 1: ..."

// Whether an address text touches the passcode word (bytes 1298 and 1299), in any form.
bool TouchesPasscode(const QString& address);

// Builds the lines from what the link tells its observer and hands each, once complete, to
// every sink. Set it as the link's observer only while it has a sink.
class LinkTrace final : public LinkObserver {
public:
    // Over a network port, an operation whose exchanges take this much longer than the serial
    // line needs for them is slow: the device server holds the characters (ser2net's default
    // character delay adds milliseconds to each). Its likely cause is given at most every
    // kSlowHintEvery, so that it shows whenever the monitor is opened without filling it.
    static constexpr MonoTime kSlowExchangeMargin = std::chrono::milliseconds(1);
    static constexpr MonoTime kSlowHintEvery = std::chrono::seconds(10);

    using Sink = std::function<void(const LinkTraceLine&)>;

    explicit LinkTrace(Clock& clock) : mClock(clock) {}
    ~LinkTrace() override;
    LinkTrace(const LinkTrace&) = delete;
    LinkTrace& operator=(const LinkTrace&) = delete;

    // Is the link's observer while it has a sink, and leaves it without one otherwise, so that
    // a link nobody watches costs nothing. The link must outlive the trace.
    void Watch(RSComm& link);
    int AddSink(Sink sink);
    void RemoveSink(int id);
    bool HasSinks() const;
    MonoTime Now() { return mClock.Now(); }
    // Forgets operations in progress (before it is set as an observer again).
    void Reset();
    // Hands on an exchange that is still waiting for its answer.
    void Flush();

    void OperationBegan(LinkOperation op, const QString& subject, const QString& value) override;
    void OperationEnded(const LinkOperationEnd& end) override;
    void BytesSent(const QByteArray& bytes) override;
    void ByteReceived(uint8_t byte) override;
    void ReplyTimedOut() override;
    void AskingUser() override;

private:
    LinkTraceLine& Current();
    void Finish(LinkTraceLine line, const LinkOperationEnd& end);
    // The likely cause of a slow operation over a network port, or nothing.
    std::optional<QString> SlowNetworkCause(const LinkTraceLine& line);
    void Emit(const LinkTraceLine& line);
    void UpdateWatch();
    void EraseRemovedSinks();

    Clock& mClock;
    RSComm* mWatched = nullptr;
    std::vector<std::pair<int, Sink>> mSinks;
    int mNextSink = 1;
    int mEmitting = 0;                // lines being handed out (a sink's removal waits for the end)
    std::vector<LinkTraceLine> mOpen; // innermost last
    std::optional<LinkTraceLine> mLoose;
    // Answers still to come for bytes sent in passcode lines. The board answers every byte in
    // order, so the next ones received are theirs, in whichever line they arrive. One that
    // never came makes a later byte show as stars too, which hides nothing that matters.
    qsizetype mOwedSecret = 0;
    std::optional<MonoTime> mLastSlowHint;
};

} // namespace quarvelta
