#include "link/LinkTrace.h"

#include "link/Address.h"
#include "link/RSComm.h"

#include <algorithm>

namespace quarvelta {
namespace {

constexpr int64_t kPasscodeByte = 1298; // W1298, the colour-control passcode: 1298 and 1299
constexpr uint8_t kAcknowledge = 0x55;
const QString kStars = QStringLiteral("****");

qint64 Ms(MonoTime t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t).count();
}

bool AnyWrongAnswer(const QByteArray& in) {
    return std::any_of(in.begin(), in.end(), [](char b) { return uint8_t(b) != kAcknowledge; });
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
    if (line.outcome == LinkOutcome::PortNotOpened)
        return PortCauses(error);
    if (AnyWrongAnswer(line.in))
        return {QStringLiteral("bytes come back, but not the acknowledge 55: the speed; ") +
                    kSpeedHint,
                QStringLiteral("another device than the board is on this port (a modem, another "
                               "controller): check the port number")};
    const QString silence =
        line.in.isEmpty()
            ? QStringLiteral("no byte at all came back in %1 ms").arg(Ms(line.waited))
            : QStringLiteral("the board stopped answering");
    return {silence + QStringLiteral(": the cable; is it plugged into this port of the computer "
                                     "and into the board's PROG PORT, not another socket?"),
            QStringLiteral("the board's power: is it switched on?"),
            QStringLiteral("the speed: ") + kSpeedHint};
}

} // namespace

