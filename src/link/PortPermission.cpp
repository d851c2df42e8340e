/*
 * Words the advice for a user who may not open a serial device, from the ownership passed in
 * alone. It suggests joining the device's group where that would help, else a udev rule.
 */
#include "link/PortPermission.h"

namespace quarvelta {

QString PermissionAdvice(const QString& kernelName, const DeviceOwnership& device,
                         const QString& user) {
    constexpr unsigned kGroupReadWrite = 0060;
    // Both group bits are needed: mode 0660 passes, while 0640 leaves only 0040 and gets the udev
    // advice.
    if ((device.mode & kGroupReadWrite) == kGroupReadWrite && !device.group.isEmpty() &&
        device.group != u"root")
        return QStringLiteral("the device belongs to the group \"%1\"; the user %2 must be a "
                              "member of that group (sudo usermod -aG %1 %2, then log in again).")
            .arg(device.group, user);
    // Four octal digits with leading zeros, the form chmod uses: read and write for the owner
    // alone shows as 0600.
    const QString mode = QStringLiteral("%1").arg(device.mode & 07777, 4, 8, QLatin1Char('0'));
    return QStringLiteral("the device belongs to the user \"%1\" and the group \"%2\" with mode "
                          "%3, so joining a group would not let the user %4 open it; an "
                          "administrator can give the device the group dialout and mode 0660 with "
                          "a udev rule (a line KERNEL==\"%5\", GROUP=\"dialout\", MODE=\"0660\" "
                          "in a file in /etc/udev/rules.d/, then sudo udevadm trigger, or plug the "
                          "adapter in again) and make %4 a "
                          "member of dialout (sudo usermod -aG dialout %4, then log in again).")
        .arg(device.owner, device.group, mode, user, kernelName);
}

} // namespace quarvelta
