#pragma once
// What every quarvelta-cli command gets: the parsed options, the link (opened on demand on the
// real port, a device path, or the in-process simulated board), prompts answered on the
// terminal, and stdout/stderr. Commands register themselves with a static CliRegister object
// in their own file, so that adding a command touches no shared file.
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <memory>

namespace quarvelta {
class BoardModel;
class LinkObserver;
class Prompts;
class RSComm;
} // namespace quarvelta

namespace quarvelta::cli {

struct Options {
    int port = -1;         // --port N (default: the settings file's)
    QString device;        // --device PATH: any tty, a pseudo-terminal included
    QString speed;         // --speed 9600|19200
    bool simulate = false; // --simulate: the in-process simulated board
    int boardType = 'D';   // --board-type C (simulated board's type character)
    QString programDir;    // --program-dir DIR (default: the executable's folder)
    bool yes = false;      // --yes: answer confirmations Yes
    QString trace;         // --trace FILE: every operation on the link appended to FILE
    QStringList args;      // the command's own arguments (command name removed)
};

class Session {
public:
    virtual ~Session() = default;
    virtual const Options& Opts() const = 0;
    virtual RSComm& Link() = 0;
    virtual Prompts& UserPrompts() = 0;
    // Opens the link; false (with the link's message on stderr) when it did not come online.
    virtual bool GoOnline() = 0;
    // The simulated board with --simulate, else nullptr.
    virtual BoardModel* SimulatedBoard() = 0;
    // What writes the --trace file, for links of a command's own; nullptr without --trace.
    virtual LinkObserver* Trace() = 0;
    // Why the --trace file cannot be written (empty when it can, or without --trace).
    virtual QString TraceProblem() const = 0;
    virtual QTextStream& Out() = 0;
    virtual QTextStream& Err() = 0;
    // A one-line progress bar on stderr (only when stderr is a terminal): done of total, with
    // a free text (an address, a label) and a rate.
    virtual void Progress(qint64 done, qint64 total, const QString& text) = 0;
    virtual void ProgressDone() = 0;
};

using CommandFn = int (*)(Session& session);

// One of a command's own options, as its --help lists it and the shell completion offers it.
struct CommandOption {
    QString name;  // "--format"
    QString value; // what it takes ("text|csv|json", "LIST"); empty for a flag
    QString text;  // what it does
};

// A command's entry: everything its usage error, the overview and its own --help show.
struct Command {
    QString name;
    QString usage;   // one line: "read ADDR... [--format text|csv|json]"
    QString summary; // one line for the overview: "print each address' value, one a line"
    CommandFn run = nullptr;
    QString details = {}; // further paragraphs for COMMAND --help
    QList<CommandOption> options = {};
    QStringList examples = {}; // command lines, without the leading "quarvelta-cli "
};

void RegisterCommand(Command c);
const Command* FindCommand(const QString& name);
QList<Command> AllCommands();

struct CliRegister {
    explicit CliRegister(Command c) { RegisterCommand(std::move(c)); }
};

// The session of one quarvelta-cli run on the process' own stdin, stdout and stderr (main
// creates it; destroying it closes the link).
std::unique_ptr<Session> CreateTerminalSession(Options options);

} // namespace quarvelta::cli
