/*
 * Turns a fault code into a display text by searching the description file, which is read anew on
 * each call. The prefix with the code is built first, so the caller gets at least that on every
 * path. A missing file is noted in the text, while one that cannot be read raises a prompt.
 */
#include "link/FaultTexts.h"

#include "link/ErrorMessage.h"
#include "link/FieldReader.h"
#include "link/ProgramPaths.h"
#include "link/Prompts.h"

#include <QFileInfo>

namespace quarvelta {
namespace {

constexpr int kErrPathAccess = 75;
// Description files are small; a larger one is read up to this size.
constexpr qint64 kMaxDescriptionFileBytes = 4 * 1024 * 1024;

// Upper-case hexadecimal with at least two digits; negative codes as 16-bit two's complement.
QString FaultKey(int code) {
    // Without the mask a negative code would give eight digits; with it -1 becomes FFFF. The
    // padding makes 5 into "05".
    const uint32_t v = code < 0 ? uint32_t(code) & 0xFFFF : uint32_t(code);
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString FaultDescription(const QString& programDir, Prompts& prompts, int FltCode) {
    const QString key = FaultKey(FltCode);
    QString result = QStringLiteral("Fault Code (") + key + QStringLiteral("H): ");
    const QString path = ProgramFilePath(programDir, QStringLiteral("support/FaultErrCodes.txt"));
    if (!QFileInfo::exists(path))
        return result + QStringLiteral("--- Fault File Not Found ---");
    QString error;
    const std::optional<QByteArray> data = ReadFileHead(path, kMaxDescriptionFileBytes, &error);
    if (!data) {
        prompts.Tell(ErrorMessageText(kErrPathAccess, error),
                     QStringLiteral("RSComm FaultDescription"), PromptIcon::Information);
        return result;
    }
    FieldReader fields(*data);
    // Fields are taken in pairs without regard to line ends, so one missing description shifts the
    // pairs after it. The first match wins, and codes are compared as text: "5" in the file does
    // not match "05".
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
