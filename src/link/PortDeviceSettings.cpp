/*
 * Loads and saves the user's port devices in a settings file shared with other writers, and checks
 * a device text before it is used. NumberOf decides in both directions which lines belong here:
 * reading takes the lines it gives a number, writing replaces them and copies the others. Nothing
 * is cached, so each read goes back to the file. Checks and writes return the reason for a
 * failure, or nullopt on success.
 */
#include "link/PortDeviceSettings.h"

#include "link/FieldReader.h"
#include "link/NetworkAddress.h"
#include "link/ProgramPaths.h"
#include "link/SafeFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace quarvelta {
namespace {

// The tool's settings file; data/ToolSettings.h reads and writes its other lines, and each
// writer keeps the lines it does not know.
const QString kFileName = QStringLiteral("Settings.cfg");
constexpr qint64 kMaxSettingsBytes = 64 * 1024;
constexpr qsizetype kMaxDeviceChars = 1024;
constexpr auto kPrefix = QLatin1String("PortDevice");

// The file's lines without their ends; none when there is no readable file.
QList<QByteArray> Lines(const QString& path) {
    return ReadFileLines(path, kMaxSettingsBytes);
}

// The port number of a "PortDevice<n>=..." line; 0 for any other line.
int NumberOf(const QByteArray& line) {
    // A line without an equals sign gets an empty name and so 0. "PortDevice7=/dev/ttyS0" gives 7,
    // in any letter case; "PortDevice100=x" gives 0, so the writer keeps it like a foreign line.
    const qsizetype eq = line.indexOf('=');
    const QString name = QString::fromLatin1(line.left(eq < 0 ? 0 : eq)).trimmed();
    if (!name.startsWith(kPrefix, Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const int n = name.mid(kPrefix.size()).toInt(&ok);
    return ok && n >= kFirstPortNumber && n <= kLastPortNumber ? n : 0;
}

} // namespace

QString PortDeviceSettingsPath(const QString& programDir) {
    return SettingsFilePath(programDir, kFileName);
}

QString PortDeviceSettingsReadPath(const QString& programDir) {
    return SettingsReadPath(programDir, kFileName);
}

PortDeviceMap ReadPortDeviceMap(const QString& path) {
    PortDeviceMap devices;
    for (const QByteArray& line : Lines(path)) {
        const int n = NumberOf(line);
        if (n == 0)
            continue;
        // Only the first equals sign divides the line, so the device text may contain more of
        // them.
        const QString device = QString::fromUtf8(line.mid(line.indexOf('=') + 1)).trimmed();
        // A later line for the same number replaces the earlier one, but an empty or overlong one
        // is skipped and leaves it standing.
        if (!device.isEmpty() && device.size() <= kMaxDeviceChars)
            devices.insert(n, device);
    }
    return devices;
}

PortDeviceMap UserPortDevices(const QString& programDir) {
    return ReadPortDeviceMap(PortDeviceSettingsReadPath(programDir));
}

std::optional<QString> PortDeviceProblem(const QString& device) {
    // Trimming comes first, so a line break at the end of the text is no problem, while one in the
    // middle is refused.
    const QString d = device.trimmed();
    for (QChar c : d)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("A device name cannot hold a line break or other control "
                                  "character.");
    if (d.size() > kMaxDeviceChars)
        return QStringLiteral("The device name is longer than %1 characters.").arg(kMaxDeviceChars);
    if (!IsNetworkDevice(d))
        return std::nullopt;
    if (const NetworkAddressParse p = ParseNetworkAddress(d); !p.address)
        return QStringLiteral("\"%1\" is not a network address the tool can use: %2. Write "
                              "tcp://HOST:PORT or rfc2217://HOST:PORT.")
            .arg(d, p.why);
    return std::nullopt;
}

std::optional<QString> WritePortDeviceMap(const QString& path, const PortDeviceMap& devices) {
    if (const std::optional<QString> why = WriteTargetProblem(path))
        return why;
    // The text is complete before the target is opened. A blank device gets no line, which returns
    // its number to the usual device; one with a line break is left out, since it would split into
    // a second settings line.
    QByteArray content;
    for (auto it = devices.cbegin(); it != devices.cend(); ++it)
        if (const QString device = it.value().trimmed();
            !device.isEmpty() && !device.contains(u'\n') && !device.contains(u'\r'))
            content += QByteArray(kPrefix.data()) + QByteArray::number(it.key()) + '=' +
                       device.toUtf8() + "\r\n";
    for (const QByteArray& line : Lines(path))
        if (NumberOf(line) == 0)
            content += line + "\r\n";
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("the folder of %1 cannot be created")
            .arg(QDir::toNativeSeparators(path));
    // QSaveFile writes to a temporary file until commit, so a failed write leaves the old settings
    // in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        f.write(content) != content.size() || !f.commit())
        return QStringLiteral("%1 cannot be written: %2")
            .arg(QDir::toNativeSeparators(path), f.errorString());
    return std::nullopt;
}

} // namespace quarvelta
