// quarvelta-cli: the target board's memory from a terminal or a script, over the same link as
// the windows.
#include "cli/CliErrors.h"
#include "cli/CliHelp.h"
#include "cli/CliSession.h"
#include "cli/CliStop.h"
#include "link/ProgramPaths.h"
#include "link/RSComm.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

using namespace quarvelta::cli;

namespace {

struct CommandLine {
    Options opts;
    QString command;
    bool help = false;
    bool version = false;
    QString error;
};

bool ValueOption(const QString& name) {
    static const QStringList kNames = {
        QStringLiteral("--port"),       QStringLiteral("--device"),      QStringLiteral("--speed"),
        QStringLiteral("--board-type"), QStringLiteral("--program-dir"), QStringLiteral("--trace")};
    return kNames.contains(name);
}

bool FlagOption(const QString& name) {
    static const QStringList kNames = {QStringLiteral("--simulate"), QStringLiteral("--yes"),
                                       QStringLiteral("--help"), QStringLiteral("-h"),
                                       QStringLiteral("--version")};
    return kNames.contains(name);
}

// Stores one option's value; the error text when the value is refused.
QString SetValue(Options& o, const QString& name, const QString& value) {
    if (name == u"--port") {
        bool ok = false;
        o.port = value.toInt(&ok);
        if (!ok || o.port < 1 || o.port > 99)
            return QStringLiteral("--port takes a port number from 1 to 99, not \"%1\"").arg(value);
    } else if (name == u"--speed") {
        if (value != u"9600" && value != u"19200")
            return QStringLiteral("--speed takes 9600 or 19200, not \"%1\"").arg(value);
        o.speed = value;
    } else if (name == u"--board-type") {
        if (value.size() != 1 || value[0].unicode() < '1' || value[0].unicode() > 'E')
            return QStringLiteral("--board-type takes one character: 1 to 9, : ; < = > ? @ or A "
                                  "to E, not \"%1\"")
                .arg(value);
        o.boardType = value[0].unicode();
    } else if (name == u"--device") {
        o.device = value;
    } else if (name == u"--program-dir") {
        o.programDir = value;
    } else if (name == u"--trace") {
        o.trace = value;
    }
    return {};
}

// Options may stand before or after the command. After the command, anything that is not one
// of these options (a value such as -5, a command's own option) belongs to the command;
// "--" ends the options.
CommandLine Parse(const QStringList& arguments) {
    CommandLine cl;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        QString name = a, value;
        const qsizetype eq = a.indexOf(u'=');
        const bool inlineValue = a.startsWith(u"--") && eq > 0;
        if (inlineValue) {
            name = a.left(eq);
            value = a.mid(eq + 1);
        }
        if (!optionsEnded && a == u"--") {
            optionsEnded = true;
        } else if (!optionsEnded && ValueOption(name)) {
            if (!inlineValue) {
                if (i + 1 >= arguments.size()) {
                    cl.error = QStringLiteral("%1 needs a value").arg(name);
                    return cl;
                }
                value = arguments[++i];
            }
            cl.error = SetValue(cl.opts, name, value);
            if (!cl.error.isEmpty())
                return cl;
        } else if (!optionsEnded && FlagOption(a)) {
            cl.opts.simulate |= a == u"--simulate";
            cl.opts.yes |= a == u"--yes";
            cl.help |= a == u"--help" || a == u"-h";
            cl.version |= a == u"--version";
        } else if (cl.command.isEmpty() && !optionsEnded && a.startsWith(u'-')) {
            cl.error = QStringLiteral("unknown option %1").arg(a);
            return cl;
        } else if (cl.command.isEmpty()) {
            cl.command = a;
        } else {
            cl.opts.args << a;
        }
    }
    if (cl.opts.simulate && !cl.opts.device.isEmpty())
        cl.error = QStringLiteral("--simulate and --device cannot be used together");
    return cl;
}

int UsageError(const QString& message) {
    std::fprintf(stderr, "quarvelta-cli: %s\nTry 'quarvelta-cli --help'.\n", qPrintable(message));
    return kUsageError;
}

// Qt looks for a sandbox's file in the runtime folder while it starts the GUI application the
// report needs, and without XDG_RUNTIME_DIR (a service, a cron job) it warns on stderr: noise
// for whoever reads this program's messages, and nothing the user has to mend.
QtMessageHandler gQtHandler = nullptr;

void WithoutRuntimeDirWarning(QtMsgType type, const QMessageLogContext& context,
                              const QString& message) {
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    gQtHandler(type, context, message);
}

// The text --help asks for: the overview, or a command's own (COMMAND --help, help COMMAND).
int ShowHelp(const CommandLine& cl) {
    QString topic = cl.command;
    if (topic == u"help" && !cl.opts.args.isEmpty())
        topic = cl.opts.args.first();
    if (topic.isEmpty()) {
        std::fputs(qPrintable(OverviewText()), stdout);
        return kDone;
    }
    const Command* command = FindCommand(topic);
    if (command == nullptr)
        return UsageError(QStringLiteral("unknown command \"%1\"").arg(topic));
    std::fputs(qPrintable(CommandHelpText(*command)), stdout);
    return kDone;
}

} // namespace

int main(int argc, char** argv) {
    // The report command lays out text, which needs a GUI application's font system (on the
    // offscreen platform: the CLI never opens a window); the other commands do without it.
    const bool fonts = std::any_of(argv + 1, argv + argc,
                                   [](const char* a) { return std::strcmp(a, "report") == 0; });
    if (fonts)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (fonts && !qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        gQtHandler = qInstallMessageHandler(WithoutRuntimeDirWarning);
    const std::unique_ptr<QCoreApplication> app =
        fonts ? std::make_unique<QGuiApplication>(argc, argv)
              : std::make_unique<QCoreApplication>(argc, argv);
    CommandLine cl = Parse(QCoreApplication::arguments());
    if (!cl.error.isEmpty())
        return UsageError(cl.error);
    if (cl.version) {
        std::puts(qPrintable(VersionText()));
        return kDone;
    }
    if (cl.help)
        return ShowHelp(cl);
    if (cl.command.isEmpty())
        return UsageError(QStringLiteral("no command given"));
    const Command* command = FindCommand(cl.command);
    if (command == nullptr)
        return UsageError(QStringLiteral("unknown command \"%1\"").arg(cl.command));
    if (cl.opts.programDir.isEmpty())
        cl.opts.programDir = quarvelta::DefaultProgramDir(QCoreApplication::applicationDirPath());
    std::unique_ptr<Session> session = CreateTerminalSession(cl.opts);
    if (const QString problem = session->TraceProblem(); !problem.isEmpty()) {
        std::fprintf(stderr, "quarvelta-cli: --trace: %s\n", qPrintable(problem));
        return kFailed;
    }
    InstallStopHandlers();
    const int status = command->run(*session);
    if (StopRequested() && status != kStopped)
        std::fputs("quarvelta-cli: note: the command had come to its end before it could be "
                   "stopped\n",
                   stderr);
    // A write that succeeded on its repeat may still have changed another byte: a script must
    // not take that run for a clean one.
    const std::vector<int>& stray = session->Link().PossiblyOverwritten();
    if (stray.empty())
        return status;
    QStringList bytes;
    for (int address : stray)
        bytes << QStringLiteral("B%1").arg(address);
    std::fprintf(stderr, "quarvelta-cli: a wrong echo may have changed %s; check %s\n",
                 qPrintable(bytes.join(QStringLiteral(", "))), stray.size() == 1 ? "it" : "them");
    return status == kDone ? kFailed : status;
}
