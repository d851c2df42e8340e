#pragma once
// File > Export Shift Data: the counts of the working data set as a small text file.
#include "data/FileDialogs.h"

#include <QByteArray>
#include <QString>

namespace quarvelta {

class modUtility;
class Prompts;

// The twelve lines of the export, each ended by CRLF: the file title (or "untitled"), "Date: "
// and the time of the last upload or file open, a single space, the heading, and the eight
// counts of the working data set (a count that is not negative is preceded by a space).
QByteArray ShiftExportText(const modUtility& u);

inline constexpr const char* kExportFilter = "Text Files(*.txt)|*.txt|";

// The command: the save dialog (starting at the last export's path), then the file written
// atomically, so that a failed write leaves any file that was there as it was. The failure is
// told with the file's name and the system's reason. False when nothing was written.
bool ExportShiftData(modUtility& u, FileDialogs& dialogs, Prompts& prompts);

} // namespace quarvelta
