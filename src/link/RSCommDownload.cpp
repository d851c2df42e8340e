// RSComm: the controller program's file set, its checks, and the download into the board.
#include "link/BoardConstants.h"
#include "link/BoardTables.h"
#include "link/ErrorMessage.h"
#include "link/FieldReader.h"
#include "link/IntelHex.h"
#include "link/ProgramTransfer.h"
#include "link/Prompts.h"
#include "link/RSComm.h"
#include "link/RSCommObserved.h"
#include "link/SafeFiles.h"

#include <QDir>
#include <QFileInfo>

namespace quarvelta {
namespace {

constexpr int kErrPathAccess = 75;
// In program-load mode the board takes 0xFF in the count position as "leave the mode", so a
// record never goes out with 255 bytes: longer file records are sent in two halves.
constexpr int kMaxWireRecord = 254;

const QString kCrLf = QStringLiteral("\r\n");
const QString kDownload = QStringLiteral("Program Download");

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

void RSComm::DownloadFile(const QString& KDX_FileName) {
    if (Busy())
        return;
    Guard busy(*this);
    mTransfer.ProgramValid = false;
    mTransfer.FileProblem.clear();
    if (!QFileInfo::exists(KDX_FileName)) // anything else there is refused by the reader
        return;
    mFileSet.Derive(KDX_FileName);
    if (!mFileSet.Settle(QStringLiteral("RSComm-Download File"), mPrompts))
        return;
    QByteArray field;
    if (!mFileSet.ReadProgramFirstField(field, QStringLiteral("RSComm-Download File"), mPrompts))
        return;
    mFileSet.FileBoardCode = uint8_t(field[0]);
    mFileSet.FileBoardName = BoardTypeName(mFileSet.FileBoardCode);
    const QString base = QFileInfo(KDX_FileName).completeBaseName();
    switch (ProgramKindOf(mFileSet.FileBoardCode)) {
    case ProgramKind::Logic:
    case ProgramKind::LogicConfig: {
        bool valid = mFileSet.SetProgramIdent(mFileSet.RevFile, mPrompts);
        if (!valid)
            mPrompts.Tell(Native(mFileSet.RevFile) + QStringLiteral(" Revision File is Not Valid") +
                              kCrLf + kCrLf + QStringLiteral("Program Downloaded Halted!"),
                          kDownload, PromptIcon::Warning);
        if (ProgramKindOf(mFileSet.FileBoardCode) == ProgramKind::LogicConfig &&
            !mFileSet.SetProgramConfig(mFileSet.LcfFile, mPrompts)) {
            valid = false;
            mPrompts.Tell(Native(mFileSet.LcfFile) +
                              QStringLiteral(" Configuration File is Not Valid") + kCrLf + kCrLf +
                              QStringLiteral("Program Downloaded Halted!"),
                          kDownload, PromptIcon::Warning);
        }
        mTransfer.ProgramValid = valid;
        break;
    }
    case ProgramKind::Pls:
        mPrompts.Tell(base + QStringLiteral(" file is a PLS target board program.") + kCrLf +
                          QStringLiteral("Open PLS program to download to target board.") + kCrLf +
                          kCrLf + QStringLiteral("Program Downloaded Halted."),
                      QStringLiteral("PLS Program Download"), PromptIcon::Information);
        break;
    case ProgramKind::Incompatible:
        mPrompts.Tell(base + QStringLiteral(" file is incompatible with target board.") + kCrLf +
                          kCrLf + QStringLiteral("Program Downloaded Halted!"),
                      kDownload, PromptIcon::Error);
        break;
    }
}

// Reads and checks the whole HEX file before the board is touched, and gives the records as
// they go on the wire. False (after its message) when the download must not go on; the file
// checks then put the link back online, since the board was left as it was.
bool RSComm::LoadHexFile(std::vector<HexRecord>& records) {
    const QFileInfo fi(mFileSet.HexFile);
    if (!fi.exists()) {
        mPrompts.Tell(Native(mFileSet.HexFile) + QStringLiteral(" File Does Not Exist.") + kCrLf +
                          kCrLf + QStringLiteral("Program Downloaded Halted"),
                      kDownload, PromptIcon::Information);
        OnlineMode = true;
        return false;
    }
    if (fi.size() == 0 && fi.isFile()) { // a device or FIFO is refused by the reader below
        mPrompts.Tell(Native(mFileSet.HexFile) + QStringLiteral(" File is Not Valid") + kCrLf +
                          kCrLf + QStringLiteral("Program Downloaded Halted"),
                      kDownload, PromptIcon::Warning);
        OnlineMode = true;
        return false;
    }
    QString error;
    const std::optional<QByteArray> text =
        ReadFileHead(mFileSet.HexFile, kMaxHexFileBytes + 1, &error);
    if (!text) {
        // An error, not one of the file checks: the link stays offline and the set must be
        // chosen again, as after any other error of the download.
        mTransfer.ProgramValid = false;
        mPrompts.Tell(ErrorMessageText(kErrPathAccess, error), QStringLiteral("RSComm DumpProgram"),
                      PromptIcon::Information);
        return false;
    }
    HexImage image = ParseIntelHex(*text);
    if (!image.valid) {
        mTransfer.FileProblem = image.Problem();
        mTransfer.ProgramValid = false;
        mPrompts.Tell(QStringLiteral("Currently Selected Program is Invalid.") + kCrLf + kCrLf +
                          QStringLiteral("Program Download Halted!"),
                      QStringLiteral("Program Dump"), PromptIcon::Warning);
        OnlineMode = true;
        return false;
    }
    records.clear();
    for (const HexRecord& r : image.records) {
        const qsizetype chunk = r.data.size() > kMaxWireRecord ? 128 : r.data.size();
        for (qsizetype at = 0; at < r.data.size(); at += chunk)
            records.push_back({uint16_t(r.address + at), r.data.mid(at, chunk), r.line});
    }
    mTransfer.RecordsTotal = int(records.size());
    return true;
}

// Arms program-load mode: the load-enable key, the fault code cleared. The pause and the
// attention that follow are steps of their own.
void RSComm::PrepareBoardForLoad() {
    if (!CommError)
        WriteWithRetry(QStringLiteral("B%1").arg(board::kLoadEnableAddress),
                       QString::number(board::kLoadEnableValue));
    if (!CommError)
        WriteWithRetry(QStringLiteral("B%1").arg(board::kFaultCodeAddress), QStringLiteral("0"));
}

void RSComm::WriteProgramConfig() {
    const int values[3] = {mFileSet.LcfValue40 == 1   ? 5
                           : mFileSet.LcfValue40 == 2 ? 10
                                                      : 20,
                           mFileSet.LcfValue39,
                           mFileSet.LcfValue36 == 1   ? 3
                           : mFileSet.LcfValue36 == 2 ? 5
                                                      : 12};
    bool written = true;
    for (int i = 0; i < 3 && written; ++i) {
        WriteWithRetry(QStringLiteral("B%1").arg(board::kConfigAddress + i),
                       QString::number(values[i]));
        // A write whose echo failed twice did not reach the board either.
        written = !CommError && !WriteFailed;
    }
    if (!written)
        mPrompts.Tell(QStringLiteral("Could Not Set Program Configuration in PLC!"),
                      QStringLiteral("Program Config Download"), PromptIcon::Error);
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

// The identity goes into the board after the program; false when it could not be written.
bool RSComm::WriteProgramIdent() {
    mTransfer.WritingIdent = true;
    const QString ident = mFileSet.ProgIdent.trimmed() + QString(8, QChar(0));
    QList<QPair<int, QString>> writes;
    for (int i = 0; i < 8; ++i)
        writes.append({board::kIdentAddress + i, QString::number(ident[i].unicode() & 0xFF)});
    writes.append({board::kIdentChecksumAddress, mFileSet.ProgChecksum});
    writes.append({board::kIdentRevisionAddress, mFileSet.ProgRevision});
    for (const auto& [address, value] : writes) {
        WriteWithRetry(QStringLiteral("B%1").arg(address), value);
        if (CommError || WriteFailed) {
            mPrompts.Tell(QStringLiteral("Could Not Send Program Ident and Revision to PLC!"),
                          kDownload, PromptIcon::Error);
            return false;
        }
    }
    return true;
}

void RSComm::DumpProgram() {
    if (Busy())
        return;
    Guard busy(*this);
    ProgramDownload(*this).RunToEnd([this] { PumpEvents(); });
}

} // namespace quarvelta
