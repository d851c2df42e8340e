/*
 * Reads and rewrites a small text file of "Name=value" lines that holds two on/off choices.
 * Reading starts from the defaults and lets recognised lines override them; writing rebuilds the
 * file with those two names in front and the remaining lines behind. The path read and the path
 * written come from separate lookups, so a choice can be read in one place and kept in another.
 */
#include "data/ToolSettings.h"

#include "link/AtomicSave.h"
#include "link/FieldReader.h"
#include "link/ProgramPaths.h"
#include "link/SafeFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QList>

#include <algorithm>

namespace quarvelta {
namespace {

constexpr qint64 kMaxSettingsBytes = 64 * 1024;
constexpr const char* kVerifyName = "VerifyAfterDownload";
constexpr const char* kVerifyDataName = "VerifyDataTransfers";
constexpr const char* kFileName = "Settings.cfg";

// The file's lines, without their ends; none when there is no readable file.
QList<QByteArray> SettingsLines(const QString& path) {
    return ReadFileLines(path, kMaxSettingsBytes);
}

// An empty name for a line without "=", which matches neither setting: such a line is ignored on
// reading and carried over on writing.
QByteArray NameOf(const QByteArray& line) {
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? QByteArray() : line.left(eq).trimmed();
}

} // namespace

QString ToolSettingsPath(const QString& programDir) {
    return SettingsFilePath(programDir, QString::fromLatin1(kFileName));
}

QString ToolSettingsReadPath(const QString& programDir) {
    return SettingsReadPath(programDir, QString::fromLatin1(kFileName));
}

ToolSettings ReadToolSettings(const QString& path) {
    ToolSettings s;
    for (const QByteArray& line : SettingsLines(path)) {
        // Spaces around the value do not matter, but only the single character 1 means on: "= 1 "
        // is on, "01" and "true" are off. When a name occurs twice, the later line wins.
        const bool on = line.mid(line.indexOf('=') + 1).trimmed() == "1";
        if (NameOf(line) == kVerifyName)
            s.verifyAfterDownload = on;
        else if (NameOf(line) == kVerifyDataName)
            s.verifyDataTransfers = on;
    }
    return s;
}

std::optional<QString> WriteToolSettings(const QString& path, const ToolSettings& settings) {
    if (const std::optional<QString> why = WriteTargetProblem(path))
        return why;
    // Ours first: a reader looks at the head of a file only, however long the rest may be. The
    // data transfers' choice is written once it has been made (a file without it reads as off).
    const QList<QByteArray> lines = SettingsLines(path);
    const bool dataNamed = std::any_of(lines.begin(), lines.end(), [](const QByteArray& l) {
        return NameOf(l) == kVerifyDataName;
    });
    QByteArray content =
        QByteArray(kVerifyName) + (settings.verifyAfterDownload ? "=1\r\n" : "=0\r\n");
    if (settings.verifyDataTransfers || dataNamed)
        content +=
            QByteArray(kVerifyDataName) + (settings.verifyDataTransfers ? "=1\r\n" : "=0\r\n");
    // Old lines of both settings are dropped here, as their new values already stand above;
    // repeated ones thus shrink to one. Everything else, blank lines included, keeps its order.
    for (const QByteArray& line : lines)
        if (NameOf(line) != kVerifyName && NameOf(line) != kVerifyDataName)
            content += line + "\r\n";
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("the folder of %1 cannot be created")
            .arg(QDir::toNativeSeparators(path));
    if (const std::optional<QString> why = SaveAtomically(path, content))
        return QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), *why);
    return std::nullopt;
}

bool KeptVerifyDataTransfers(const QString& programDir) {
    return ReadToolSettings(ToolSettingsReadPath(programDir)).verifyDataTransfers;
}

std::optional<QString> KeepVerifyDataTransfers(const QString& programDir, bool verify) {
    // The whole record is read first, so that the other choice is written back with the value in
    // force now.
    ToolSettings settings = ReadToolSettings(ToolSettingsReadPath(programDir));
    if (settings.verifyDataTransfers == verify)
        return std::nullopt;
    settings.verifyDataTransfers = verify;
    return WriteToolSettings(ToolSettingsPath(programDir), settings);
}

} // namespace quarvelta
