#pragma once
// The tool's own settings, kept in Settings.cfg where the comm settings are kept (Support/ of a
// checkout's build, the user's configuration folder for an installed program, which reads the
// administrator's default in the system folder while the user has none; see ProgramPaths.h):
// one "Name=value" a line. Names this program does not know are kept when it rewrites the file.
#include <QString>

#include <optional>

namespace quarvelta {

struct ToolSettings {
    bool verifyAfterDownload = false; // File > Download Program reads the program back
    // The data uploads, downloads and comparisons read every value a second time (a download:
    // reads back what it wrote) and fail on a value that differs.
    bool verifyDataTransfers = false;
};

// Where the file is written, and where it is read from.
QString ToolSettingsPath(const QString& programDir);
QString ToolSettingsReadPath(const QString& programDir);

// The settings of the file; the defaults where it is missing, unreadable or says nothing (the
// file is never repaired).
ToolSettings ReadToolSettings(const QString& path);
// Writes atomically, keeping the lines of other settings; the reason when it could not.
std::optional<QString> WriteToolSettings(const QString& path, const ToolSettings& settings);

// The "Verify data transfers" choice of the program in programDir as it was last kept.
bool KeptVerifyDataTransfers(const QString& programDir);
// Keeps a new choice for the next transfer (nothing is written when it has not changed); why it
// could not be kept, if it could not.
std::optional<QString> KeepVerifyDataTransfers(const QString& programDir, bool verify);

} // namespace quarvelta
