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

// Where the comm settings file is kept: Support/RSPort.cfg under the program directory while the
// user may write there (a folder of their own, the build tree), else RSPort.cfg in the user's
// configuration folder ($XDG_CONFIG_HOME/quarvelta, usually ~/.config/quarvelta), as for a
// program installed system-wide.
QString CommSettingsPath(const QString& programDir);

} // namespace quarvelta
