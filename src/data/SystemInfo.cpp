/*
 * Finds a system-information program and starts it detached, so that it outlives this one. On
 * Windows the registry is tried first. Otherwise, or when that fails, command lines come from the
 * settings file or the built-in list, the first whose program exists is chosen, and its arguments
 * are passed on unchanged.
 */
#include "data/SystemInfo.h"

#include "link/ProgramPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace quarvelta {
namespace {

constexpr qint64 kMaxSettingsBytes = 64 * 1024;

#ifdef Q_OS_WIN
// The registry's system-information program: MSINFO's PATH, else MSINFO32.EXE in the folder
// that "Shared Tools Location" names.
bool StartRegisteredSysInfo() {
    const QString root = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\");
    const QString path =
        QSettings(root + QStringLiteral("Shared Tools\\MSINFO"), QSettings::NativeFormat)
            .value(QStringLiteral("PATH"))
            .toString();
    // A PATH entry settles the matter: if it fails to start, the folder entry below is not tried
    // and the caller goes on to the command list.
    if (!path.isEmpty())
        return QProcess::startDetached(path, {});
    const QString folder =
        QSettings(root + QStringLiteral("Shared Tools Location"), QSettings::NativeFormat)
            .value(QStringLiteral("MSINFO"))
            .toString();
    const QString exe = folder + QStringLiteral("\\MSINFO32.EXE");
    return !folder.isEmpty() && QFileInfo(exe).isFile() && QProcess::startDetached(exe, {});
}
#endif

} // namespace

QStringList DefaultSystemInfoCommands() {
    // The order is the preference, since the search stops at the first one installed.
    return {QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"),
            QStringLiteral("lshw-gtk")};
}

QStringList SystemInfoCommands(const QString& programDir) {
    const QString path = ProgramFilePath(programDir, QString::fromLatin1(kSysInfoSettingsFile));
    QFile f(path);
    // Only a regular file of settings' size is read; anything else counts as no settings.
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return DefaultSystemInfoCommands();
    QStringList commands;
    for (const QByteArray& raw : f.read(kMaxSettingsBytes).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#'))
            commands.push_back(line);
    }
    // A readable file replaces the built-in list entirely; one holding only comments gives an
    // empty list, and then no program is found.
    return commands;
}

std::optional<QStringList> FindSystemInfoProgram(const QStringList& commands) {
    for (const QString& command : commands) {
        // Splitting honours double quotes, so a path with spaces can be given: "/opt/my
        // tools/info" -a becomes two parts.
        QStringList parts = QProcess::splitCommand(command);
        if (parts.isEmpty())
            continue;
        const QString& program = parts.front();
        QString found;
        // A slash marks a path, which is checked directly; a bare name is looked up on PATH. A
        // program that is not found passes the turn to the next command.
        if (program.contains(u'/')) {
            const QFileInfo info(program);
            if (info.isFile() && info.isExecutable())
                found = info.absoluteFilePath();
        } else {
            found = QStandardPaths::findExecutable(program);
        }
        if (!found.isEmpty()) {
            parts.front() = found;
            return parts;
        }
    }
    return std::nullopt;
}

bool StartSysInfo(const QString& programDir) {
#ifdef Q_OS_WIN
    if (StartRegisteredSysInfo())
        return true;
#endif
    const std::optional<QStringList> program =
        FindSystemInfoProgram(SystemInfoCommands(programDir));
    if (!program)
        return false;
    // Only the start is reported; what the program does afterwards is not followed.
    return QProcess::startDetached(program->front(), program->mid(1));
}

} // namespace quarvelta
