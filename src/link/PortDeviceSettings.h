#pragma once
// The devices the user gave port numbers in the Comm Port window (a local device, or a network
// address of a serial device server), kept in the tool's settings file Settings.cfg beside its
// other settings, one "PortDevice<n>=DEVICE" line each: the link settings file RSPort.cfg keeps
// only the number and speed, as the development system reads it.
#include "link/PortDevices.h"

#include <QString>

#include <optional>

namespace quarvelta {

// Where the file is written, and where it is read from (the administrator's default while the
// user has none), as for every settings file of the program (ProgramPaths.h).
QString PortDeviceSettingsPath(const QString& programDir);
QString PortDeviceSettingsReadPath(const QString& programDir);

// The devices of the file; none where it is missing, unreadable or says nothing. A line for a
// number outside 1..99, or with no device, is passed over (the file is never repaired).
PortDeviceMap ReadPortDeviceMap(const QString& path);
// The user's devices as the programs use them: those of the file read for programDir.
PortDeviceMap UserPortDevices(const QString& programDir);
// Why a device text the user typed cannot stand for a port number: a network address the tool
// cannot use (with what is wrong), or a line break or other control character; nothing when
// it can (an empty text stands for the number's usual device).
std::optional<QString> PortDeviceProblem(const QString& device);
// Writes these devices in place of the file's, atomically, keeping the lines of the other
// settings; the reason when it could not.
std::optional<QString> WritePortDeviceMap(const QString& path, const PortDeviceMap& devices);

} // namespace quarvelta
