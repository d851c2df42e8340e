/*
 * Turns the command line into an AppOptions and an outcome telling the caller what to do next.
 * ParseCommandLine builds an AppParser, lets Qt split the arguments, answers the help and version
 * requests, and only then has TakeValues convert and check the values. TakeValues and TakeTrend
 * write their own message to stderr and return false at the first bad value, which becomes
 * Invalid. Nothing here needs an application object except ShowHelpAll, which is handed one.
 */
#include "app/AppOptions.h"

#include "data/Trend.h"
#include "link/BoardDetection.h"
#include "link/Version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quarvelta {
namespace {

// The options the application object takes for itself (QCoreApplication, QGuiApplication and
// its platforms, QApplication), by the names Qt reads.
const QStringList kQtOptionNames = {
    QStringLiteral("qmljsdebugger"),
    QStringLiteral("platform"),
    QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"),
    QStringLiteral("geometry"),
    QStringLiteral("qwindowtitle"),
    QStringLiteral("title"),
    QStringLiteral("qwindowicon"),
    QStringLiteral("icon"),
    QStringLiteral("reverse"),
    QStringLiteral("session"),
    QStringLiteral("testability"),
    QStringLiteral("display"),
    QStringLiteral("name"),
    QStringLiteral("nograb"),
    QStringLiteral("dograb"),
    QStringLiteral("style"),
    QStringLiteral("stylesheet"),
    QStringLiteral("widgetcount"),
};

// Without a value name the option is a plain flag; with one it takes an argument, and the name
// stands for that argument in the help text.
QCommandLineOption Option(const char* name, const char* description, const char* value = nullptr) {
    return value == nullptr ? QCommandLineOption(QLatin1String(name), QLatin1String(description))
                            : QCommandLineOption(QLatin1String(name), QLatin1String(description),
                                                 QLatin1String(value));
}

// Holds the parser together with its options, so that values are looked up by member and not by a
// repeated name. The parser must stay the first member: members are initialised in order of
// declaration, and help and version already call it.
struct AppParser {
    QCommandLineParser p;
    const QCommandLineOption help = p.addHelpOption();
    const QCommandLineOption version = p.addVersionOption();
    const QCommandLineOption simulate =
        Option("simulate", "Use a simulated board inside the program instead of a serial port.");
    const QCommandLineOption programDir = Option(
        "program-dir", "Folder holding Support/ and Help/ (default: the program's folder).", "DIR");
    const QCommandLineOption device =
        Option("device",
               "Serial device to use whatever port number the settings name, or a serial "
               "device server's port: tcp://HOST:PORT (raw) or rfc2217://HOST:PORT.",
               "DEV");
    const QCommandLineOption online = Option("online", "Go online as soon as the window is shown.");
    const QCommandLineOption demoAlarm =
        Option("demo-alarm",
               "With --simulate: raise the feedback fault of these ductors (1-8, "
               "comma-separated) at start.",
               "DUCTORS");
    const QCommandLineOption demoAlarmEvery =
        Option("demo-alarm-every",
               "With --simulate: seconds between the faults the demo raises by itself (0: none; "
               "default 90).",
               "SECONDS");
    const QCommandLineOption demoManual =
        Option("demo-manual", "With --simulate: the controller starts in manual ductor control.");
    const QCommandLineOption measureGaps =
        Option("measure-gaps",
               "Measure for this many seconds the longest time the event loop goes without a "
               "turn, print it and quit (SIGUSR1 starts the time anew).",
               "SECONDS");
    const QCommandLineOption quitAfter =
        Option("quit-after", "Quit after this many seconds.", "SECONDS");
    const QCommandLineOption window = Option(
        "window", "Open this window of the Window menu at start (1-5, as numbered there).", "N");
    const QCommandLineOption trend =
        Option("trend",
               "Open View > Trend at start following these addresses (comma-separated, as "
               "typed into its Address field, at most 16).",
               "ADDRS");
    const QCommandLineOption trace =
        Option("trace", "Append every operation on the link to FILE as it happens.", "FILE");
    const QCommandLineOption ports = Option(
        "ports", "The port numbers Find Board looks at, e.g. 1-8 or 1,3,17-20 (default: all).",
        "LIST");

