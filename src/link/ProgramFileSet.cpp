/*
 * Turns the path of one program file into the paths of its siblings and reads short facts from the
 * first fields of those files. Derive comes first, because Settle, ReadProgramFirstField and
 * UploadFiles work on the paths it stores. Settle belongs before the reads, so that they don't
 * meet a half-replaced set. SetProgramIdent and SetProgramConfig take their path as an argument
 * and reset their fields before they open it, so a failure leaves defaults, not the values of the
 * program read before.
 */
#include "link/ProgramFileSet.h"

#include "link/Address.h"
#include "link/BoardTables.h"
#include "link/ErrorMessage.h"
#include "link/FieldReader.h"
#include "link/ProgramSetWriter.h"
#include "link/Prompts.h"
#include "link/SafeFiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace quarvelta {
namespace {

constexpr int kErrInvalidCall = 5;
constexpr int kErrPathAccess = 75;
// Only the first field of the program, revision and configuration files is read.
constexpr qint64 kMaxFieldFileBytes = 64 * 1024;

// The sibling of a file with another extension: an existing one of any letter case, else the
// extension in the case of the given one.
QString SiblingPath(const QString& path, const QString& ext) {
    const QFileInfo fi(path);
    const QString name = fi.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString oldExt = dot < 0 ? QString() : name.mid(dot + 1);
    const QDir dir = fi.dir();
    const QString wanted = stem + u'.' + ext;
    // The exact name wins, and the folder is listed only when that is missing. The comparison
    // ignores the case of the stem too: for PUMP.BIN and rev, an existing pump.Rev is taken.
    if (!QFileInfo::exists(dir.filePath(wanted)) && dir.exists()) {
        const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& e : entries)
            if (e.compare(wanted, Qt::CaseInsensitive) == 0)
                return dir.filePath(e);
    }
    // An extension without letters equals both its upper and lower case forms, so the last test
    // keeps it from counting as upper case: A.PRG leads to A.REV, but A.001 to A.rev.
    const bool upper =
        !oldExt.isEmpty() && oldExt == oldExt.toUpper() && oldExt != oldExt.toLower();
    return dir.filePath(stem + u'.' + (upper ? ext.toUpper() : ext));
}

// Also true for a device, FIFO or directory: the reader then refuses it with the reason.
bool NonEmptyFile(const QString& path) {
    const QFileInfo fi(path);
    return fi.exists() && (!fi.isFile() || fi.size() > 0);
}

} // namespace

void ProgramFileSet::Derive(const QString& path) {
    ProgramFile = path;
    RevFile = SiblingPath(path, QStringLiteral("rev"));
    HexFile = SiblingPath(path, QStringLiteral("hex"));
    LcfFile = SiblingPath(path, QStringLiteral("lcf"));
    CommitRecord = SiblingPath(path, QStringLiteral("commit"));
}

bool ProgramFileSet::Settle(const QString& errorTitle, Prompts& prompts) const {
    QString error;
    // The list also limits what settling may touch: a record that names a target outside these
    // three files is refused and nothing is changed.
    if (SettleProgramSet(CommitRecord, {HexFile, LcfFile, RevFile}, error))
        return true;
    prompts.Tell(ErrorMessageText(kErrPathAccess, error), errorTitle, PromptIcon::Information);
    return false;
}

bool ProgramFileSet::ReadProgramFirstField(QByteArray& field, const QString& errorTitle,
                                           Prompts& prompts, bool* readFailed) const {
    QString error;
    const std::optional<QByteArray> data = ReadFileHead(ProgramFile, kMaxFieldFileBytes, &error);
    if (readFailed)
        *readFailed = !data;
    if (!data) {
        prompts.Tell(ErrorMessageText(kErrPathAccess, error), errorTitle, PromptIcon::Information);
        return false;
    }
    // An empty field returns false without a message and with *readFailed false, which lets the
    // caller tell it from a failed read.
    field = FirstField(*data);
    return !field.isEmpty();
}

