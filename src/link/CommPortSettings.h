#pragma once
// The Comm Port window's side of the link settings file (Support/RSPort.cfg) and the
// development system's port file KALDEX.SFG: reading without repairing anything, writing
// atomically, and the check of the port field.
#include <QString>
#include <QStringList>

#include <optional>

namespace quarvelta {

struct CommPortSettings {
    int port = 1;
    int speed = 9600; // 9600 or 19200
};

// A file the window could not read or write: the number and description of its message.
struct SettingsFileProblem {
    int number = 0;
    QString description; // names the file and what is wrong
};

// The port (clamped into 1..99) and speed (9600 unless the file says 19200) of the settings
// file; port 1 and 9600 when there is no file or it is empty. The file is never rewritten. On a
// problem, what was read before it is kept.
struct CommPortSettingsRead {
    CommPortSettings settings;
    std::optional<SettingsFileProblem> problem;
};
CommPortSettingsRead ReadCommPortSettings(const QString& path);

// "4, 19200 " and a line end: the port, a comma and the speed as a number field. Creates the
// folder; the old file stays whole when the new one cannot be written.
std::optional<SettingsFileProblem> WriteCommPortSettings(const QString& path,
                                                         const CommPortSettings& settings);

// The development-system folders KDX51, KDX96 and PLS51 under the program directory that exist
// (found without regard to case), in that order.
QStringList DevelopmentSystemFolders(const QString& programDir);
// KALDEX.SFG in a folder: the zero-based port number ("3" for port 4) and a line end.
std::optional<SettingsFileProblem> WriteKaldexPortFile(const QString& folder, int port);

// The port field is valid when its text, blanks ignored, reads as a number within 1..99.
bool PortFieldValid(const QString& text);
// Its value for Save: the number rounded (halves to even), clamped into 1..99.
int PortFieldValue(const QString& text);
// "Only a Number Between 1 and 99 can be Entered".
QString PortFieldMessage();

} // namespace quarvelta
