/*
 * Turns what the link reports to its observer into trace lines, formats them as text and hands
 * them to the sinks. Running operations form a stack in mOpen, the innermost last; bytes outside
 * them gather in one loose line, mLoose, which Flush sends out. Bytes and time-outs go to the line
 * that Current picks; OperationEnded pops its line and passes it to Finish, which settles outcome,
 * time and causes before Emit. The trace observes the link only while it has a sink. Bytes and
 * values of reads and writes that touch the passcode are replaced before they are stored.
 */
#include "link/LinkTrace.h"

#include "link/Address.h"
#include "link/Protocol.h"
#include "link/RSComm.h"

#include <algorithm>

namespace quarvelta {
namespace {

constexpr int64_t kPasscodeByte = 1298; // W1298, the colour-control passcode: 1298 and 1299
const QString kStars = QStringLiteral("****");

qint64 Ms(MonoTime t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t).count();
}

// False for no bytes at all, so that silence and a wrong answer lead to different causes.
bool AnyWrongAnswer(const QByteArray& in) {
    return std::any_of(in.begin(), in.end(),
                       [](char b) { return uint8_t(b) != protocol::kAcknowledge; });
}

const QString kSpeedHint = QStringLiteral("the board may be set to the other speed (9600 or 19200 "
                                          "bit/s); Find Board in Edit > Comm Port, or "
                                          "quarvelta-cli detect, tries both");

QStringList PortCauses(const PortError& error) {
    switch (error.number) {
    case kPortErrorNoDevice:
        return {QStringLiteral("the port is absent: %1").arg(error.description)};
    case kPortErrorBusy:
        return {QStringLiteral("the port is busy: %1").arg(error.description)};
    default:
        return {QStringLiteral("the port cannot be used: %1").arg(error.description)};
    }
}

// Why a greeting or mode switch got nowhere, most likely first.
QStringList LikelyCauses(const LinkTraceLine& line, const PortError& error) {
    // Needs outcome, in and waited already settled, which is why Finish calls it last. The port
    // comes first, since without an open port the bytes say nothing.
    if (line.outcome == LinkOutcome::PortNotOpened)
        return PortCauses(error);
    if (AnyWrongAnswer(line.in))
        return {QStringLiteral("bytes come back, but not the acknowledge 55: the speed; ") +
                    kSpeedHint,
                QStringLiteral("another device than the board is on this port (a modem, another "
                               "controller): check the port number")};
    // Only acknowledges can be left in the line here. One that holds some means that the board
    // answered and then fell silent, for instance after attention but before the mode byte was
    // answered.
    const QString silence =
        line.in.isEmpty() ? QStringLiteral("no byte at all came back in %1 ms").arg(Ms(line.waited))
                          : QStringLiteral("the board stopped answering");
    return {silence + QStringLiteral(": the cable; is it plugged into this port of the computer "
                                     "and into the board's PROG PORT, not another socket?"),
            QStringLiteral("the board's power: is it switched on?"),
            QStringLiteral("the speed: ") + kSpeedHint};
}

// The formatting runs once per operation while a trace file is written: it is kept to plain
// appends into one string.
// The first `masked` bytes are shown as stars.
void AppendBytes(QString& t, const QByteArray& bytes, qsizetype masked) {
    if (bytes.isEmpty()) {
        t += u'-';
        return;
    }
    static const char kHex[] = "0123456789ABCDEF";
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            t += u' ';
        const uint8_t b = uint8_t(bytes[i]);
        // Each byte gives two characters, high half first: 0x3A becomes "3A", a masked one "**".
        // The number of bytes stays visible either way.
        t += i < masked ? u'*' : QChar::fromLatin1(kHex[b >> 4]);
        t += i < masked ? u'*' : QChar::fromLatin1(kHex[b & 15]);
    }
}

qsizetype MaskedOut(const LinkTraceLine& line) {
    return line.masked ? line.out.size() : 0;
}

qsizetype MaskedIn(const LinkTraceLine& line) {
    // A masked line hides all its answers. Another line hides only its leading maskedIn bytes,
    // which were owed to passcode bytes sent earlier.
    return line.masked ? line.in.size() : line.maskedIn;
}

