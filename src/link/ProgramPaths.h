#pragma once
#include <QString>

namespace quarvelta {

// Joins a program-relative path ("Support/RSPort.cfg") to the program directory. Folder and
// file names are matched without regard to case, as on the system the files come from: an
// existing entry of any case is used, otherwise the name as given.
QString ProgramFilePath(const QString& programDir, const QString& relative);

} // namespace quarvelta
