// RSComm: choosing the controller program's file set for a download or an upload, and running
// either to its end in one call (the steps are in ProgramDownload.cpp and ProgramUpload.cpp).
#include "link/BoardTables.h"
#include "link/FieldReader.h"
#include "link/ProgramTransfer.h"
#include "link/Prompts.h"
#include "link/RSComm.h"

#include <QDir>
#include <QFileInfo>

namespace quarvelta {
namespace {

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

void RSComm::DumpProgram() {
    if (Busy())
        return;
    Guard busy(*this);
    ProgramDownload(*this).RunToEnd([this] { PumpEvents(); });
}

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

void RSComm::UploadProgram() {
    if (Busy())
        return;
    Guard busy(*this);
    ProgramUpload(*this).RunToEnd([this] { PumpEvents(); });
}

} // namespace quarvelta
