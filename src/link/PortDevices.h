#pragma once
#include <QList>
#include <QString>

namespace quarvelta {

// Port numbers 1..99 (as in the link settings file) and the devices they stand for.
//
// Windows: COMn. Linux: the device named by the environment variable QUARVELTA_COM<n> when it
// is set (any tty, a pseudo-terminal included), else 1..16 -> /dev/ttyS0..15, 17..32 ->
// /dev/ttyUSB0..15, 33..48 -> /dev/ttyACM0..15, above -> /dev/ttyS<n-1>.
constexpr int kFirstPortNumber = 1;
constexpr int kLastPortNumber = 99;

// The device of a port number without looking at the environment.
QString DefaultPortDevice(int portNumber);
// The device of a port number, QUARVELTA_COM<n> included.
QString PortDevice(int portNumber);

struct PortDeviceInfo {
    int number = 0;
    QString device;
    bool exists = false;
};

// Every port number with its device and whether that device is present on this computer.
QList<PortDeviceInfo> ListPortDevices();

} // namespace quarvelta
