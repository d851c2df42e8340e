// RSComm: board models, firmware revision, fault codes and their descriptions.
#include "link/BoardConstants.h"
#include "link/BoardTables.h"
#include "link/ErrorMessage.h"
#include "link/FieldReader.h"
#include "link/ProgramPaths.h"
#include "link/Prompts.h"
#include "link/RSComm.h"

#include <QFileInfo>

namespace quarvelta {
namespace {

constexpr int kErrPathAccess = 75;
// Description files are small; a larger one is read up to this size.
constexpr qint64 kMaxDescriptionFileBytes = 4 * 1024 * 1024;

// Upper-case hexadecimal with at least two digits; negative codes as 16-bit two's complement.
QString FaultKey(int code) {
    const uint32_t v = code < 0 ? uint32_t(code) & 0xFFFF : uint32_t(code);
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString RSComm::TargetboardName(int BoardType) const {
    return BoardTypeName(BoardType);
}

QString RSComm::LCFBoardIndex(int BoardType) const {
    return BoardFamilyCode(BoardType);
}

// FirmwareRev and FaultCode give 0 for a failed read, as a value; LastResult() tells them apart.
int RSComm::FirmwareRev() {
    if (Busy()) {
        mRefusedBusy = true;
        return -1;
    }
    if (!OnlineMode || CommError) {
        mLastResult = LinkResult::CommFailure;
        return -1;
    }
    Guard busy(*this);
    mLastResult = LinkResult::Ok;
    return int(LeadingNumber(ReadAddress(QStringLiteral("B%1").arg(board::kFirmwareRevAddress))));
}

int RSComm::FaultCode() {
    if (Busy()) {
        mRefusedBusy = true;
        return 0;
    }
    Guard busy(*this);
    mLastResult = LinkResult::Ok;
    return int(LeadingNumber(ReadAddress(QStringLiteral("B%1").arg(board::kFaultCodeAddress))));
}

QString RSComm::FaultFilePath() const {
    return ProgramFilePath(mProgramDir, QStringLiteral("support/FaultErrCodes.txt"));
}

QString RSComm::FaultDescription(int FltCode) {
    const QString key = FaultKey(FltCode);
    QString result = QStringLiteral("Fault Code (") + key + QStringLiteral("H): ");
    const QString path = FaultFilePath();
    if (!QFileInfo::exists(path))
        return result + QStringLiteral("--- Fault File Not Found ---");
    QString error;
    const std::optional<QByteArray> data = ReadFileHead(path, kMaxDescriptionFileBytes, &error);
    if (!data) {
        mPrompts.Tell(ErrorMessageText(kErrPathAccess, error),
                      QStringLiteral("RSComm FaultDescription"), PromptIcon::Information);
        return result;
    }
    FieldReader fields(*data);
    while (const std::optional<QByteArray> code = fields.Next()) {
        const std::optional<QByteArray> description = fields.Next();
        if (FieldText(*code).compare(key, Qt::CaseInsensitive) == 0) {
            if (description)
                result += FieldText(*description);
            break;
        }
    }
    return result;
}

} // namespace quarvelta