int64_t ProgramFileSet::HexTextToLong(const QString& text) {
    int64_t v = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const int d = u >= u'0' && u <= u'9'   ? u - u'0'
                      : u >= u'A' && u <= u'F' ? u - u'A' + 10
                      : u >= u'a' && u <= u'f' ? u - u'a' + 10
                                               : -1;
        if (d < 0)
            break;
        // Limiting v at every digit, not once at the end, keeps v * 16 + d within 64 bits however
        // long the text is. "1A" gives 1 * 16 + 10 = 26, and "FFFFFFFF" stays at 2147483647.
        v = std::min<int64_t>(v * 16 + d, std::numeric_limits<int32_t>::max());
    }
    return v;
}

QStringList ProgramFileSet::UploadFiles() const {
    QStringList files = {RevFile, HexFile};
    // FileBoardCode must already belong to this program, since Derive leaves it unchanged.
    if (IsConfigBoard(FileBoardCode))
        files << LcfFile;
    return files;
}

QString ProgramFileSet::MarkHexToDecText(const QString& pair) {
    // A pair that is no byte in mark-hex or hexadecimal counts its leading digits (0 for none).
    const std::optional<int> value = MarkHexPairValue(pair);
    // The leading space is part of the stored text: 26 becomes " 26".
    return u' ' +
           QString::number(value ? int64_t(*value) : HexTextToLong(quarvelta::MarkHex2HEX(pair)));
}

bool ProgramFileSet::SetProgramIdent(const QString& RevFilePath, Prompts& prompts) {
    ProgIdent = ProgRevision = ProgChecksum = QStringLiteral("Unknown");
    // A missing or empty file is reported only by the return value; a failed read or a short field
    // also shows a message.
    if (!NonEmptyFile(RevFilePath))
        return false;
    QString error;
    const std::optional<QByteArray> data = ReadFileHead(RevFilePath, kMaxFieldFileBytes, &error);
    if (!data) {
        prompts.Tell(ErrorMessageText(kErrPathAccess, error),
                     QStringLiteral("RSComm-Set Program Ident"), PromptIcon::Error);
        return false;
    }
    // One character per byte, so that ident bytes go back to the board unchanged.
    const QString field = QString::fromLatin1(FirstField(*data));
    const qsizetype n = field.size();
    if (n < 4) {
        prompts.Tell(ErrorMessageText(kErrInvalidCall,
                                      QStringLiteral("Invalid procedure call or argument: the "
                                                     "revision field \"%1\" is shorter than four "
                                                     "characters")
                                          .arg(field)),
                     QStringLiteral("RSComm-Set Program Ident"), PromptIcon::Error);
        return false;
    }
    // The last four characters are two pairs, checksum before revision: "ABCD1234" gives the ident
    // "ABCD", the checksum from "12" and the revision from "34". A field of exactly four
    // characters succeeds with an empty ident.
    ProgIdent = field.left(n - 4);
    ProgChecksum = MarkHexToDecText(field.mid(n - 4, 2));
    ProgRevision = MarkHexToDecText(field.mid(n - 2, 2));
    return true;
}

bool ProgramFileSet::SetProgramConfig(const QString& LcfFilePath, Prompts& prompts) {
    LcfValue36 = 3;
    LcfValue39 = 0;
    LcfValue40 = 3;
    if (!NonEmptyFile(LcfFilePath))
        return false;
    QString error;
    const std::optional<QByteArray> data = ReadFileHead(LcfFilePath, kMaxFieldFileBytes, &error);
    if (!data) {
        prompts.Tell(ErrorMessageText(kErrPathAccess, error),
                     QStringLiteral("RSComm-Set Program Config"), PromptIcon::Error);
        return false;
    }
    const QByteArray field = FirstField(*data);
    // Positions count from 1, so 36 reads index 35. A position past the end or without a digit
    // gives 0, so a short field replaces the defaults 3, 0, 3 with zeros and still counts as
    // success.
    const auto digitAt = [&field](int position) {
        const qsizetype i = position - 1;
        return i < field.size() && field[i] >= '0' && field[i] <= '9' ? field[i] - '0' : 0;
    };
    LcfValue36 = digitAt(36);
    LcfValue39 = digitAt(39);
    LcfValue40 = digitAt(40);
    return true;
}

} // namespace quarvelta
