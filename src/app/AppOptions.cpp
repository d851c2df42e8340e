#include "app/AppOptions.h"

#include "link/BoardDetection.h"
#include "link/ProgramPaths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cstdio>

namespace quarvelta {

std::optional<AppOptions> ParseOptions(QCoreApplication& app) {
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Ductor ZOR Set-up Utility"));
    p.addHelpOption();
    p.addVersionOption();
    const QCommandLineOption simulate(QStringLiteral("simulate"),
                                      QStringLiteral("Use a simulated board inside the program "
                                                     "instead of a serial port."));
    const QCommandLineOption programDir(QStringLiteral("program-dir"),
                                        QStringLiteral("Folder holding Support/ and Help/ "
                                                       "(default: the program's folder)."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption device(QStringLiteral("device"),
                                    QStringLiteral("Serial device to use whatever port number "
                                                   "the settings name."),
                                    QStringLiteral("DEV"));
    const QCommandLineOption online(QStringLiteral("online"),
                                    QStringLiteral("Go online as soon as the window is shown."));
    const QCommandLineOption demoAlarm(QStringLiteral("demo-alarm"),
                                       QStringLiteral("With --simulate: raise the feedback fault "
                                                      "of these ductors (1-8, comma-separated) "
                                                      "at start."),
                                       QStringLiteral("DUCTORS"));
    const QCommandLineOption demoAlarmEvery(
        QStringLiteral("demo-alarm-every"),
        QStringLiteral("With --simulate: seconds between the faults the demo raises by itself "
                       "(0: none; default 90)."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption demoManual(
        QStringLiteral("demo-manual"),
        QStringLiteral("With --simulate: the controller starts in manual ductor control."));
    const QCommandLineOption measureGaps(
        QStringLiteral("measure-gaps"),
        QStringLiteral("Measure for this many seconds the longest time the event loop goes "
                       "without a turn, print it and quit."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption quitAfter(QStringLiteral("quit-after"),
                                       QStringLiteral("Quit after this many seconds."),
                                       QStringLiteral("SECONDS"));
    const QCommandLineOption window(QStringLiteral("window"),
                                    QStringLiteral("Open this window of the Window menu at start "
                                                   "(1-5, as numbered there)."),
                                    QStringLiteral("N"));
    const QCommandLineOption trace(QStringLiteral("trace"),
                                   QStringLiteral("Append every operation on the link to FILE "
                                                  "as it happens."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption ports(QStringLiteral("ports"),
                                   QStringLiteral("The port numbers Find Board looks at, e.g. "
                                                  "1-8 or 1,3,17-20 (default: all)."),
                                   QStringLiteral("LIST"));
    p.addOptions({simulate, programDir, device, online, demoAlarm, demoAlarmEvery, demoManual,
                  measureGaps, quitAfter, window, trace, ports});
    p.process(app);

    AppOptions o;
    o.simulate = p.isSet(simulate);
    o.online = p.isSet(online);
    o.device = p.value(device);
    o.trace = p.value(trace);
    if (p.isSet(ports)) {
        const std::optional<QList<int>> list = ParsePortList(p.value(ports));
        if (!list) {
            std::fprintf(stderr, "quarvelta: --ports takes port numbers from 1 to 99, such as "
                                 "1-8 or 1,3,17-20\n");
            return std::nullopt;
        }
        o.probePorts = *list;
    }
    o.programDir = p.isSet(programDir) ? QDir(p.value(programDir)).absolutePath()
                                       : DefaultProgramDir(QCoreApplication::applicationDirPath());
    for (const QString& d : p.value(demoAlarm).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = d.trimmed().toInt(&ok);
        if (!ok || n < 1 || n > 8) {
            std::fprintf(stderr, "quarvelta: --demo-alarm takes ductor numbers 1 to 8\n");
            return std::nullopt;
        }
        o.demo.alarms.push_back(n);
    }
    o.demo.manual = p.isSet(demoManual);
    if (p.isSet(demoAlarmEvery))
        o.demo.alarmEvery = std::max(0, p.value(demoAlarmEvery).toInt());
    o.measureGaps = p.value(measureGaps).toDouble();
    o.quitAfter = p.value(quitAfter).toDouble();
    if (p.isSet(window)) {
        bool ok = false;
        o.window = p.value(window).toInt(&ok);
        if (!ok || o.window < 1 || o.window > 5) {
            std::fprintf(stderr, "quarvelta: --window takes a Window menu number 1 to 5\n");
            return std::nullopt;
        }
    }
    return o;
}

} // namespace quarvelta
