#pragma once
// The read-back after a program download: every byte the records put into the board is read
// again and compared with what was sent. A step machine driven like the download and the
// upload (see ProgramTransfer.h), one chunk of at most 16 bytes per step; it only reads, so a
// cancelled or abandoned verify leaves the board as it was.
#include "link/ProgramTransfer.h"

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace quarvelta {

// What a verify reads and what it expects there.
struct VerifyChunk {
    uint16_t address = 0;
    QByteArray expected; // 1..16 bytes from address on
};
struct VerifyPlan {
    std::vector<VerifyChunk> chunks; // in address order
    int bytes = 0;                   // bytes to read back
    // Bytes sent to FF00..FFFF: a read sequence starting with the high byte 0xFF is attention
    // to the board, so those cannot be read back byte by byte and are not compared.
    int unreadable = 0;
};

// Every address the records wrote, once, expecting the last record's byte where records
// overlap, and the identity's bytes where the download wrote them over the records' (ident
// holds the ten bytes written from EFF0H; empty when none were).
VerifyPlan PlanVerify(const std::vector<HexRecord>& sent, const QByteArray& ident = {});
// The ten bytes the download writes from EFF0H: the ident's character codes padded with
// zeros, then the checksum and revision values of the revision file.
QByteArray WrittenIdentBytes(const QString& ident, const QString& checksum,
                             const QString& revision);

struct VerifyOutcome {
    int compared = 0;  // bytes read back and compared
    int differing = 0; // of those, bytes that are not the file's
    int firstDifference = -1;
    uint8_t fileByte = 0, boardByte = 0; // at the first difference
};

class ProgramVerify final : public ProgramTransfer {
public:
    static constexpr uint32_t kChunkBytes = 16;

    ProgramVerify(RSComm& link, VerifyPlan plan);
    // For the download that has just finished: the records it sent and the identity it wrote.
    static VerifyPlan PlanAfter(const ProgramDownload& download, const RSComm& link);
    ~ProgramVerify() override { Abandon(); }

    bool RecordNext() const override;
    QString ProgressText() const override; // "Verifying Program at Address: 4000H"
    const VerifyPlan& Plan() const { return mPlan; }
    const VerifyOutcome& Outcome() const { return mOutcome; }

private:
    Step Advance() override;
    bool Cancellable() const override { return true; }
    void Stop(bool) override {}
    void Finish() override {}

    Step Begin();
    Step ReadNextChunk();
    std::optional<uint8_t> ReadBack(uint32_t address);
    Step Report();
    Step NotComplete(uint32_t address);
    QString UnreadableNote() const;

    VerifyPlan mPlan;
    VerifyOutcome mOutcome;
    bool mBegun = false;
    size_t mNext = 0;
};

} // namespace quarvelta