void AppendPadded(QString& t, const QString& s, qsizetype width) {
    if (s.isEmpty())
        t += u'-';
    else
        t += s;
    // The dash for an empty text counts as one character: with width 10 it is followed by nine
    // blanks. A text longer than the width is kept whole and pushes the rest of the line to the
    // right.
    const qsizetype shown = std::max<qsizetype>(s.size(), 1);
    if (shown < width)
        t.resize(t.size() + width - shown, u' ');
}

const char* OutcomeWord(const LinkTraceLine& line) {
    // Gives the word that a waiting time can follow. nullptr means that no time is worth showing,
    // and AppendResult then writes a whole phrase instead.
    switch (line.outcome) {
    case LinkOutcome::Ok:
        return "ok";
    case LinkOutcome::WrongEcho:
        if (line.op == LinkOperation::ProgramRecord)
            return "wrong sum";
        return line.op == LinkOperation::Read || line.op == LinkOperation::Write ? "wrong echo"
                                                                                 : "wrong answer";
    case LinkOutcome::NoAnswer:
        // An operation can end without a byte of its own, for example a read whose mode switch
        // failed: those bytes are in the mode switch's line.
        return line.out.isEmpty() ? nullptr : "no answer";
    case LinkOutcome::Refused:
    case LinkOutcome::PortNotOpened:
        return nullptr;
    }
    return nullptr;
}

void AppendResult(QString& t, const LinkTraceLine& line) {
    const char* word = OutcomeWord(line);
    if (word == nullptr) {
        t += line.outcome == LinkOutcome::Refused    ? QStringLiteral("refused, nothing sent")
             : line.outcome == LinkOutcome::NoAnswer ? QStringLiteral("no answer, nothing of its "
                                                                      "own sent")
                                                     : QStringLiteral("port not opened");
        return;
    }
    // Builds, for example, "no answer 500 ms, 2 time-outs, asking Retry or Cancel".
    t += QLatin1String(word);
    t += u' ';
    t += QString::number(Ms(line.waited));
    t += QStringLiteral(" ms");
    if (line.timeouts > 0) {
        t += QStringLiteral(", ") + QString::number(line.timeouts);
        t += line.timeouts > 1 ? QStringLiteral(" time-outs") : QStringLiteral(" time-out");
    }
    if (line.asking)
        t += QStringLiteral(", asking Retry or Cancel");
    if (line.retried)
        t += QStringLiteral(", after Retry");
}

} // namespace

bool TouchesPasscode(const QString& address) {
    const AddressParse p = ParseAddress(address);
    // A text that does not parse names no address, so its line is not masked.
    if (!p.Ok())
        return false;
    const int64_t first = p.address.number;
    const int64_t last = first + p.address.Width() - 1;
    // Overlap of first..last with 1298..1299. A two-byte address at 1297 covers 1297..1298 and
    // counts, as does a single byte at 1299; 1300 does not.
    return first <= kPasscodeByte + 1 && last >= kPasscodeByte;
}

QString OperationText(LinkOperation op) {
    switch (op) {
    case LinkOperation::Greeting:
        return QStringLiteral("greeting");
    case LinkOperation::ModeSwitch:
        return QStringLiteral("mode switch");
    case LinkOperation::Read:
        return QStringLiteral("read");
    case LinkOperation::Write:
        return QStringLiteral("write");
    case LinkOperation::ProgramRecord:
        return QStringLiteral("program record");
    case LinkOperation::Exchange:
        return QStringLiteral("exchange");
    }
    return {};
}

QString BytesText(const QByteArray& bytes, bool masked) {
    QString t;
    // Two digits and a blank for each byte.
    t.reserve(bytes.size() * 3);
    AppendBytes(t, bytes, masked ? bytes.size() : 0);
    return t;
}

QString OutBytesText(const LinkTraceLine& line) {
    QString t;
    AppendBytes(t, line.out, MaskedOut(line));
    return t;
}

QString InBytesText(const LinkTraceLine& line) {
    QString t;
    AppendBytes(t, line.in, MaskedIn(line));
    return t;
}

