#pragma once
// The help texts of quarvelta-cli, all made from the command table: the overview (--help, in the
// shape help2man turns into the manual page), each command's own (COMMAND --help, help
// COMMAND) and the version line.
#include "cli/CliSession.h"

#include <QString>

namespace quarvelta::cli {

QString OverviewText();
QString CommandHelpText(const Command& c);
// "quarvelta-cli 1.2.3"
QString VersionText();

} // namespace quarvelta::cli