    AppParser() {
        p.setApplicationDescription(QStringLiteral("Ductor ZOR Set-up Utility"));
        // Qt's own options are single-dash words (-platform, -style): they must be seen as such.
        p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        // The parser knows an option only once it is added here; one declared above but left out
        // of this list would be refused as unknown when typed.
        p.addOptions({simulate, programDir, device, online, demoAlarm, demoAlarmEvery, demoManual,
                      measureGaps, quitAfter, window, trend, trace, ports});
        p.addPositionalArgument(QStringLiteral("FILE.sdt"),
                                QStringLiteral("A set-up file to open at start, as File > Open "
                                               "does."),
                                QStringLiteral("[FILE.sdt]"));
    }

    // The help text with the program's name, not the path it was started by.
    QString HelpText() const {
        // Everything before " [options]" is Qt's usage line with the program's path, and is
        // replaced. If the marker is not there, as in a translated text, the help is returned
        // whole.
        const QString text = p.helpText();
        const qsizetype options = text.indexOf(QLatin1String(" [options]"));
        return options < 0 ? text : QStringLiteral("Usage: quarvelta") + text.mid(options);
    }

    // Valid only after parse(), which collects the unknown names. One Qt name among them is
    // enough, even beside a mistyped option: the second reading, without Qt's options, reports
    // that one.
    bool HasQtOption() const {
        const QStringList unknown = p.unknownOptionNames();
        return std::any_of(unknown.begin(), unknown.end(),
                           [](const QString& n) { return kQtOptionNames.contains(n); });
    }
};

// --trend's addresses, each one the Trend window takes, each once; false when one is not (said
// why on stderr).
bool TakeTrend(const QString& text, QStringList& addresses) {
    // Empty parts are kept, so "a,,b" puts an empty address through the same check instead of
    // dropping it.
    for (const QString& part : text.split(u',')) {
        const QString a = part.trimmed();
        QString why = TrendAddressProblem(a);
        // The first reason found wins, and case does not tell two addresses apart: "ab,AB" is
        // refused as named twice.
        if (why.isEmpty() && addresses.contains(a, Qt::CaseInsensitive))
            why = QStringLiteral("%1 is named twice").arg(a);
        // The size is taken before the new address is added, so exactly kMaxValues addresses pass
        // and the next one is refused.
        if (why.isEmpty() && addresses.size() >= TrendRecord::kMaxValues)
            why = QStringLiteral("at most %1 addresses").arg(TrendRecord::kMaxValues);
        if (!why.isEmpty()) {
            // Line breaks in the reason are folded into single spaces, so that the message stays
            // on one line.
            std::fprintf(stderr, "quarvelta: --trend: %s\n",
                         qPrintable(why.replace(u'\r', u' ').simplified()));
            return false;
        }
        addresses << a;
    }
    return true;
}

// The values of the options once the command line has been read; false when one is invalid
// (said why on stderr).
bool TakeValues(const AppParser& a, AppOptions& o) {
    const QCommandLineParser& p = a.p;
    o.simulate = p.isSet(a.simulate);
    o.online = p.isSet(a.online);
    // An option that was not given yields an empty string, which AppOptions takes as not set; no
    // isSet test is needed here.
    o.device = p.value(a.device);
    o.trace = p.value(a.trace);
    if (p.isSet(a.ports)) {
        const std::optional<QList<int>> list = ParsePortList(p.value(a.ports));
        if (!list) {
            std::fprintf(stderr, "quarvelta: --ports takes port numbers from 1 to 99, such as "
                                 "1-8 or 1,3,17-20\n");
            return false;
        }
        o.probePorts = *list;
    }
    // The test is needed because QDir of an empty string is the current folder, while an empty
    // programDir must go on meaning the program's folder.
    if (p.isSet(a.programDir))
        o.programDir = QDir(p.value(a.programDir)).absolutePath();
    // Without the option the text is empty and the loop does not run. "1, 3," gives 1 and 3, while
    // "0", "9" or "x" ends the start. The numbers stay 1-based; DemoBoard subtracts the 1.
    for (const QString& d : p.value(a.demoAlarm).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = d.trimmed().toInt(&ok);
        if (!ok || n < 1 || n > 8) {
            std::fprintf(stderr, "quarvelta: --demo-alarm takes ductor numbers 1 to 8\n");
            return false;
        }
        o.demo.alarms.push_back(n);
    }
    o.demo.manual = p.isSet(a.demoManual);
    // Set only when given, so that the default of 90 seconds survives. A negative number becomes
    // 0, which means no faults.
    if (p.isSet(a.demoAlarmEvery))
        o.demo.alarmEvery = std::max(0, p.value(a.demoAlarmEvery).toInt());
    // Not given, both convert from empty text to 0, which stands for off.
    o.measureGaps = p.value(a.measureGaps).toDouble();
    o.quitAfter = p.value(a.quitAfter).toDouble();
    // Not given, window stays 0 for the Main Display; a typed 0 is refused.
    if (p.isSet(a.window)) {
        bool ok = false;
        o.window = p.value(a.window).toInt(&ok);
        if (!ok || o.window < 1 || o.window > 5) {
            std::fprintf(stderr, "quarvelta: --window takes a Window menu number 1 to 5\n");
            return false;
        }
    }
    // Splitting an empty text still gives one empty part, so TakeTrend must not run when the
    // option is absent.
    if (p.isSet(a.trend) && !TakeTrend(p.value(a.trend), o.trend))
        return false;
    const QStringList files = p.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "quarvelta: only one set-up file can be opened at start\n");
        return false;
    }
    // Made absolute against the current folder now, so that a later change of folder cannot
    // redirect it.
    if (!files.isEmpty())
        o.file = QDir::current().absoluteFilePath(files.first());
    return true;
}

} // namespace