bool TouchesPasscode(const QString& address) {
    const AddressParse p = ParseAddress(address);
    if (!p.Ok())
        return false;
    const int64_t first = p.address.number;
    const int64_t last = first + p.address.Width() - 1;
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
    if (bytes.isEmpty())
        return QStringLiteral("-");
    if (masked)
        return QStringList(bytes.size(), QStringLiteral("**")).join(u' ');
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString ResultText(const LinkTraceLine& line) {
    QString what;
    const bool answerExpected =
        line.op != LinkOperation::Read && line.op != LinkOperation::Write;
    switch (line.outcome) {
    case LinkOutcome::Ok:
        what = QStringLiteral("ok");
        break;
    case LinkOutcome::WrongEcho:
        what = line.op == LinkOperation::ProgramRecord ? QStringLiteral("wrong sum")
               : answerExpected                        ? QStringLiteral("wrong answer")
                                                       : QStringLiteral("wrong echo");
        break;
    case LinkOutcome::NoAnswer:
        if (line.out.isEmpty())
            return QStringLiteral("not sent (the link is in error or closed)");
        what = QStringLiteral("no answer");
        break;
    case LinkOutcome::Refused:
        return QStringLiteral("refused, nothing sent");
    case LinkOutcome::PortNotOpened:
        return QStringLiteral("port not opened");
    }
    QString t = QStringLiteral("%1 %2 ms").arg(what).arg(Ms(line.waited));
    if (line.timeouts > 0)
        t += QStringLiteral(", %1 time-out%2").arg(line.timeouts).arg(line.timeouts > 1 ? "s" : "");
    if (line.asking)
        t += QStringLiteral(", asking Retry or Cancel");
    if (line.retried)
        t += QStringLiteral(", after Retry");
    return t;
}

QString TimeText(const LinkTraceLine& line, MonoTime base) {
    return QString::number(Ms(line.at - base));
}

QString CauseText(int index, const QString& cause) {
    return QStringLiteral("    likely cause ") + QString::number(index) + QStringLiteral(": ") +
           cause;
}

// Joined, not formatted with arg(): an address or value text may hold a "%".
QString TraceLineText(const LinkTraceLine& line, MonoTime base) {
    const auto orDash = [](const QString& t) { return t.isEmpty() ? QStringLiteral("-") : t; };
    QString t = TimeText(line, base).rightJustified(8) + QStringLiteral(" ms  ") +
                OperationText(line.op).leftJustified(14) + u' ' +
                orDash(line.subject).leftJustified(22) + u' ' +
                orDash(line.value).leftJustified(10) + QStringLiteral(" out ") +
                BytesText(line.out, line.masked) + QStringLiteral("  in ") +
                BytesText(line.in, line.masked) + QStringLiteral("  ") + ResultText(line);
    for (int i = 0; i < line.causes.size(); ++i)
        t += u'\n' + CauseText(i + 1, line.causes[i]);
    return t;
}

LinkTrace::~LinkTrace() {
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
    mSinks.erase(std::remove_if(mSinks.begin(), mSinks.end(),
                                [id](const auto& s) { return s.first == id; }),
                 mSinks.end());
    UpdateWatch();
}

void LinkTrace::Reset() {
    mOpen.clear();
    mLoose.reset();
}

void LinkTrace::Emit(const LinkTraceLine& line) {
    const auto sinks = mSinks; // a sink may remove itself
    for (const auto& [id, sink] : sinks)
        sink(line);
}

void LinkTrace::Flush() {
    if (!mLoose)
        return;
    LinkTraceLine line = std::move(*mLoose);
    mLoose.reset();
    line.waited = mClock.Now() - line.at;
    if (line.in.isEmpty() && line.timeouts > 0)
        line.outcome = LinkOutcome::NoAnswer;
    Emit(line);
}

LinkTraceLine& LinkTrace::Current() {
    if (!mOpen.empty())
        return mOpen.back();
    if (!mLoose) {
        mLoose.emplace();
        mLoose->at = mClock.Now();
    }
    return *mLoose;
}

void LinkTrace::OperationBegan(LinkOperation op, const QString& subject, const QString& value) {
    Flush();
    LinkTraceLine line;
    line.at = mClock.Now();
    line.op = op;
    line.subject = subject;
    line.masked = (op == LinkOperation::Read || op == LinkOperation::Write) &&
                  TouchesPasscode(subject);
    line.value = line.masked && !value.isEmpty() ? kStars : value;
    mOpen.push_back(std::move(line));
}

void LinkTrace::BytesSent(const QByteArray& bytes) {
    if (mOpen.empty())
        Flush(); // an exchange of its own: one byte out, its answer in
    LinkTraceLine& line = Current();
    line.out += line.masked ? QByteArray(bytes.size(), '\0') : bytes;
}

void LinkTrace::ByteReceived(uint8_t byte) {
    LinkTraceLine& line = Current();
    line.in += char(line.masked ? 0 : byte);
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
    LinkTraceLine shown = line;
    shown.asking = true;
    LinkOperationEnd end;
    end.outcome = LinkOutcome::NoAnswer;
    Finish(shown, end);
    line.at = mClock.Now();
    line.out.clear();
    line.in.clear();
    line.timeouts = 0;
    line.retried = true;
}

void LinkTrace::OperationEnded(const LinkOperationEnd& end) {
    Flush();
    if (mOpen.empty())
        return; // begun before this observer was set
    LinkTraceLine line = std::move(mOpen.back());
    mOpen.pop_back();
    // After a Cancel nothing more has happened: the line shown at the question says it all.
    if (line.retried && line.out.isEmpty() && line.in.isEmpty())
        return;
    Finish(std::move(line), end);
}

void LinkTrace::Finish(LinkTraceLine line, const LinkOperationEnd& end) {
    line.outcome = end.outcome;
    line.waited = end.waited ? *end.waited : mClock.Now() - line.at;
    if (!end.value.isEmpty())
        line.value = line.masked ? kStars : end.value;
    const bool greeting =
        line.op == LinkOperation::Greeting || line.op == LinkOperation::ModeSwitch;
    // Bytes other than the acknowledge are wrong answers, even when the link gave up waiting.
    if (greeting && line.outcome == LinkOutcome::NoAnswer && AnyWrongAnswer(line.in))
        line.outcome = LinkOutcome::WrongEcho;
    if (greeting && line.Failed() && line.outcome != LinkOutcome::Refused && !end.probe)
        line.causes = LikelyCauses(line, end.portError);
    Emit(line);
}

} // namespace quarvelta