QString ResultText(const LinkTraceLine& line) {
    QString t;
    AppendResult(t, line);
    return t;
}

QString TimeText(const LinkTraceLine& line, MonoTime base) {
    return QString::number(Ms(line.at - base));
}

QString CauseText(int index, const QString& cause) {
    return QStringLiteral("    likely cause ") + QString::number(index) + QStringLiteral(": ") +
           cause;
}

// Appended, not formatted with arg(): an address or value text may hold a "%".
QString TraceLineText(const LinkTraceLine& line, MonoTime base) {
    QString t;
    t.reserve(100 + 3 * (line.out.size() + line.in.size()));
    const QString time = TimeText(line, base);
    // Right-aligns the time in eight places: "1234" gets four blanks before it. A longer time is
    // not cut.
    if (time.size() < 8)
        t.resize(8 - time.size(), u' ');
    t += time;
    t += QStringLiteral(" ms  ");
    AppendPadded(t, OperationText(line.op), 14);
    t += u' ';
    AppendPadded(t, line.subject, 22);
    t += u' ';
    AppendPadded(t, line.value, 10);
    t += QStringLiteral(" out ");
    AppendBytes(t, line.out, MaskedOut(line));
    t += QStringLiteral("  in ");
    AppendBytes(t, line.in, MaskedIn(line));
    t += QStringLiteral("  ");
    AppendResult(t, line);
    // Causes count from 1 in the text, from 0 in the list. No line end follows the last one; the
    // caller adds it.
    for (int i = 0; i < line.causes.size(); ++i)
        t += u'\n' + CauseText(i + 1, line.causes[i]);
    return t;
}

bool LinkTrace::HasSinks() const {
    // An id of 0 marks a sink that was removed but not yet erased, so such an entry does not count
    // and no live sink may have that id.
    return std::any_of(mSinks.begin(), mSinks.end(), [](const auto& s) { return s.first != 0; });
}

LinkTrace::~LinkTrace() {
    // Another observer may have been set since, and that one must stay. The watched link is used
    // here, so it must outlive the trace.
    if (mWatched != nullptr && mWatched->Observer() == this)
        mWatched->SetObserver(nullptr);
}

void LinkTrace::Watch(RSComm& link) {
    mWatched = &link;
    UpdateWatch();
}

void LinkTrace::UpdateWatch() {
    if (mWatched == nullptr)
        return;
    // Also called when nothing changes: comparing the observer first keeps a second sink from
    // resetting lines that are still open.
    if (HasSinks() && mWatched->Observer() != this) {
        Reset(); // what it saw before it was last taken off is over
        mWatched->SetObserver(this);
    } else if (!HasSinks() && mWatched->Observer() == this) {
        Flush();
        mWatched->SetObserver(nullptr);
    }
}

int LinkTrace::AddSink(Sink sink) {
    mSinks.emplace_back(mNextSink, std::move(sink));
    UpdateWatch();
    return mNextSink++;
}

void LinkTrace::RemoveSink(int id) {
    for (auto& [sinkId, sink] : mSinks)
        if (sinkId == id)
            sinkId = 0; // erased once no line is being handed out
    // While Emit runs, erasing would shift the entries under its loop and destroy the function
    // being called, so the entry is only marked and Emit erases it at the end.
    if (mEmitting == 0)
        EraseRemovedSinks();
}

void LinkTrace::EraseRemovedSinks() {
    mSinks.erase(
        std::remove_if(mSinks.begin(), mSinks.end(), [](const auto& s) { return s.first == 0; }),
        mSinks.end());
    UpdateWatch();
}

void LinkTrace::Reset() {
    mOpen.clear();
    mLoose.reset();
    mLastSlowHint.reset(); // a monitor opened anew is told again
}

