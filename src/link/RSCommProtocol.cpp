// The byte exchange with the board: time-outs, resynchronisation, modes, reads and writes.
#include "link/RSComm.h"

namespace quarvelta {
namespace {

const QString kCommWarning = QStringLiteral("WARNING - Communication Error!");

} // namespace

// Handles a passed deadline: resynchronises after the first and second time-out and asks the
// user after the third. Returns true when the exchange must give up.
bool RSComm::WaitTimedOut(MonoTime& deadline, int& timeouts) {
    LinkMode = 0;
    CommError = true;
    CommErrorAlert = true;
    ++timeouts;
    if (timeouts >= 3) {
        const PromptAnswer a = mPrompts.Ask(
            QStringLiteral("Cannot Communicate with Target Board.\rVerify RS-232 Cable is "
                           "Connected Between\rCOMM Port and PROG Port."),
            kCommWarning, PromptIcon::Error, PromptButtons::RetryCancel);
        if (a != PromptAnswer::Retry)
            return true;
        // The answer came after the resynchronisation window had run out: start it again.
        timeouts = 1;
    }
    CommError = false;
    CommObj->DiscardInput();
    CommObj->Send(QByteArray(1, char(kAttention)));
    deadline = mClock.Now() + Seconds(2.0);
    return false;
}

int RSComm::ExchangeByte(int value, bool noReply, bool discardFirst) {
    if (CommError) {
        mLastResult = LinkResult::CommFailure;
        return kNoReply;
    }
    if (CommObj == nullptr || !CommObj->IsOpen()) {
        LinkMode = 0;
        CommError = true;
        mLastResult = LinkResult::CommFailure;
        return kNoReply;
    }
    if (discardFirst)
        CommObj->DiscardInput();
    CommObj->Send(QByteArray(1, char(uint8_t(value))));
    CommErrorAlert = false;
    if (noReply)
        return 0;
    MonoTime deadline = mClock.Now() + Seconds(1.0);
    int timeouts = 0;
    for (;;) {
        if (CommObj->WaitForByte(deadline)) {
            const int b = CommObj->ReadByte();
            if (b >= 0) {
                CommErrorAlert = false;
                return b;
            }
        }
        if (!CommObj->IsOpen() || (mClock.Now() >= deadline && WaitTimedOut(deadline, timeouts))) {
            CommError = true;
            mLastResult = LinkResult::CommFailure;
            return kNoReply;
        }
    }
}

bool RSComm::SetLinkMode(int mode, int modeByte) {
    LinkMode = 0;
    MonoTime deadline = mClock.Now() + Seconds(2.0);
    while (LinkMode != mode) {
        if (mClock.Now() > deadline) {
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
        const int r = ExchangeByte(kAttention, false, true);
        if (r == kNoReply)
            return false;
        if (r != kAcknowledge)
            continue;
        const int r2 = ExchangeByte(modeByte, false, false);
        if (r2 == kNoReply)
            return false;
        LinkMode = r2 == kAcknowledge ? mode : 0;
    }
    return true;
}

bool RSComm::RefuseEntry(const QString& message, LinkResult why) {
    mPrompts.Tell(message, QStringLiteral("ENTRY ALERT"), PromptIcon::Error);
    mLastResult = why;
    return false;
}

bool RSComm::ReadBytes(const ParsedAddress& a, std::array<int, 4>& bytes) {
    bytes = {0, 0, 0, 0};
    for (int i = 0; i < a.Width(); ++i) {
        const int64_t at = a.number + i;
        const int high = int(at / 256);
        const int echo = ExchangeByte(high, false, false);
        if (echo == kNoReply)
            return false;
        if (echo != high) {
            LinkMode = 0;
            mLastResult = LinkResult::EchoMismatch;
            return false;
        }
        const int data = ExchangeByte(int(at % 256), false, false);
        if (data == kNoReply)
            return false;
        bytes[size_t(i)] = data;
    }
    return true;
}

QString RSComm::ReadAddress(const QString& Add) {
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
    return QString::number(JoinValue(a, bytes));
}

QString RSComm::RSRead(const QString& Add) {
    if (Busy()) {
        mLastResult = LinkResult::Busy;
        return QStringLiteral("0");
    }
    Guard busy(*this);
    mLastResult = LinkResult::Ok;
    const QString v = ReadAddress(Add);
    return v.isEmpty() ? QStringLiteral("0") : v;
}

// Sends one byte of a write and compares its echo; false when the write must not go on.
bool RSComm::SendEchoed(int value) {
    const int echo = ExchangeByte(value, false, false);
    if (echo == kNoReply)
        return false;
    if (echo != value) {
        WriteFailed = true;
        return false;
    }
    return true;
}

void RSComm::WriteAddress(const QString& Add, const QString& DataValue) {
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
    for (int i = 0; i < a.Width(); ++i) {
        const int64_t at = a.number + i;
        if (!SendEchoed(int(at / 256)) || !SendEchoed(int(at % 256)) ||
            !SendEchoed(bytes[size_t(i)]))
            break;
    }
    if (WriteFailed) {
        LinkMode = 0;
        mLastResult = LinkResult::EchoMismatch;
    }
}

void RSComm::RSWrite(const QString& Add, const QString& DataValue) {
    if (Busy()) {
        mLastResult = LinkResult::Busy;
        return;
    }
    Guard busy(*this);
    mLastResult = LinkResult::Ok;
    WriteAddress(Add, DataValue);
    if (WriteFailed) {
        mLastResult = LinkResult::Ok;
        WriteAddress(Add, DataValue);
    }
}

} // namespace quarvelta
