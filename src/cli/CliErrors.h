#pragma once
// How a quarvelta-cli command ends when it cannot do what it was asked: its message on stderr
// and the exit status a script tests.

class QString;

namespace quarvelta::cli {

class Session;

// The exit status of a run.
constexpr int kDone = 0;       // the command did what it was asked
constexpr int kFailed = 1;     // refused, failed, or no answer from the board
constexpr int kUsageError = 2; // the call itself is wrong (command, option, arguments)
// A stop signal (Ctrl+C, SIGTERM, SIGHUP) ended the command at a safe point (cli/CliStop.h).
constexpr int kStopped = 130;

// diff's own: how the two sides compare.
constexpr int kEqual = 0;
constexpr int kDifferent = 1;
constexpr int kDiffTrouble = 2; // a side could not be read, or the call is wrong

// backup's own: what the run did.
constexpr int kBackupUnchanged = 0;  // every controller backed up, nothing had changed
constexpr int kBackupCommitted = 3;  // every controller backed up, the changes committed
constexpr int kBackupIncomplete = 4; // some controllers did not answer (named on stderr); the
                                     // changes of the others are committed

// "quarvelta-cli: " + why on stderr; returns status.
int Fail(Session& s, const QString& why, int status = kFailed);

// The usage line of a command and where its help is, on stderr; returns kUsageError.
int ShowUsage(Session& s, const QString& command);

} // namespace quarvelta::cli