// Parse errors come before help, and help before the checks of values: "--help --window 9" prints
// the help, but "--help" beside an unknown option is Invalid. The caller's options are written
// only when the outcome is Run.
CommandLineOutcome ParseCommandLine(const QStringList& arguments, AppOptions& options,
                                    bool qtOptionsTaken) {
    AppParser a;
    if (!a.p.parse(arguments)) {
        if (!qtOptionsTaken && a.HasQtOption())
            return CommandLineOutcome::QtOptions;
        std::fprintf(stderr, "quarvelta: %s\n", qPrintable(a.p.errorText()));
        return CommandLineOutcome::Invalid;
    }
    if (a.p.isSet(a.help)) {
        std::fputs(qPrintable(a.HelpText()), stdout);
        return CommandLineOutcome::Done;
    }
    // addHelpOption registers --help-all too but returns only the --help option, so this one is
    // asked for by name.
    if (a.p.isSet(QStringLiteral("help-all")))
        return CommandLineOutcome::HelpAll;
    if (a.p.isSet(a.version)) {
        std::fprintf(stdout, "quarvelta %s\n", qPrintable(ToolVersion()));
        return CommandLineOutcome::Done;
    }
    // Filled as a local first, since TakeValues may fail with some fields already set.
    AppOptions o;
    if (!TakeValues(a, o))
        return CommandLineOutcome::Invalid;
    options = std::move(o);
    return CommandLineOutcome::Run;
}

void ShowHelpAll(QCoreApplication& app) {
    AppParser a;
    a.p.process(app); // prints and exits
    // Keeps the [[noreturn]] promise should process() come back.
    std::exit(0);
}

} // namespace quarvelta
