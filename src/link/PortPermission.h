#pragma once
// What to tell a user whom the system refuses a serial device ("Permission denied"), decided
// from who owns the device alone, so that it can be checked without such a device.
#include <QString>

namespace quarvelta {

struct DeviceOwnership {
    QString owner;     // the owning user's name (its number when it has none)
    QString group;     // the owning group's name (its number when it has none)
    unsigned mode = 0; // the permission bits (07777)
};

// Joining the device's group helps only when its members may read and write the device and the
// group is not root (nobody is put into root for a serial port): then that advice; otherwise who
// owns the device and a udev rule that gives it the group dialout. kernelName: the device's name
// below /dev ("ttyUSB0"), for the rule.
QString PermissionAdvice(const QString& kernelName, const DeviceOwnership& device,
                         const QString& user);

} // namespace quarvelta
