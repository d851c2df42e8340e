/*
 * Plays the board in-process: Send runs each byte through the board model at once and queues the
 * answers with the clock time at which they become readable. BytesWaiting, ReadByte and
 * DiscardInput see only the ready front of that queue, while WaitForByte sleeps until the next
 * answer or the deadline. Send and WaitForByte need a successful Open first, and Open and Close
 * both empty the queue.
 */
#include "boardsim/SimulatedSerialPort.h"

namespace quarvelta {

bool SimulatedSerialPort::Open(PortError& error) {
    if (mOpenError) {
        error = *mOpenError;
        return false;
    }
    if (mOpen) {
        error = {8005, QStringLiteral("QUARVELTA.SerialPort"), QStringLiteral("Port already open")};
        return false;
    }
    mOpen = true;
    ++mOpenCount;
    mInput.clear();
    return true;
}

void SimulatedSerialPort::Close() {
    mOpen = false;
    mInput.clear();
}

int SimulatedSerialPort::BytesWaiting() {
    const MonoTime now = mClock.Now();
    int n = 0;
    for (const Pending& p : mInput) {
        // Answers keep their order, so a ready byte queued behind a late one does not count yet.
        if (p.readyAt > now)
            break;
        ++n;
    }
    return n;
}

int SimulatedSerialPort::ReadByte() {
    if (mInput.empty() || mInput.front().readyAt > mClock.Now())
        return -1;
    const int b = mInput.front().byte;
    mInput.pop_front();
    return b;
}

void SimulatedSerialPort::DiscardInput() {
    const MonoTime now = mClock.Now();
    while (!mInput.empty() && mInput.front().readyAt <= now)
        mInput.pop_front();
}

bool SimulatedSerialPort::Send(const QByteArray& bytes) {
    if (!mOpen)
        return false;
    for (char c : bytes) {
        const QByteArray reply = mBoard.Receive(uint8_t(c));
        const MonoTime at = mClock.Now() + mBoard.Faults().ReplyDelay(mBoard.BytesReceived());
        for (char r : reply)
            mInput.push_back({uint8_t(r), at});
    }
    return true;
}

bool SimulatedSerialPort::WaitForByte(MonoTime deadline) {
    if (!mOpen)
        return false;
    // The byte stays queued; the caller fetches it with ReadByte.
    if (!mInput.empty() && mInput.front().readyAt <= deadline) {
        mClock.SleepUntil(mInput.front().readyAt);
        return true;
    }
    mClock.SleepUntil(deadline);
    return false;
}

} // namespace quarvelta
