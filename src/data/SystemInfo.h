#pragma once
// The About box's "&System Info...": starting the operating system's system-information tool.
#include <QString>
#include <QStringList>

#include <optional>

namespace quarvelta {

// Where the tool looks on systems without the Windows registry entries: the command lines in
// Support/SysInfo.cfg (one a line, a program with its arguments; blank lines and lines starting
// with # are skipped) when that file exists, else a short list of well-known programs.
inline constexpr const char* kSysInfoSettingsFile = "Support/SysInfo.cfg";
QStringList DefaultSystemInfoCommands();
QStringList SystemInfoCommands(const QString& programDir);

// The first command whose program is there: a name found on PATH, or a path to an executable
// file. The program's full path followed by its arguments.
std::optional<QStringList> FindSystemInfoProgram(const QStringList& commands);

// Starts the tool (on Windows the one the registry names first). False when none was found or
// it could not be started; the caller then says "System Information Is Unavailable At This
// Time".
bool StartSysInfo(const QString& programDir);

} // namespace quarvelta
