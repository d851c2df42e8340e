// RSComm: reading the program out of the board into a file set the download accepts.
#include "link/BoardConstants.h"
#include "link/BoardTables.h"
#include "link/ErrorMessage.h"
#include "link/FieldReader.h"
#include "link/IntelHex.h"
#include "link/ProgramSetWriter.h"
#include "link/ProgramTransfer.h"
#include "link/Prompts.h"
#include "link/RSComm.h"
#include "link/SafeFiles.h"

#include <QFileInfo>

#include <algorithm>

namespace quarvelta {
namespace {

constexpr int kErrFileNotFound = 53;
constexpr int kErrPathAccess = 75;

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
    mFileSet.Derive(KDX_FileName);
    mFileSet.Settle(QStringLiteral("RSComm UploadFile"), mPrompts);
    const QFileInfo fi(KDX_FileName);
    if (!fi.isFile() || fi.size() == 0)
        return;
    QByteArray field;
    if (!mFileSet.ReadProgramFirstField(field, QStringLiteral("RSComm UploadFile"), mPrompts))
        return;
    mFileSet.FileBoardCode = uint8_t(field[0]);
    mFileSet.FileBoardName = BoardTypeName(mFileSet.FileBoardCode);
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

// The revision file's line: the eight ident bytes as they are, checksum and revision in
// mark-hex.
QByteArray RSComm::RevisionLine(const QByteArray& ident) const {
    return ident.left(8) + MarkHexByte(uint8_t(ident[8])) + MarkHexByte(uint8_t(ident[9])) + "\r\n";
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
    line = BoardFamilyCode(mFileSet.FileBoardCode).toLatin1() + QByteArray(34, '0') +
           QByteArray::number(v36) + "00" + QByteArray::number(v39) + QByteArray::number(v40) +
           "000%\r\n";
    return true;
}

// One 16-byte record of the program area, appended to the HEX text; false on a failed read.
bool RSComm::ReadProgramRecord(uint32_t address, QByteArray& hexText) {
    QByteArray data;
    for (uint32_t i = 0; i < ProgramUpload::kRecordBytes; ++i) {
        const QString v =
            CommError ? QString() : ReadAddress(QStringLiteral("B%1").arg(address + i));
        if (CommError || v.isEmpty())
            return false;
        data.append(char(LeadingNumber(v)));
    }
    hexText += HexRecordLine(uint16_t(address), data) + "\r\n";
    return true;
}

// Writes the file set only now that all of it has been read, so that a failed upload leaves
// an existing set as it was; the set is replaced as one unit (ProgramSetWriter.h).
bool RSComm::CommitUploadFiles(const QByteArray& rev, const QByteArray& lcf,
                               const QByteArray& hex) {
    // Nothing is written unless every file can be: a device or FIFO is never replaced.
    for (const QString& path : {mFileSet.HexFile, mFileSet.LcfFile, mFileSet.RevFile}) {
        const std::optional<QString> problem = WriteTargetProblem(path);
        if (problem && (path != mFileSet.LcfFile || !lcf.isEmpty())) {
            mPrompts.Tell(ErrorMessageText(kErrPathAccess, *problem), kUploadError,
                          PromptIcon::Information);
            return false;
        }
    }
    std::vector<ProgramSetFile> files = {{mFileSet.HexFile, hex}};
    if (!lcf.isEmpty())
        files.push_back({mFileSet.LcfFile, lcf});
    files.push_back({mFileSet.RevFile, rev});
    QString error;
    if (CommitProgramSet(mFileSet.CommitRecord, files, error))
        return true;
    mPrompts.Tell(ErrorMessageText(kErrPathAccess, error), kUploadError, PromptIcon::Information);
    return false;
}

// The board type from the development system's program file of the set. False when there is
// none: after the error message when the file is missing or unreadable, else with *empty set.
bool RSComm::ReadUploadBoardType(bool* empty) {
    *empty = false;
    if (!QFileInfo::exists(mFileSet.ProgramFile)) {
        mPrompts.Tell(
            ErrorMessageText(kErrFileNotFound,
                             QStringLiteral("File not found: %1").arg(mFileSet.ProgramFile)),
            kUploadError, PromptIcon::Information);
        return false;
    }
    QByteArray field;
    bool readFailed = false;
    if (!mFileSet.ReadProgramFirstField(field, kUploadError, mPrompts, &readFailed)) {
        *empty = !readFailed;
        return false;
    }
    mFileSet.FileBoardCode = uint8_t(field[0]);
    mFileSet.FileBoardName = BoardTypeName(mFileSet.FileBoardCode);
    return true;
}

void RSComm::UploadProgram() {
    if (Busy())
        return;
    Guard busy(*this);
    ProgramUpload(*this).RunToEnd([this] { PumpEvents(); });
}

} // namespace quarvelta
