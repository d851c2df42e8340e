#pragma once
#include <QList>
#include <QMap>
#include <QString>

namespace quarvelta {

// Port numbers 1..99 (as in the link settings file) and the devices they stand for.
//
// Linux: the device named by the environment variable QUARVELTA_COM<n> when it is set (any tty,
// a pseudo-terminal included, or a network address), else the device the user gave the number
// (PortDeviceSettings.h), else 1..16 -> /dev/ttyS0..15, 17..32 -> /dev/ttyUSB0..15, 33..48 ->
// /dev/ttyACM0..15, above -> /dev/ttyS<n-1>. Windows: the user's device, else COMn.
constexpr int kFirstPortNumber = 1;
constexpr int kLastPortNumber = 99;

// The device of a port number without looking at the environment.
QString DefaultPortDevice(int portNumber);
// The devices the user gave port numbers: a local device or a network address each.
using PortDeviceMap = QMap<int, QString>;
// The device of a port number, QUARVELTA_COM<n> and the user's devices included.
QString PortDevice(int portNumber, const PortDeviceMap& given = {});
// Whether QUARVELTA_COM<n> names the port number's device (and so overrides the user's).
bool PortDeviceFromEnvironment(int portNumber);

struct PortDeviceInfo {
    int number = 0;
    QString device;
    bool exists = false;  // a local device: present on this computer; a network address: named
    bool network = false; // a network address (tcp://, rfc2217://)
};

// Every port number with its device and whether that device is present on this computer.
QList<PortDeviceInfo> ListPortDevices(const PortDeviceMap& given = {});

} // namespace quarvelta
