/*
 * Turns port numbers into device names and lists them all with their presence. PortDevice asks
 * three sources in turn: the environment, the caller's map, then the built-in numbering.
 * ListPortDevices resolves each number through it, so an override shows up in the list as well.
 */
#include "link/PortDevices.h"

#include "link/NetworkAddress.h"

#include <QFileInfo>
#include <QSet>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QSerialPortInfo>
#endif

namespace quarvelta {

QString DefaultPortDevice(int portNumber) {
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(portNumber);
#else
    // Built-in ports first, then the two kinds of USB adapters, as most PCs number them.
    struct Range {
        int first, last;
        const char* prefix;
    };
    static constexpr Range kRanges[] = {
        {1, 16, "/dev/ttyS"}, {17, 32, "/dev/ttyUSB"}, {33, 48, "/dev/ttyACM"}};
    // The ranges do not overlap. Port 20 lies in the second one and gives /dev/ttyUSB3 (20 - 17);
    // port 49 lies in none and becomes /dev/ttyS48 below.
    for (const Range& r : kRanges)
        if (portNumber >= r.first && portNumber <= r.last)
            return QStringLiteral("%1%2").arg(QLatin1String(r.prefix)).arg(portNumber - r.first);
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
#endif
}

bool PortDeviceFromEnvironment(int portNumber) {
#ifdef Q_OS_WIN
    Q_UNUSED(portNumber);
    return false;
#else
    // A variable that is set but empty counts as not set, so the user's device still applies.
    return !qEnvironmentVariableIsEmpty(
        QStringLiteral("QUARVELTA_COM%1").arg(portNumber).toLatin1().constData());
#endif
}

QString PortDevice(int portNumber, const PortDeviceMap& given) {
    if (PortDeviceFromEnvironment(portNumber))
        return qEnvironmentVariable(QStringLiteral("QUARVELTA_COM%1").arg(portNumber).toLatin1());
    if (const QString device = given.value(portNumber).trimmed(); !device.isEmpty())
        return device;
    return DefaultPortDevice(portNumber);
}

QList<PortDeviceInfo> ListPortDevices(const PortDeviceMap& given) {
#ifdef Q_OS_WIN
    QSet<QString> present;
    // The ports are gathered once, before the loop, and in upper case, so that "com3" typed by the
    // user matches COM3.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        present.insert(info.portName().toUpper());
#endif
    QList<PortDeviceInfo> list;
    for (int n = kFirstPortNumber; n <= kLastPortNumber; ++n) {
        PortDeviceInfo info{n, PortDevice(n, given), false, false};
        // Whether a network port is there is known only by connecting: one named counts.
        info.network = IsNetworkDevice(info.device);
#ifdef Q_OS_WIN
        info.exists = info.network || present.contains(info.device.toUpper());
#else
        info.exists = info.network || QFileInfo::exists(info.device);
#endif
        list.append(info);
    }
    return list;
}

} // namespace quarvelta