// A sink may remove itself (or another) meanwhile; one added meanwhile gets the next line.
void LinkTrace::Emit(const LinkTraceLine& line) {
    ++mEmitting;
    // The count is taken before the first call, so a sink added by another sink waits for the next
    // line. Indexes are used because adding may move the entries.
    const size_t count = mSinks.size();
    for (size_t i = 0; i < count; ++i)
        if (mSinks[i].first != 0)
            mSinks[i].second(line);
    // Sinks may cause another Emit inside this one; only the outermost finds the counter back at 0
    // and erases.
    if (--mEmitting == 0 &&
        std::any_of(mSinks.begin(), mSinks.end(), [](const auto& s) { return s.first == 0; }))
        EraseRemovedSinks();
}

void LinkTrace::Flush() {
    if (!mLoose)
        return;
    // Moved out and reset before Emit, so that a call coming back from a sink finds no loose line
    // and cannot send this one twice.
    LinkTraceLine line = std::move(*mLoose);
    mLoose.reset();
    line.waited = mClock.Now() - line.at;
    // A time-out followed by a byte after all keeps its outcome; only silence counts as no answer.
    if (line.in.isEmpty() && line.timeouts > 0)
        line.outcome = LinkOutcome::NoAnswer;
    Emit(line);
}

LinkTraceLine& LinkTrace::Current() {
    // The reference is good only until mOpen or mLoose changes next.
    if (!mOpen.empty())
        return mOpen.back();
    if (!mLoose) {
        mLoose.emplace();
        mLoose->at = mClock.Now();
    }
    return *mLoose;
}

void LinkTrace::OperationBegan(LinkOperation op, const QString& subject, const QString& value) {
    // The loose line ended before this operation began, so it goes out first and the trace stays
    // in order.
    Flush();
    LinkTraceLine line;
    line.at = mClock.Now();
    line.op = op;
    line.subject = subject;
    // Only reads and writes have an address text as their subject; a port or mode name is not
    // parsed.
    line.masked =
        (op == LinkOperation::Read || op == LinkOperation::Write) && TouchesPasscode(subject);
    // An empty value stays empty and shows as a dash; stars would suggest that there was one.
    line.value = line.masked && !value.isEmpty() ? kStars : value;
    mOpen.push_back(std::move(line));
}

void LinkTrace::BytesSent(const QByteArray& bytes) {
    if (mOpen.empty())
        Flush(); // an exchange of its own: one byte out, its answer in
    LinkTraceLine& line = Current();
    // Zeros stand in for the bytes, so the line keeps its length but not the values. Each masked
    // byte adds one to mOwedSecret, which ByteReceived takes off again with each byte that comes
    // in.
    line.out += line.masked ? QByteArray(bytes.size(), '\0') : bytes;
    if (line.masked)
        mOwedSecret += bytes.size();
}

// What the byte is decides, not the line it arrives in: an answer owed to a passcode byte is
// masked wherever it lands.
void LinkTrace::ByteReceived(uint8_t byte) {
    LinkTraceLine& line = Current();
    const bool secret = line.masked || mOwedSecret > 0;
    if (mOwedSecret > 0)
        --mOwedSecret;
    // Counts only while all bytes before this one are masked too, so maskedIn is always the length
    // of a leading run, as AppendBytes needs it.
    if (secret && !line.masked && line.maskedIn == line.in.size())
        ++line.maskedIn;
    line.in += char(secret ? 0 : byte);
    // Outside an operation one answer completes the exchange. A byte that comes unasked becomes a
    // line of its own in the same way.
    if (mOpen.empty())
        Flush();
}

void LinkTrace::ReplyTimedOut() {
    ++Current().timeouts;
}

// The line so far goes out now, so that the monitor shows what happened while the question
// is up; what follows a Retry is a line of its own.
void LinkTrace::AskingUser() {
    if (mOpen.empty()) {
        if (mLoose)
            mLoose->asking = true;
        Flush();
        return;
    }
    LinkTraceLine& line = mOpen.back();
    // A copy goes out, while the operation stays open on the stack: the link still ends it after
    // the user's answer. Its subject, value and masking carry over to the part after the question.
    LinkTraceLine shown = line;
    shown.asking = true;
    LinkOperationEnd end;
    end.outcome = LinkOutcome::NoAnswer;
    Finish(shown, end);
    line.at = mClock.Now();
    line.out.clear();
    line.in.clear();
    line.maskedIn = 0;
    line.timeouts = 0;
    line.retried = true;
}

