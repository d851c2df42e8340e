#pragma once
// The tool's own settings, kept in Settings.cfg beside the comm settings (Support/ under the
// program directory while the user may write there, else the user's configuration folder):
// one "Name=value" a line. Names this program does not know are kept when it rewrites the file.
#include <QString>

#include <optional>

namespace quarvelta {

struct ToolSettings {
    bool verifyAfterDownload = false; // File > Download Program reads the program back
};

QString ToolSettingsPath(const QString& programDir);

// The settings of the file; the defaults where it is missing, unreadable or says nothing (the
// file is never repaired).
ToolSettings ReadToolSettings(const QString& path);
// Writes atomically, keeping the lines of other settings; the reason when it could not.
std::optional<QString> WriteToolSettings(const QString& path, const ToolSettings& settings);

} // namespace quarvelta
