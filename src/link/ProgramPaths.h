#pragma once
#include <QString>

namespace quarvelta {

// Joins a program-relative path ("Support/RSPort.cfg") to the program directory. Folder and
// file names are matched without regard to case, as on the system the files come from: an
// existing entry of any case is used, otherwise the name as given.
QString ProgramFilePath(const QString& programDir, const QString& relative);

// The program directory of a program started from appDir (its executable's folder): appDir
// itself when it holds Support/ or Help/ (the build tree, a folder copied as a whole), else the
// data folder of the installed layout, appDir/../share/quarvelta, when that exists (bin/ and
// share/ under one prefix), else appDir.
QString DefaultProgramDir(const QString& appDir);

// Whether the program directory is the data folder of the installed layout,
// <prefix>/share/quarvelta. An installed program never writes there.
bool IsInstalledDataFolder(const QString& programDir);

// The folder of the system-wide settings an administrator gives an installed program, found
// from its prefix as the install rules place the configuration: /etc/quarvelta for /usr (and
// /), /etc/opt/NAME/quarvelta for /opt/NAME, PREFIX/etc/quarvelta for any other prefix; a
// prefix called usr elsewhere (a system staged below a folder) has its etc beside it. Empty
// when the program directory is not the installed one.
QString SystemSettingsFolder(const QString& programDir);

// Where a settings file of the program (RSPort.cfg, Settings.cfg) is written. Installed: in the
// user's configuration folder ($XDG_CONFIG_HOME/quarvelta, usually ~/.config/quarvelta).
// Otherwise (a checkout's build, a copied folder, --program-dir) Support/NAME under the program
// directory while the user may write there, else the user's configuration folder too.
QString SettingsFilePath(const QString& programDir, const QString& name);
// Where it is read from: the file written above when it exists; when it does not, the system
// folder's file of that name when there is one (the administrator's default); else the file
// written above, which is then missing.
QString SettingsReadPath(const QString& programDir, const QString& name);

// The comm settings file, RSPort.cfg: where it is written and where it is read from.
QString CommSettingsPath(const QString& programDir);
QString CommSettingsReadPath(const QString& programDir);

} // namespace quarvelta
