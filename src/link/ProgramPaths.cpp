#include "link/ProgramPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quarvelta {

QString ProgramFilePath(const QString& programDir, const QString& relative) {
    QString path = QDir::cleanPath(programDir);
    for (const QString& part : relative.split(u'/', Qt::SkipEmptyParts)) {
        QString chosen = part;
        const QDir dir(path);
        if (dir.exists() && !QFileInfo::exists(dir.filePath(part))) {
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                      QDir::Hidden | QDir::System);
            for (const QString& e : entries)
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    chosen = e;
                    break;
                }
        }
        path = dir.filePath(chosen);
    }
    return path;
}

namespace {

// The data folder below the prefix, as the install rules put it.
constexpr const char* kDataFolder = "share/quarvelta";

} // namespace

QString DefaultProgramDir(const QString& appDir) {
    for (const char* data : {"Support", "Help"})
        if (QFileInfo(ProgramFilePath(appDir, QString::fromLatin1(data))).isDir())
            return appDir;
    const QString installed =
        QDir::cleanPath(appDir + QStringLiteral("/../") + QLatin1String(kDataFolder));
    return QFileInfo(installed).isDir() ? installed : appDir;
}

bool IsInstalledDataFolder(const QString& programDir) {
    const QString dir = QDir::cleanPath(QDir(programDir).absolutePath());
    return dir.endsWith(QStringLiteral("/") + QLatin1String(kDataFolder));
}

QString SystemSettingsFolder(const QString& programDir) {
    if (!IsInstalledDataFolder(programDir))
        return {};
    const QString prefix =
        QDir::cleanPath(QDir(programDir).absolutePath() + QStringLiteral("/../.."));
    QString etc;
    if (prefix == QStringLiteral("/"))
        etc = QStringLiteral("/etc");
    else if (QFileInfo(prefix).fileName() == QStringLiteral("usr"))
        etc = QDir::cleanPath(prefix + QStringLiteral("/../etc"));
    else if (prefix.startsWith(QStringLiteral("/opt/")))
        etc = QStringLiteral("/etc") + prefix;
    else
        etc = prefix + QStringLiteral("/etc");
    return etc + QStringLiteral("/quarvelta");
}

namespace {

// Whether the file at path is the user's to write: the file itself when it exists, else the
// nearest folder above it that exists (the folders in between are made when the file is
// written).
bool MayWrite(const QString& path) {
    QFileInfo f(path);
    if (f.exists())
        return f.isWritable(); // what it is, the link's reader and writer judge
    do {
        const QString parent = f.absolutePath();
        if (parent == f.absoluteFilePath())
            return false;
        f = QFileInfo(parent);
    } while (!f.exists());
    // Only a folder the user may not write sends the file elsewhere; a file standing where a
    // folder belongs is a damaged program folder, which the writer then reports.
    return !f.isDir() || f.isWritable();
}

} // namespace

QString SettingsFilePath(const QString& programDir, const QString& name) {
    const QString beside = ProgramFilePath(programDir, QStringLiteral("Support/") + name);
    if (!IsInstalledDataFolder(programDir) && MayWrite(beside))
        return beside;
    // The same folder for the GUI and the command line, whatever each program is called.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        return beside;
    return QDir(config).filePath(QStringLiteral("quarvelta/") + name);
}

QString SettingsReadPath(const QString& programDir, const QString& name) {
    const QString own = SettingsFilePath(programDir, name);
    if (QFileInfo::exists(own))
        return own;
    const QString system = SystemSettingsFolder(programDir);
    if (!system.isEmpty() && QFileInfo::exists(QDir(system).filePath(name)))
        return QDir(system).filePath(name);
    return own;
}

QString CommSettingsPath(const QString& programDir) {
    return SettingsFilePath(programDir, QStringLiteral("RSPort.cfg"));
}

QString CommSettingsReadPath(const QString& programDir) {
    return SettingsReadPath(programDir, QStringLiteral("RSPort.cfg"));
}

} // namespace quarvelta
