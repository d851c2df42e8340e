// RSComm: reading the program out of the board into a file set the download accepts.
#include "link/BoardConstants.h"
#include "link/BoardTables.h"
#include "link/FieldReader.h"
#include "link/IntelHex.h"
#include "link/RSComm.h"
#include "link/SafeFiles.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <memory>

namespace quarvelta {
namespace {

constexpr int kErrFileNotFound = 53;
constexpr int kErrPathAccess = 75;
constexpr int kRecordBytes = 16;

const QString kUpload = QStringLiteral("Program Upload");
const QString kUploadError = QStringLiteral("RSComm-Upload Program");

QByteArray MarkHexByte(int value) {
    return quarvelta::HEX2MarkHEX(
               QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper())
        .toLatin1();
}

} // namespace

void RSComm::UploadFile(const QString& KDX_FileName) {
    if (Busy())
        return;
    Guard busy(*this);
    DeriveFileSet(KDX_FileName);
    const QFileInfo fi(KDX_FileName);
    if (!fi.isFile() || fi.size() == 0)
        return;
    QByteArray field;
    if (!ReadProgramFirstField(field, QStringLiteral("RSComm UploadFile")))
        return;
    FileBoardCode = uint8_t(field[0]);
    FileBoardName = TargetboardName(FileBoardCode);
}

// The ten identity bytes; false on a failed read.
bool RSComm::ReadBoardIdent(QByteArray& ident) {
    ident.clear();
    for (int i = 0; i < 10; ++i) {
        const QString v = ReadAddress(QStringLiteral("B%1").arg(board::kIdentAddress + i));
        // An unreadable byte is a failure too: a zero in its place would be a wrong identity.
        if (CommError || v.isEmpty())
            return false;
        ident.append(char(LeadingNumber(v)));
    }
    return true;
}

// The configuration file's line from the configuration bytes; false on a failed read.
bool RSComm::ReadConfigLine(QByteArray& line) {
    int bytes[3] = {0, 0, 0}; // B8190, B8189, B8188
    for (int i = 0; i < 3; ++i) {
        const QString v = ReadAddress(QStringLiteral("B%1").arg(board::kConfigAddress + 2 - i));
        if (CommError || v.isEmpty())
            return false;
        bytes[i] = int(LeadingNumber(v));
    }
    const int v36 = bytes[0] == 3 ? 1 : bytes[0] == 5 ? 2 : 3;
    const int v39 = std::min(bytes[1], 9); // one digit is all the file has room for
    const int v40 = bytes[2] == 5 ? 1 : bytes[2] == 10 ? 2 : 3;
    line = BoardFamilyCode(FileBoardCode).toLatin1() + QByteArray(34, '0') +
           QByteArray::number(v36) + "00" + QByteArray::number(v39) + QByteArray::number(v40) +
           "000%\r\n";
    return true;
}

// The program area as HEX text, one record per 16 bytes, then the end record.
bool RSComm::ReadProgramArea(QByteArray& hexText) {
    const ProgramArea area = ProgramAreaOf(FileBoardCode);
    mRecordsTotal = int(area.length / kRecordBytes);
    mCurrentProgramAdd = QStringLiteral(" ");
    for (uint32_t at = area.start; at < area.start + area.length; at += kRecordBytes) {
        mCurrentProgramAdd = QStringLiteral("%1H").arg(at, 4, 16, QLatin1Char('0')).toUpper();
        PumpEvents();
        QByteArray data;
        for (uint32_t i = 0; i < kRecordBytes; ++i) {
            const QString v =
                CommError ? QString() : ReadAddress(QStringLiteral("B%1").arg(at + i));
            if (CommError || v.isEmpty())
                return false;
            data.append(char(LeadingNumber(v)));
        }
        hexText += HexRecordLine(uint16_t(at), data) + "\r\n";
        ++mRecordsDone;
    }
    hexText += HexEndRecord() + "\r\n";
    return true;
}

// Writes the file set only now that all of it has been read, each file replaced atomically,
// so that a failed upload leaves an existing set as it was.
bool RSComm::CommitUploadFiles(const QByteArray& rev, const QByteArray& lcf,
                               const QByteArray& hex) {
    // Nothing is written unless every file can be: a device or FIFO is never replaced.
    for (const QString& path : {HexFile, LcfFile, RevFile}) {
        const std::optional<QString> problem = WriteTargetProblem(path);
        if (problem && (path != LcfFile || !lcf.isEmpty())) {
            mPrompts.Tell(ErrorMessageText(kErrPathAccess, *problem), kUploadError,
                          PromptIcon::Information);
            return false;
        }
    }
    const QList<QPair<QString, QByteArray>> files = {
        {HexFile, hex}, {LcfFile, lcf}, {RevFile, rev}};
    std::vector<std::unique_ptr<QSaveFile>> open;
    QString error;
    for (const auto& [path, content] : files) {
        if (path == LcfFile && lcf.isEmpty())
            continue;
        auto f = std::make_unique<QSaveFile>(path);
        if (!f->open(QIODevice::WriteOnly) || f->write(content) != content.size()) {
            error = QStringLiteral("Cannot write %1: %2").arg(path, f->errorString());
            break;
        }
        open.push_back(std::move(f));
    }
    for (auto& f : open)
        if (error.isEmpty() && !f->commit())
            error = QStringLiteral("Cannot write %1: %2").arg(f->fileName(), f->errorString());
    if (error.isEmpty())
        return true;
    mPrompts.Tell(ErrorMessageText(kErrPathAccess, error), kUploadError, PromptIcon::Information);
    return false;
}

void RSComm::UploadNotComplete() {
    mPrompts.Tell(QStringLiteral("Program Upload Not Complete!\r\n\r\nHEX file not created."),
                  kUpload, PromptIcon::Error);
    OnlineMode = false;
    mInUploadMode = false;
}

void RSComm::UploadProgram() {
    if (Busy())
        return;
    Guard busy(*this);
    mTransferComplete = false;
    mRecordsDone = mRecordsTotal = 0;
    mReadingIdent = false;
    mCurrentProgramAdd = QStringLiteral(" ");
    if (!mInUploadMode)
        return;
    if (!OnlineMode) {
        mPrompts.Tell(
            QStringLiteral("Program is Currently OFFLINE.\r\n\r\nSwitch to ONLINE MODE to "
                           "Continue."),
            kUpload, PromptIcon::Information);
        mInUploadMode = false;
        return;
    }
    mReadingIdent = true;
    QByteArray ident;
    const bool identRead = ReadBoardIdent(ident);
    mReadingIdent = false;
    if (!identRead) {
        mInUploadMode = false;
        return;
    }
    const QByteArray rev =
        ident.left(8) + MarkHexByte(uint8_t(ident[8])) + MarkHexByte(uint8_t(ident[9])) + "\r\n";
    if (!QFileInfo::exists(ProgramFile)) {
        mInUploadMode = false;
        mPrompts.Tell(ErrorMessageText(kErrFileNotFound,
                                       QStringLiteral("File not found: %1").arg(ProgramFile)),
                      kUploadError, PromptIcon::Information);
        return;
    }
    QByteArray field;
    if (!ReadProgramFirstField(field, kUploadError)) {
        mInUploadMode = false;
        return;
    }
    FileBoardCode = uint8_t(field[0]);
    FileBoardName = TargetboardName(FileBoardCode);
    QByteArray lcf, hex;
    if ((IsConfigBoard(FileBoardCode) && !ReadConfigLine(lcf)) || !ReadProgramArea(hex)) {
        UploadNotComplete();
        return;
    }
    if (!CommitUploadFiles(rev, lcf, hex)) {
        mInUploadMode = false;
        return;
    }
    mPrompts.Tell(QStringLiteral("Program Upload Complete!"), kUpload, PromptIcon::Information);
    OnlineMode = true;
    mInUploadMode = false;
    mTransferComplete = true;
}

} // namespace quarvelta
