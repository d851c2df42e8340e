/*
 * Maps port numbers to device names and lists every number with whether its device is present.
 * PortDevice() lets an environment variable override the default outside Windows, and
 * ListPortDevices() goes through it, so overridden names are listed and checked too.
 */
#include "link/PortDevices.h"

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
    // Device numbers restart at 0 in each range: 17 gives /dev/ttyUSB0 and 35 gives /dev/ttyACM2.
    for (const Range& r : kRanges)
        if (portNumber >= r.first && portNumber <= r.last)
            return QStringLiteral("%1%2").arg(QLatin1String(r.prefix)).arg(portNumber - r.first);
    // Numbers outside the ranges fall back to ttyS, so 49 gives /dev/ttyS48.
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
#endif
}

QString PortDevice(int portNumber) {
#ifndef Q_OS_WIN
    const QString fromEnv =
        qEnvironmentVariable(QStringLiteral("QUARVELTA_COM%1").arg(portNumber).toLatin1());
    // A variable that is set but empty counts as not set.
    if (!fromEnv.isEmpty())
        return fromEnv;
#endif
    return DefaultPortDevice(portNumber);
}

QList<PortDeviceInfo> ListPortDevices() {
#ifdef Q_OS_WIN
    // Names are compared in upper case on both sides, so the spelling the system reports does not
    // matter.
    QSet<QString> present;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        present.insert(info.portName().toUpper());
#endif
    QList<PortDeviceInfo> list;
    for (int n = kFirstPortNumber; n <= kLastPortNumber; ++n) {
        PortDeviceInfo info{n, PortDevice(n), false};
#ifdef Q_OS_WIN
        info.exists = present.contains(info.device.toUpper());
#else
        info.exists = QFileInfo::exists(info.device);
#endif
        list.append(info);
    }
    return list;
}

} // namespace quarvelta
