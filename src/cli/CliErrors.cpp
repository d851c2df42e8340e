/*
 * Writes a command's error or usage line to stderr, flushes it and returns the exit status to pass
 * on; an unknown command shows its bare name as usage.
 */
#include "cli/CliErrors.h"

#include "cli/CliSession.h"

namespace quarvelta::cli {

int Fail(Session& s, const QString& why, int status) {
    s.Err() << "quarvelta-cli: " << why << '\n';
    s.Err().flush();
    return status;
}

int ShowUsage(Session& s, const QString& command) {
    const Command* c = FindCommand(command);
    s.Err() << "usage: quarvelta-cli " << (c != nullptr ? c->usage : command)
            << "\nTry 'quarvelta-cli " << command << " --help'.\n";
    s.Err().flush();
    return kUsageError;
}

} // namespace quarvelta::cli
