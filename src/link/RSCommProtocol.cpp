// The byte exchange with the board: time-outs, resynchronisation, modes, reads and writes.
#include "link/Prompts.h"
#include "link/Protocol.h"
#include "link/RSComm.h"
#include "link/RSCommObserved.h"

#include <algorithm>

namespace quarvelta {
namespace {

const QString kCommWarning = QStringLiteral("WARNING - Communication Error!");

QString ModeText(int mode, int modeByte) {
    switch (mode) {
    case 1:
        return QStringLiteral("read");
    case 2:
        return QStringLiteral("write");
    default:
        return QStringLiteral("mode %1, byte %2").arg(mode).arg(modeByte);
    }
}

} // namespace

RSComm::Observed::~Observed() {
    if (!mOn || mC.mObserver == nullptr)
        return;
    LinkOperationEnd end;
    end.value = mValue;
    end.portError = mError;
    if (mEnd)
        end.outcome = *mEnd;
    else if (mC.CommError)
        end.outcome = LinkOutcome::NoAnswer;
    else if (mC.mLastResult == LinkResult::EchoMismatch)
        end.outcome = LinkOutcome::WrongEcho;
    else if (mC.mLastResult == LinkResult::AddressRefused ||
             mC.mLastResult == LinkResult::ValueRefused)
        end.outcome = LinkOutcome::Refused;
    else
        end.outcome = LinkOutcome::NoAnswer;
    mC.mObserver->OperationEnded(end);
}

void RSComm::StartReplyWait(ReplyWait& w) {
    w.nextCall = mClock.Now() + kWaitHookAfter;
}

// Without a hook the port waits for the deadline in one go; with one, in slices that end when
// the hook is due.
MonoTime RSComm::WaitSlice(const ReplyWait& w, MonoTime deadline) const {
    return mWaitHook ? std::min(deadline, w.nextCall) : deadline;
}

void RSComm::TickReplyWait(ReplyWait& w) {
    if (!mWaitHook || mClock.Now() < w.nextCall)
        return;
    CallWaitHook(true);
    w.shown = true;
    // Counted from the hook's return, so that a slow hook cannot take over the wait.
    w.nextCall = mClock.Now() + kWaitHookEvery;
}

void RSComm::EndReplyWait(ReplyWait& w) {
    if (w.shown) {
        w.shown = false;
        CallWaitHook(false);
    }
}

void RSComm::CallWaitHook(bool waiting) {
    if (!mWaitHook)
        return;
    const std::function<void(bool)> hook = mWaitHook; // it may replace itself
    mInWaitHook = true;
    hook(waiting);
    mInWaitHook = false;
}

// Handles a passed deadline: resynchronises after the first and second time-out and asks the
// user after the third. Inside a counted sequence (see SendResyncByte) a byte of its rest that
// went out unanswered either holds the others back (an address sequence: the board has the
// intended address, and whatever it hears next lands there) or is followed by them before the
// user is asked (a PLS command, whose values must be the intended ones). Returns true when the
// exchange must give up.
bool RSComm::WaitTimedOut(MonoTime& deadline, int& timeouts, ReplyWait& wait, Resync* plan) {
    const bool restLeft = plan != nullptr && plan->lost && !plan->rest.isEmpty();
    const bool hold = restLeft && plan->holdRest;
    LinkMode = 0;
    CommError = true;
    CommErrorAlert = true;
    ++timeouts;
    if (plan != nullptr)
        plan->lost = true;
    if (mObserver)
        mObserver->ReplyTimedOut();
    if (timeouts >= 3 && (hold || !restLeft)) {
        EndReplyWait(wait);
        if (mObserver)
            mObserver->AskingUser();
        const PromptAnswer a = mPrompts.Ask(
            QStringLiteral("Cannot Communicate with Target Board.\rVerify RS-232 Cable is "
                           "Connected Between\rCOMM Port and PROG Port."),
            kCommWarning, PromptIcon::Error, PromptButtons::RetryCancel);
        if (a != PromptAnswer::Retry)
            return true;
        // The answer came after the resynchronisation window had run out: start it again.
        timeouts = 1;
        StartReplyWait(wait);
    } else if (hold) {
        CommError = false;
        deadline = mClock.Now() + Seconds(2.0);
        return false;
    }
    CommError = false;
    SendResyncByte(plan);
    deadline = mClock.Now() + Seconds(2.0);
    return false;
}

// Resynchronisation. The board is a small state machine, and the link always knows where it
// has left it, since the board takes every byte it is sent whether or not its answer comes
// back:
//   idle / awaiting a mode byte: 0xFF is attention (answered 0x55), 1 and 2 select read and
//     write mode, 3 program-load mode;
//   read or write mode, awaiting the high address byte: 0xFF is attention again, anything else
//     is the high byte (echoed);
//   awaiting the low address byte: in read mode answered with the data, in write mode echoed;
//   write mode, awaiting the data byte: whatever comes is stored (0xFF too) and echoed;
//   inside a PLS command's values, or a program-load record: every byte is counted.
// Attention is safe only where it is attention. So after a lost reply in the middle of a
// sequence the link first sends the rest of that sequence as intended (the board then stores
// the intended byte at the intended address and nothing else), and only then attention. The
// answer to that first attention tells the two cases of one lost byte apart: 0x55 when the
// board took every byte (only an answer was lost), an echo when the byte itself never reached
// it and the board took the rest one position late, as another address (the write names it).
// In read mode nothing is stored: attention right away costs at most one read of another byte,
// and a second attention finds it at the start of a sequence in either case. The answer to the
// byte whose reply was lost is never known: the caller fails or repeats the whole operation.
// Where the board stands at the start of a sequence, attention is attention whatever it had
// taken, and the exchange without a plan resends it and takes its answer as before.
void RSComm::SendResyncByte(Resync* plan) {
    CommObj->DiscardInput();
    uint8_t b = protocol::kAttention;
    if (plan != nullptr && !plan->rest.isEmpty()) {
        b = uint8_t(plan->rest.front());
        plan->rest.remove(0, 1);
        plan->lastWasAttention = false;
    } else if (plan != nullptr) {
        plan->lastWasAttention = true;
        ++plan->attentionsSent;
    }
    const QByteArray out(1, char(b));
    CommObj->Send(out);
    if (mObserver)
        mObserver->BytesSent(out);
}

// An answer while resynchronising: the next byte goes out unless the board has answered
// attention with 0x55 (it awaits a mode byte), or answered two attentions (a second one finds
// any board that took every byte at the start of a sequence). True when the exchange ends.
bool RSComm::ResyncEnded(Resync& plan, int answer, MonoTime& deadline) {
    if (plan.lastWasAttention) {
        if (++plan.attentionsAnswered == 1 && plan.attentionsSent == 1)
            plan.probe = answer;
        if (answer == protocol::kAcknowledge || plan.attentionsAnswered >= 2)
            return true;
    }
    SendResyncByte(&plan);
    deadline = mClock.Now() + Seconds(2.0);
    return false;
}

int RSComm::ExchangeByte(int value, bool noReply, bool discardFirst) {
    return Exchange(value, noReply, discardFirst, nullptr);
}

int RSComm::ExchangeInSequence(int value, Resync& plan) {
    return Exchange(value, false, false, &plan);
}

int RSComm::Exchange(int value, bool noReply, bool discardFirst, Resync* plan) {
    if (CommError) {
        mLastResult = LinkResult::CommFailure;
        return protocol::kNoReply;
    }
    if (CommObj == nullptr || !CommObj->IsOpen()) {
        LinkMode = 0;
        CommError = true;
        mLastResult = LinkResult::CommFailure;
        return protocol::kNoReply;
    }
    if (discardFirst)
        CommObj->DiscardInput();
    const QByteArray out(1, char(uint8_t(value)));
    CommObj->Send(out);
    if (mObserver)
        mObserver->BytesSent(out);
    CommErrorAlert = false;
    if (noReply)
        return 0;
    MonoTime deadline = mClock.Now() + Seconds(1.0);
    int timeouts = 0;
    ReplyWait wait;
    StartReplyWait(wait);
    for (;;) {
        if (CommObj->WaitForByte(WaitSlice(wait, deadline))) {
            const int b = CommObj->ReadByte();
            if (b >= 0) {
                if (mObserver)
                    mObserver->ByteReceived(uint8_t(b));
                CommErrorAlert = false;
                const bool lost = plan != nullptr && plan->lost;
                if (!lost || ResyncEnded(*plan, b, deadline)) {
                    EndReplyWait(wait);
                    return lost ? protocol::kLostReply : b;
                }
                continue;
            }
        }
        TickReplyWait(wait);
        if (!CommObj->IsOpen() ||
            (mClock.Now() >= deadline && WaitTimedOut(deadline, timeouts, wait, plan))) {
            EndReplyWait(wait);
            CommError = true;
            mLastResult = LinkResult::CommFailure;
            return protocol::kNoReply;
        }
    }
}

bool RSComm::SetLinkMode(int mode, int modeByte, const QByteArray& rest) {
    Observed op(*this, LinkOperation::ModeSwitch, mObserver ? ModeText(mode, modeByte) : QString());
    LinkMode = 0;
    MonoTime deadline = mClock.Now() + Seconds(2.0);
    while (LinkMode != mode) {
        if (mClock.Now() > deadline) {
            if (mObserver)
                mObserver->AskingUser();
            const PromptAnswer a =
                mPrompts.Ask(QStringLiteral("Cannot Set PLC Mode Within Target Board."),
                             kCommWarning, PromptIcon::Error, PromptButtons::RetryCancel);
            if (a != PromptAnswer::Retry) {
                CommError = true;
                OnlineMode = false;
                CloseRSComm();
                mLastResult = LinkResult::CommFailure;
                return false;
            }
            deadline = mClock.Now() + Seconds(2.0);
        }
        const int r = ExchangeByte(protocol::kAttention, false, true);
        if (r == protocol::kNoReply)
            return false;
        if (r != protocol::kAcknowledge)
            continue;
        Resync plan;
        plan.rest = rest;
        const int r2 = ExchangeInSequence(modeByte, plan);
        if (r2 == protocol::kNoReply)
            return false;
        if (r2 == protocol::kLostReply) {
            // Without values the board has taken the attention after the mode byte and awaits
            // a mode byte again; with them, the command has gone out whole and cannot be
            // confirmed.
            if (!rest.isEmpty()) {
                mLastResult = LinkResult::CommFailure;
                return false;
            }
            continue;
        }
        LinkMode = r2 == protocol::kAcknowledge ? mode : 0;
    }
    op.Succeeded();
    return true;
}

bool RSComm::RefuseEntry(const QString& message, LinkResult why) {
    mPrompts.Tell(message, QStringLiteral("ENTRY ALERT"), PromptIcon::Error);
    mLastResult = why;
    return false;
}

// One address sequence: high and low address byte, and for a write (data >= 0) the data byte.
// The board counts the bytes of a sequence whatever their values, so after a wrong echo the
// rest of the sequence still goes out as intended: otherwise the board takes the next bytes (a
// mode switch's attention) as the rest of it and, in write mode, stores one of them. After a
// lost reply the resynchronisation sends the rest of a write's sequence before attention.
RSComm::SequenceEnd RSComm::AddressSequence(int64_t at, int data) {
    SequenceEnd e;
    const bool write = data >= 0;
    const int count = write ? 3 : 2;
    const int sent[3] = {int(at / 256), int(at % 256), data};
    int took[2] = {sent[0], sent[1]}; // the address bytes as the echoes show the board took them
    bool maybeLeft = false;
    for (int k = 0; k < count; ++k) {
        Resync plan;
        plan.holdRest = true;
        for (int j = k + 1; write && j < count; ++j)
            plan.rest.append(char(uint8_t(sent[j])));
        const int r = ExchangeInSequence(sent[k], plan);
        if (plan.lost)
            return LostInSequence(plan, sent, took, k, write, r);
        if (r == protocol::kNoReply) {
            e.replied = false;
            if (k < 2)
                return e;
            break; // the data byte went out: it may have been stored at the other address
        }
        if (!write && k == 1) {
            e.data = r;
            break;
        }
        if (r == sent[k])
            continue;
        e.echoed = false;
        if (maybeLeft) {
            // The low byte was not echoed: the acknowledge was the board's answer to an
            // attention, and it has left the sequence without storing anything.
            return e;
        }
        // An acknowledge for the high byte is also what a board that took an attention
        // answers; the low byte's echo tells which it was.
        maybeLeft = k == 0 && r == protocol::kAcknowledge && write;
        if (k < 2)
            took[k] = r;
    }
    if (write && (took[0] != sent[0] || took[1] != sent[1]))
        e.strayAddress = int64_t(took[0]) * 256 + took[1];
    return e;
}

// How a sequence ends whose k-th reply was lost. Had the board missed that byte itself, it took
// the rest and the first attention one position late: the attention was then stored (and
// echoed instead of acknowledged) at the address the bytes after the lost one formed.
RSComm::SequenceEnd RSComm::LostInSequence(const Resync& plan, const int sent[3], const int took[2],
                                           int k, bool write, int answer) {
    SequenceEnd e;
    e.lost = true;
    e.echoed = false;
    e.replied = answer != protocol::kNoReply;
    if (write && plan.probe && *plan.probe != protocol::kAcknowledge) {
        const int high = k == 0 ? sent[1] : took[0];
        const int low = k < 2 ? sent[2] : took[1];
        e.strayAddress = int64_t(high) * 256 + low;
    }
    return e;
}

bool RSComm::ReadBytes(const ParsedAddress& a, std::array<int, 4>& bytes) {
    bytes = {0, 0, 0, 0};
    for (int i = 0; i < a.Width(); ++i) {
        const SequenceEnd e = AddressSequence(a.number + i, -1);
        if (!e.replied)
            return false;
        if (e.lost) {
            // The data byte, or the echo that vouches for it, never came: no value is known.
            LinkMode = 0;
            mLastResult = LinkResult::CommFailure;
            return false;
        }
        if (!e.echoed) {
            LinkMode = 0;
            mLastResult = LinkResult::EchoMismatch;
            return false;
        }
        bytes[size_t(i)] = e.data;
    }
    return true;
}

QString RSComm::ReadAddress(const QString& Add) {
    Observed op(*this, LinkOperation::Read, Add);
    ParsedAddress a = mLastReadParse;
    if (LinkMode != 1 || LastReadAddress.isEmpty() ||
        LastReadAddress.compare(Add, Qt::CaseInsensitive) != 0) {
        const AddressParse p = ParseAddress(Add);
        if (!p.Ok()) {
            RefuseEntry(AddressErrorText(p.error, Add), LinkResult::AddressRefused);
            return {};
        }
        a = p.address;
    }
    if (LinkMode != 1 && !SetLinkMode(1, 1))
        return {};
    LastReadAddress = Add;
    mLastReadParse = a;
    std::array<int, 4> bytes{};
    if (!ReadBytes(a, bytes))
        return {};
    const QString value = QString::number(JoinValue(a, bytes));
    op.Succeeded(value);
    return value;
}

QString RSComm::RSRead(const QString& Add) {
    if (Busy()) {
        mRefusedBusy = true;
        return QStringLiteral("0");
    }
    Guard busy(*this);
    mLastResult = LinkResult::Ok;
    const QString v = ReadAddress(Add);
    if (mReadNotice && !v.isEmpty() && !CommError && mLastResult == LinkResult::Ok)
        mReadNotice(Add, v);
    return v.isEmpty() ? QStringLiteral("0") : v;
}

void RSComm::WriteAddress(const QString& Add, const QString& DataValue) {
    Observed op(*this, LinkOperation::Write, Add, DataValue);
    WriteFailed = false;
    const ValueCheck check = CleanValueText(DataValue);
    if (!check.value) {
        RefuseEntry(check.message, LinkResult::ValueRefused);
        return;
    }
    const AddressParse p = ParseAddress(Add);
    if (!p.Ok()) {
        RefuseEntry(AddressErrorText(p.error, Add), LinkResult::AddressRefused);
        return;
    }
    ParsedAddress a = p.address;
    uint64_t value = *check.value;
    if (a.isBit) {
        if (value > 1) {
            RefuseEntry(QStringLiteral("Error:\rEnter 0 or 1 Only."), LinkResult::ValueRefused);
            return;
        }
        const QString byteText = ReadAddress(QStringLiteral("B%1").arg(a.number));
        if (byteText.isEmpty())
            return;
        const uint64_t byte = byteText.toULongLong();
        value = value != 0 ? (byte | uint64_t(a.bitMask)) : (byte & ~uint64_t(a.bitMask));
        a.isBit = false;
    }
    const QString range = RangeMessage(a, value);
    if (!range.isEmpty()) {
        RefuseEntry(range, LinkResult::ValueRefused);
        return;
    }
    if (LinkMode != 2 && !SetLinkMode(2, 2))
        return;
    const std::array<uint8_t, 4> bytes = SplitValue(a, value);
    bool lost = false;
    for (int i = 0; i < a.Width() && !WriteFailed; ++i) {
        const SequenceEnd e = AddressSequence(a.number + i, bytes[size_t(i)]);
        if (e.strayAddress >= 0)
            // A repeat writes the value's own bytes again, except a bit's byte, which it reads
            // back first: after a stray store there, the repeat would keep it.
            mStrayWrites.push_back({e.strayAddress,
                                    !p.address.isBit && e.strayAddress >= a.number &&
                                        e.strayAddress < a.number + a.Width(),
                                    e.lost});
        if (!e.replied)
            break;
        // A lost reply leaves the byte unconfirmed: the whole write is repeated, as after a
        // wrong echo (the resynchronisation has left the board awaiting a mode byte).
        WriteFailed = !e.echoed;
        lost = e.lost;
    }
    if (WriteFailed) {
        LinkMode = 0;
        mLastResult = lost ? LinkResult::CommFailure : LinkResult::EchoMismatch;
    } else if (!CommError) {
        op.Succeeded();
    }
}

void RSComm::RSWrite(const QString& Add, const QString& DataValue) {
    if (Busy()) {
        mRefusedBusy = true;
        return;
    }
    Guard busy(*this);
    mLastResult = LinkResult::Ok;
    WriteWithRetry(Add, DataValue);
    if (!WriteFailed && !CommError && mLastResult == LinkResult::Ok)
        JournalWrite(Add, DataValue);
}

// RSWrite's body, also for operations that already hold the link: a failed write is repeated
// once, then every byte a wrong address echo may have overwritten is reported.
void RSComm::WriteWithRetry(const QString& Add, const QString& DataValue) {
    mStrayWrites.clear();
    WriteAddress(Add, DataValue);
    if (WriteFailed) {
        mLastResult = LinkResult::Ok;
        WriteAddress(Add, DataValue);
    }
    const bool written = !WriteFailed && !CommError && mLastResult == LinkResult::Ok;
    std::vector<int64_t> reported;
    for (const StrayWrite& w : mStrayWrites) {
        // A byte of the value itself has been written again by the repeat.
        if ((w.ownByte && written) ||
            std::find(reported.begin(), reported.end(), w.address) != reported.end())
            continue;
        reported.push_back(w.address);
        mPossiblyOverwritten.push_back(int(w.address));
        const QString hex = QStringLiteral("%1").arg(w.address, 4, 16, QLatin1Char('0')).toUpper();
        const QString why =
            w.lostReply ? QStringLiteral("A reply was lost while writing %1, and the board's "
                                         "answer to the resynchronisation shows that it took "
                                         "another address.")
                        : QStringLiteral("A wrong echo while writing %1 shows that the board took "
                                         "another address.");
        mPrompts.Tell(why.arg(Add) + QStringLiteral("\rThe byte at B%1 (%2H) may have been "
                                                    "overwritten.")
                                         .arg(w.address)
                                         .arg(hex),
                      kCommWarning, PromptIcon::Warning);
    }
    mStrayWrites.clear();
}

// Sends bytes as they are, without awaiting answers (the program-load records).
bool RSComm::SendRaw(const QByteArray& bytes) {
    if (CommError)
        return false;
    if (CommObj == nullptr || !CommObj->IsOpen()) {
        LinkMode = 0;
        CommError = true;
        return false;
    }
    CommObj->Send(bytes);
    if (mObserver)
        mObserver->BytesSent(bytes);
    CommErrorAlert = false;
    return true;
}

// One record in program-load mode: count, address, data, then the board's sum of them.
bool RSComm::SendRecord(uint16_t address, const QByteArray& data) {
    QByteArray wire;
    wire.append(char(data.size()));
    wire.append(char(address >> 8));
    wire.append(char(address & 0xFF));
    wire.append(data);
    uint8_t sum = 0;
    for (char b : wire)
        sum = uint8_t(sum + uint8_t(b));
    Observed op(*this, LinkOperation::ProgramRecord,
                mObserver ? QStringLiteral("%1H").arg(address, 4, 16, QLatin1Char('0')).toUpper()
                          : QString(),
                mObserver ? QStringLiteral("%1 bytes").arg(data.size()) : QString());
    if (!SendRaw(wire))
        return false;
    // The sum may take the board a while: the wait is announced through the hook as any other.
    const MonoTime deadline = mClock.Now() + Seconds(1.0);
    ReplyWait wait;
    StartReplyWait(wait);
    bool answered = false;
    while (!(answered = CommObj->WaitForByte(WaitSlice(wait, deadline)))) {
        TickReplyWait(wait);
        if (!CommObj->IsOpen() || mClock.Now() >= deadline)
            break;
    }
    EndReplyWait(wait);
    if (!answered) {
        op.EndedWith(LinkOutcome::NoAnswer);
        return false;
    }
    const int answer = CommObj->ReadByte();
    if (mObserver && answer >= 0)
        mObserver->ByteReceived(uint8_t(answer));
    op.EndedWith(answer == sum ? LinkOutcome::Ok : LinkOutcome::WrongEcho);
    return answer == sum;
}

} // namespace quarvelta
