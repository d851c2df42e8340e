#pragma once
// The texts of the board's fault codes, from the program's fault description file.
#include <QString>

namespace quarvelta {

class Prompts;

// "Fault Code (42H): " and the file's description of the code (nothing more when the code is
// not listed, "--- Fault File Not Found ---" without the file). A file that cannot be read is
// told through prompts.
QString FaultDescription(const QString& programDir, Prompts& prompts, int FltCode);

} // namespace quarvelta