void LinkTrace::OperationEnded(const LinkOperationEnd& end) {
    Flush();
    if (mOpen.empty())
        return; // begun before this observer was set
    LinkTraceLine line = std::move(mOpen.back());
    mOpen.pop_back();
    // The enclosing operation notes how long this one took, so that SlowNetworkCause can judge its
    // own exchanges alone.
    if (!mOpen.empty())
        mOpen.back().inner += mClock.Now() - line.at;
    // After a Cancel nothing more has happened: the line shown at the question says it all.
    if (line.retried && line.out.isEmpty() && line.in.isEmpty())
        return;
    Finish(std::move(line), end);
}

std::optional<QString> LinkTrace::SlowNetworkCause(const LinkTraceLine& line) {
    // A greeting's time holds the opening of the port (for a network port, the connection).
    const bool exchanges = line.op == LinkOperation::ModeSwitch || line.op == LinkOperation::Read ||
                           line.op == LinkOperation::Write;
    // Counts complete exchanges, a byte out with a byte back; with none there is nothing to divide
    // by.
    const qsizetype count = std::min(line.out.size(), line.in.size());
    if (!exchanges || line.Failed() || count == 0 || mWatched == nullptr ||
        mWatched->CommPort() == nullptr || !mWatched->CommPort()->OverNetwork())
        return std::nullopt;
    // Limits how often the hint appears, measured between the starts of the lines that carry it.
    if (mLastSlowHint && line.at - *mLastSlowHint < kSlowHintEvery)
        return std::nullopt;
    // A speed text that is not a number gives 0; the lower bound of 1 keeps the division valid.
    const int speed = std::max(1, mWatched->PortSpeed().toInt());
    // At 9600 bit/s this is 20000 / 9600, about 2.1 ms.
    const double lineMs = 20.0 * 1000 / speed; // a byte each way, 10 bits each
    // Time spent in nested operations is taken off first: a read of 100 ms with a mode switch of
    // 20 ms inside and 4 exchanges of its own gives 20 ms each.
    const double eachMs =
        std::chrono::duration<double, std::milli>(line.waited - line.inner).count() / count;
    if (eachMs < lineMs + std::chrono::duration<double, std::milli>(kSlowExchangeMargin).count())
        return std::nullopt;
    // Noted as soon as the hint is given, so ask only for a line that will be sent out.
    mLastSlowHint = line.at;
    return QStringLiteral("slow over the network port: each exchange takes %1 ms, of which the "
                          "serial line at %2 bit/s needs %3 ms. A device server that holds every "
                          "character before passing it on (the character delay: ser2net's "
                          "default; set \"chardelay: false\" on its connection), or a slow "
                          "network.")
        .arg(eachMs, 0, 'f', 1)
        .arg(speed)
        .arg(lineMs, 0, 'f', 1);
}

void LinkTrace::Finish(LinkTraceLine line, const LinkOperationEnd& end) {
    line.outcome = end.outcome;
    // The link's own figure wins where the observer could not time the wait itself.
    line.waited = end.waited ? *end.waited : mClock.Now() - line.at;
    // A read learns its value only at the end; an operation that ends without one keeps the value
    // it began with.
    if (!end.value.isEmpty())
        line.value = line.masked ? kStars : end.value;
    const bool greeting =
        line.op == LinkOperation::Greeting || line.op == LinkOperation::ModeSwitch;
    // Bytes other than the acknowledge are wrong answers, even when the link gave up waiting.
    if (greeting && line.outcome == LinkOutcome::NoAnswer && AnyWrongAnswer(line.in))
        line.outcome = LinkOutcome::WrongEcho;
    // A probe that finds no board is an expected result and gets no causes. Lines that fail this
    // test go on to the slow-network check, which itself turns down failed ones.
    if (greeting && line.Failed() && line.outcome != LinkOutcome::Refused && !end.probe)
        line.causes = LikelyCauses(line, end.portError);
    else if (const std::optional<QString> slow = SlowNetworkCause(line))
        line.causes = {*slow};
    Emit(line);
}

} // namespace quarvelta
