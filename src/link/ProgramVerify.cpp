// The program verify: the bytes sent by the download read back one chunk per step.
#include "link/ProgramVerify.h"

#include "link/Address.h"
#include "link/BoardConstants.h"
#include "link/Prompts.h"
#include "link/RSComm.h"

#include <array>

namespace quarvelta {
namespace {

const QString kVerify = QStringLiteral("Program Verify");
// From here on the high address byte is 0xFF, the board's attention byte.
constexpr uint32_t kFirstUnreadable = 0xFF00;

// The value is padded to two hex digits, so 10 reads 0AH and 255 reads FFH.
QString ByteText(uint8_t b) {
    return QStringLiteral("%1H").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// Works on a 64K image of the board's memory with a flag per address. Playing the records into it
// in sending order lets a later record overwrite an earlier one, and scanning it upwards gives
// each address once, in order, however the records were arranged.
VerifyPlan PlanVerify(const std::vector<HexRecord>& sent, const QByteArray& ident) {
    std::vector<uint8_t> expected(0x10000, 0);
    std::vector<bool> written(0x10000, false);
    for (const HexRecord& r : sent)
        for (qsizetype i = 0; i < r.data.size(); ++i) {
            // Addresses wrap at 64K: the second byte of a record at FFFFH lands at 0000H. The mask
            // also keeps the index inside both vectors.
            const uint32_t at = (uint32_t(r.address) + uint32_t(i)) & 0xFFFF;
            expected[at] = uint8_t(r.data[i]);
            written[at] = true;
        }
    for (qsizetype i = 0; i < ident.size(); ++i) {
        const uint32_t at = uint32_t(board::kIdentAddress) + uint32_t(i);
        // The identity only replaces bytes that a record also wrote; an identity address outside
        // the records stays out of the plan.
        if (at < expected.size() && written[at])
            expected[at] = uint8_t(ident[i]);
    }
    VerifyPlan plan;
    for (uint32_t at = 0; at < 0x10000; ++at) {
        if (!written[at])
            continue;
        // Counted apart from plan.bytes, so the totals shown to the user cover only what is read
        // back.
        if (at >= kFirstUnreadable) {
            ++plan.unreadable;
            continue;
        }
        // True when the address extends the last chunk without a gap and the chunk has room. After
        // 16 bytes from 4000H, 4010H is adjacent but the chunk is full, so a new one starts there.
        const auto follows = [&plan, at] {
            const VerifyChunk& c = plan.chunks.back();
            const auto n = uint32_t(c.expected.size());
            return c.address + n == at && n < ProgramVerify::kChunkBytes;
        };
        // The empty test must come first, because follows() looks at the last chunk.
        if (plan.chunks.empty() || !follows())
            plan.chunks.push_back({uint16_t(at), {}});
        plan.chunks.back().expected.append(char(expected[at]));
        ++plan.bytes;
    }
    return plan;
}

QByteArray WrittenIdentBytes(const QString& ident, const QString& checksum,
                             const QString& revision) {
    QByteArray bytes(board::kIdentLength, '\0');
    const QString trimmed = ident.trimmed();
    // A longer ident is cut at kIdentLength; a shorter one keeps the zeros the array was filled
    // with.
    for (int i = 0; i < board::kIdentLength && i < trimmed.size(); ++i)
        bytes[i] = char(trimmed[i].unicode() & 0xFF);
    // Checksum first, then revision, one byte each. A text without a value gives 0, and a larger
    // value keeps its low byte: 300 becomes 44.
    for (const QString& text : {checksum, revision})
        bytes.append(char(CleanValueText(text).value.value_or(0) & 0xFF));
    return bytes;
}

// The progress counts are the verify's from the start: the download's full counts would read
// as a transfer that only has to finish.
ProgramVerify::ProgramVerify(RSComm& link, VerifyPlan plan)
    : ProgramTransfer(link), mPlan(std::move(plan)) {
    SetRecordCounts(0, int(mPlan.chunks.size()));
}

VerifyPlan ProgramVerify::PlanAfter(const ProgramDownload& download, const RSComm& link) {
    return PlanVerify(download.SentRecords(),
                      WrittenIdentBytes(link.ProgramIdentOnDisk(), link.ProgramChecksumOnDisk(),
                                        link.ProgramRevisionOnDisk()));
}

// ProgressText relies on this test before it indexes the chunks with mNext.
bool ProgramVerify::RecordNext() const {
    return !Ended() && mBegun && mNext < mPlan.chunks.size();
}

QString ProgramVerify::ProgressText() const {
    if (!RecordNext())
        return {};
    return QStringLiteral("Verifying Program at Address: ") +
           AddressText(mPlan.chunks[mNext].address);
}

// The first step only begins and reads nothing, unless it ends the verify. A plan of two chunks
// takes three steps, the last of which also reports.
ProgramTransfer::Step ProgramVerify::Advance() {
    if (!mBegun)
        return Begin();
    if (mNext < mPlan.chunks.size())
        return ReadNextChunk();
    return Report();
}

ProgramTransfer::Step ProgramVerify::Begin() {
    if (RefusedOffline(kVerify))
        return End(Step::Failed);
    mBegun = true;
    // Without chunks there is nothing to step through, so the result is reported at once.
    return mPlan.chunks.empty() ? Report() : Step::Continue;
}

// One byte; a wrong echo is read once more (the read switches the board's mode afresh).
std::optional<uint8_t> ProgramVerify::ReadBack(uint32_t address) {
    // A link error ends the attempts at once; only an empty answer without one leads to the second
    // read.
    for (int attempt = 0; attempt < 2 && !mLink.CommError; ++attempt) {
        const QString v = ReadBoardByte(address);
        if (!v.isEmpty() && !mLink.CommError)
            return uint8_t(LeadingNumber(v) & 0xFF);
    }
    return std::nullopt;
}

// A differing byte does not stop the reading, so the report can give the full number of
// differences. Only a byte that cannot be read ends the verify early.
ProgramTransfer::Step ProgramVerify::ReadNextChunk() {
    const VerifyChunk& c = mPlan.chunks[mNext];
    for (qsizetype i = 0; i < c.expected.size(); ++i) {
        const uint32_t at = uint32_t(c.address) + uint32_t(i);
        const std::optional<uint8_t> board = ReadBack(at);
        if (!board)
            return NotComplete(at);
        const uint8_t file = uint8_t(c.expected[i]);
        // Counted byte by byte, not per chunk: if the third chunk fails at its fifth byte after
        // two full ones, 36 bytes are reported as compared.
        ++mOutcome.compared;
        if (*board == file)
            continue;
        // The old count is tested, so only the first difference is recorded. As chunks run in
        // address order, it is also the lowest differing address.
        if (mOutcome.differing++ == 0) {
            mOutcome.firstDifference = int(at);
            mOutcome.fileByte = file;
            mOutcome.boardByte = *board;
        }
    }
    ++mNext;
    SetRecordCounts(int(mNext), int(mPlan.chunks.size()));
    return mNext < mPlan.chunks.size() ? Step::Continue : Report();
}

QString ProgramVerify::UnreadableNote() const {
    if (mPlan.unreadable == 0)
        return {};
    return QStringLiteral("\r\n\r\n%1 byte(s) at FF00H to FFFFH cannot be read back over the "
                          "link and were not compared.")
        .arg(mPlan.unreadable);
}

// A difference ends the verify as Failed even though every planned byte was read. Unlike
// NotComplete, this leaves OnlineMode alone.
ProgramTransfer::Step ProgramVerify::Report() {
    if (mOutcome.differing == 0) {
        LinkPrompts().Tell(QStringLiteral("Program Verify Complete!\r\n\r\nAll %1 bytes sent were "
                                          "read back: the program in the board is the file's.")
                                   .arg(mOutcome.compared) +
                               UnreadableNote(),
                           kVerify, PromptIcon::Information);
        return End(Step::Finished);
    }
    // The first arg call fills %1 to %3 together; each later one takes the lowest marker left, so
    // differing must come before compared.
    LinkPrompts().Tell(
        QStringLiteral("The program in the board is not the file's!\r\n\r\nFirst difference at "
                       "address %1: the file has %2, the board %3.\r\n%4 of %5 bytes differ.")
                .arg(AddressText(uint32_t(mOutcome.firstDifference)), ByteText(mOutcome.fileByte),
                     ByteText(mOutcome.boardByte))
                .arg(mOutcome.differing)
                .arg(mOutcome.compared) +
            UnreadableNote() +
            QStringLiteral("\r\n\r\nDownload the program again before the machine runs."),
        kVerify, PromptIcon::Error);
    return End(Step::Failed);
}

// The board stopped answering: what was compared so far is said, and the tool goes offline as
// after any transfer the board dropped out of.
ProgramTransfer::Step ProgramVerify::NotComplete(uint32_t address) {
    QString text = QStringLiteral("Program Verify Not Complete!\r\n\r\nAddress %1 could not be "
                                  "read back from the board; %2 of %3 bytes were compared")
                       .arg(AddressText(address))
                       .arg(mOutcome.compared)
                       .arg(mPlan.bytes);
    // Differences found before the board fell silent are still told, since they already show that
    // the program is wrong.
    text += mOutcome.differing > 0
                ? QStringLiteral(", and the program in the board is not the file's: first "
                                 "difference at address %1.")
                      .arg(AddressText(uint32_t(mOutcome.firstDifference)))
                : QStringLiteral(".");
    LinkPrompts().Tell(text, kVerify, PromptIcon::Error);
    mLink.OnlineMode = false;
    return End(Step::Failed);
}

} // namespace quarvelta
