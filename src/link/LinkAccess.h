#pragma once
// What the link's own operation objects (the PLS channel operations, the program transfers)
// may do with the link beyond its public face: exchange bytes, switch modes, hold the link
// busy, and the transfers' steps and state. Only the link's files include this.
#include "link/RSComm.h"

namespace quarvelta {

class LinkAccess {
public:
    explicit LinkAccess(RSComm& link) : mLink(link) {}

    // Keeps the link's Busy() true for the length of one public operation.
    using Operation = RSComm::Guard;

    // One byte out and its reply (protocol::kNoReply when none came).
    int Exchange(int value) { return mLink.ExchangeByte(value, false, false); }
    int ExchangeByte(int value, bool noReply, bool discardFirst) {
        return mLink.ExchangeByte(value, noReply, discardFirst);
    }
    // Attention and the mode byte; false when the board did not take it.
    bool SetLinkMode(int mode, int modeByte) { return mLink.SetLinkMode(mode, modeByte); }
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

    // Download steps (ProgramDownload runs them in order).
    bool LoadHexFile(std::vector<HexRecord>& records) { return mLink.LoadHexFile(records); }
    void PrepareBoardForLoad() { mLink.PrepareBoardForLoad(); }
    void WriteProgramConfig() { mLink.WriteProgramConfig(); }
    bool SendRecord(uint16_t address, const QByteArray& data) {
        return mLink.SendRecord(address, data);
    }
    bool WriteProgramIdent() { return mLink.WriteProgramIdent(); }

    // Upload steps (ProgramUpload runs them in order).
    bool ReadBoardIdent(QByteArray& ident) { return mLink.ReadBoardIdent(ident); }
    QByteArray RevisionLine(const QByteArray& ident) const { return mLink.RevisionLine(ident); }
    bool ReadUploadBoardType(bool* empty) { return mLink.ReadUploadBoardType(empty); }
    bool ReadConfigLine(QByteArray& line) { return mLink.ReadConfigLine(line); }
    bool ReadProgramRecord(uint32_t address, QByteArray& hexText) {
        return mLink.ReadProgramRecord(address, hexText);
    }
    bool CommitUploadFiles(const QByteArray& rev, const QByteArray& lcf, const QByteArray& hex) {
        return mLink.CommitUploadFiles(rev, lcf, hex);
    }

private:
    RSComm& mLink;
};

} // namespace quarvelta
