/*
 * Turns the link settings line into a port and speed and back, and checks the text of the port
 * field. Reading looks at the first line only, while both writers go through WriteWhole, which
 * turns down unsuitable targets before the old content is touched. PortFieldValue makes a port
 * number of any text, so PortFieldValid has to be asked first where bad input is to be refused.
 */
#include "link/CommPortSettings.h"

#include "link/Address.h"
#include "link/AtomicSave.h"
#include "link/PortDevices.h"
#include "link/ProgramPaths.h"
#include "link/SafeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace quarvelta {
namespace {

constexpr int kErrTypeMismatch = 13;
constexpr int kErrPathAccess = 75;
// The settings are one short line; nothing beyond this is looked at.
constexpr qint64 kMaxLineBytes = 4096;

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

SettingsFileProblem Problem(int number, QString description) {
    return SettingsFileProblem{number, std::move(description)};
}

// Writes the whole content or leaves the old file as it was.
std::optional<SettingsFileProblem> WriteWhole(const QString& path, const QByteArray& content) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return Problem(kErrPathAccess,
                       QStringLiteral("The folder of %1 cannot be created.").arg(Native(path)));
    if (QFileInfo(path).isDir())
        return Problem(kErrPathAccess,
                       QStringLiteral("%1 cannot be written: a folder of that name is in its "
                                      "place.")
                           .arg(Native(path)));
    // A device or FIFO under the name is never replaced by a file.
    if (const std::optional<QString> why = WriteTargetProblem(path))
        return Problem(kErrPathAccess, *why + QStringLiteral("; nothing was written."));
    if (const std::optional<QString> why = SaveAtomically(path, content))
        return Problem(kErrPathAccess, QStringLiteral("%1 cannot be written (%2); the file "
                                                      "keeps what it held.")
                                           .arg(Native(path), *why));
    return std::nullopt;
}

// Reads with the C locale, so the decimal sign is a dot whatever the user's system uses. The words
// inf and nan parse as numbers too, so isfinite turns them away before PortFieldValue would round
// them.
std::optional<double> FieldNumber(const QString& text) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

CommPortSettingsRead ReadCommPortSettings(const QString& path) {
    CommPortSettingsRead r;
    const QFileInfo info(path);
    if (!info.exists())
        return r;
    // Opening a FIFO would wait for a writer; a device is not a settings file.
    if (const std::optional<QString> why = ReadSourceProblem(path); why && !info.isDir()) {
        r.problem = Problem(kErrPathAccess, *why);
        return r;
    }
    QFile f(path);
    if (info.isDir() || !f.open(QIODevice::ReadOnly)) {
        r.problem = Problem(kErrPathAccess,
                            QStringLiteral("%1 cannot be read: %2")
                                .arg(Native(path), info.isDir() ? QStringLiteral("it is a folder.")
                                                                : f.errorString()));
        return r;
    }
    QByteArray bytes = f.readLine(kMaxLineBytes);
    if (bytes.startsWith("\xEF\xBB\xBF")) // a byte-order mark from an editor
        bytes.remove(0, 3);
    const QString line = QString::fromLatin1(bytes).trimmed();
    if (line.isEmpty())
        return r;
    // Without a comma indexOf gives -1, and left(-1) is the whole line, so 4 alone is read as port
    // 4.
    const qsizetype comma = line.indexOf(u',');
    bool ok = false;
    const qlonglong port = line.left(comma).trimmed().toLongLong(&ok);
    if (!ok) {
        r.problem = Problem(kErrTypeMismatch,
                            QStringLiteral("Type mismatch: the port number in %1 is not a number.")
                                .arg(Native(path)));
        return r;
    }
    // Clamped while still 64 bits wide: 4294967300 becomes 99, whereas narrowing it to int first
    // would make it 4.
    r.settings.port = int(std::clamp<qlonglong>(port, kFirstPortNumber, kLastPortNumber));
    // A missing speed counts as 0, which the next line turns into 9600.
    const int64_t speed = comma < 0 ? 0 : LeadingNumber(line.mid(comma + 1).trimmed());
    r.settings.speed = speed == 19200 ? 19200 : 9600;
    return r;
}

std::optional<SettingsFileProblem> WriteCommPortSettings(const QString& path,
                                                         const CommPortSettings& settings) {
    // Port and speed are written as given; keeping them in range is up to the caller.
    return WriteWhole(
        path, QStringLiteral("%1, %2 \r\n").arg(settings.port).arg(settings.speed).toLatin1());
}

QStringList DevelopmentSystemFolders(const QString& programDir) {
    QStringList folders;
    for (const char* name : {"KDX51", "KDX96", "PLS51"}) {
        const QString folder = ProgramFilePath(programDir, QLatin1String(name));
        if (QFileInfo(folder).isDir())
            folders << folder;
    }
    return folders;
}

std::optional<SettingsFileProblem> WriteKaldexPortFile(const QString& folder, int port) {
    return WriteWhole(ProgramFilePath(folder, QStringLiteral("KALDEX.SFG")),
                      QByteArray::number(port - 1) + "\r\n");
}

// The unrounded number is compared, so 99.4 and 0.6 are refused although rounding would bring both
// into range.
bool PortFieldValid(const QString& text) {
    const std::optional<double> v = FieldNumber(text);
    return v && *v >= kFirstPortNumber && *v <= kLastPortNumber;
}

// Unreadable text counts as the first port. The clamp is done on the double, because converting
// one beyond int's range is undefined; 2.5 gives 2 and 3.5 gives 4.
int PortFieldValue(const QString& text) {
    const double v = FieldNumber(text).value_or(kFirstPortNumber);
    return int(std::clamp(std::nearbyint(v), double(kFirstPortNumber), double(kLastPortNumber)));
}

QString PortFieldMessage() {
    return QStringLiteral("Only a Number Between %1 and %2 can be Entered")
        .arg(kFirstPortNumber)
        .arg(kLastPortNumber);
}

} // namespace quarvelta
