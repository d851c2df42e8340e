#pragma once
// What the link's own operation objects (the PLS channel operations, the program transfers)
// may do with the link beyond its public face: exchange bytes, switch modes, hold the link
// busy, write inside an operation, and the transfers' state and file set. Only the link's files
// include this.
#include "link/RSComm.h"

namespace quarvelta {

class LinkAccess {
public:
    explicit LinkAccess(RSComm& link) : mLink(link) {}

    // Keeps the link's Busy() true for the length of one public operation.
    using Operation = RSComm::Guard;

    // One byte out and its reply (protocol::kNoReply when none came); after a time-out the reply
    // to the resynchronising attention. For attention itself, where that is the same answer.
    int ExchangeByte(int value, bool noReply, bool discardFirst) {
        return mLink.ExchangeByte(value, noReply, discardFirst);
    }
    // One byte of a sequence that the board counts byte by byte, rest the bytes that still
    // belong to it: the answer, protocol::kLostReply when the answer was lost (the link has
    // sent the rest and resynchronised with attention), or protocol::kNoReply.
    int ExchangeInSequence(int value, const QByteArray& rest) {
        RSComm::Resync plan;
        plan.rest = rest;
        return mLink.ExchangeInSequence(value, plan);
    }
    // Attention and the mode byte; false when the board did not take it. rest: the bytes the
    // board counts after the mode byte (a PLS command's values), sent if its answer is lost.
    bool SetLinkMode(int mode, int modeByte, const QByteArray& rest = {}) {
        return mLink.SetLinkMode(mode, modeByte, rest);
    }
    // Forgets the mode, so that the next operation switches again.
    void ResetLinkMode() { mLink.LinkMode = 0; }
    Clock& LinkClock() { return mLink.mClock; }
    RSComm& Link() { return mLink; }
    // The port of the open link (nullptr before the first successful opening).
    SerialPort* Port() { return mLink.CommObj; }
    // One byte's read sequence, inside the caller's operation.
    QString ReadAddress(const QString& Add) { return mLink.ReadAddress(Add); }

    // The program transfers' state and their file set.
    TransferState& Transfer() { return mLink.mTransfer; }
    ProgramFileSet& Files() { return mLink.mFileSet; }

    // One write with the link's retry and messages, inside the caller's operation, and
    // whether its echo failed twice (the byte did not reach the board).
    void WriteWithRetry(const QString& Add, const QString& DataValue) {
        mLink.WriteWithRetry(Add, DataValue);
    }
    bool WriteFailed() const { return mLink.WriteFailed; }
    // Tells the link's write journal of a value an operation has written.
    void JournalWrite(const QString& address, const QString& value) {
        mLink.JournalWrite(address, value);
    }
    // One program-load record and the board's sum of it.
    bool SendRecord(uint16_t address, const QByteArray& data) {
        return mLink.SendRecord(address, data);
    }

private:
    RSComm& mLink;
};

} // namespace quarvelta
