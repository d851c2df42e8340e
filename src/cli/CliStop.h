#pragma once
// Ctrl+C, SIGTERM and SIGHUP while a command runs. The first of them only sets a flag, which
// the long commands look at between two exchanges with the board (the safe points): there they
// stop as the windows' Cancel and Esc stop, with the exchange in progress finished and the
// board out of program-load mode, say what was done and end with kStopped; the session then
// closes the port. The second signal ends the program at once, by that signal.

namespace quarvelta::cli {

// Installs the handlers; once, before the command runs.
void InstallStopHandlers();
// Whether a stop signal has come.
bool StopRequested();
// Whether a progress line stands unfinished on stderr, so that the note the first signal
// writes starts on a line of its own.
void SetProgressLineOpen(bool open);

} // namespace quarvelta::cli
