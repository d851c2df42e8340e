// quarvelta: the GUI. Against the serial port named in Support/RSPort.cfg, or with --simulate
// against a simulated board inside the program, so the tool can be tried without hardware.
#include "boardsim/BoardModel.h"
#include "boardsim/ProcessModel.h"
#include "boardsim/SimulatedSerialPort.h"
#include "link/Clock.h"
#include "link/QtSerialLink.h"
#include "report/modReport.h"
#include "shell/frmMDIMain.h"
#include "shell/modUtility.h"
#include "shell/uiFileDialogs.h"
#include "shell/uiPrompts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

using namespace quarvelta;

namespace {

struct Options {
    bool simulate = false;
    bool online = false;
    QString programDir;
    QString device;
    QList<int> demoAlarms;   // ductors (1..8) whose feedback fault the demo raises at start
    int demoAlarmEvery = 90; // seconds between faults the demo raises by itself; 0: never
    double measureGaps = 0;  // seconds; 0: off
    double quitAfter = 0;    // seconds; 0: run until closed
    int window = 0;          // Window menu item (1..5) to open at start; 0: the Main Display
};

std::optional<Options> ParseOptions(QApplication& app) {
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
    p.addOptions({simulate, programDir, device, online, demoAlarm, demoAlarmEvery, measureGaps,
                  quitAfter, window});
    p.process(app);

    Options o;
    o.simulate = p.isSet(simulate);
    o.online = p.isSet(online);
    o.device = p.value(device);
    o.programDir = p.isSet(programDir) ? QDir(p.value(programDir)).absolutePath()
                                       : QCoreApplication::applicationDirPath();
    for (const QString& d : p.value(demoAlarm).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = d.trimmed().toInt(&ok);
        if (!ok || n < 1 || n > 8) {
            std::fprintf(stderr, "quarvelta: --demo-alarm takes ductor numbers 1 to 8\n");
            return std::nullopt;
        }
        o.demoAlarms.push_back(n);
    }
    if (p.isSet(demoAlarmEvery))
        o.demoAlarmEvery = std::max(0, p.value(demoAlarmEvery).toInt());
    o.measureGaps = p.value(measureGaps).toDouble();
    o.quitAfter = p.value(quitAfter).toDouble();
    if (p.isSet(window)) {
        bool ok = false;
        o.window = p.value(window).toInt(&ok);
        if (!ok || o.window < 1 || o.window > frmMDIMain::kChildCount) {
            std::fprintf(stderr, "quarvelta: --window takes a Window menu number 1 to 5\n");
            return std::nullopt;
        }
    }
    return o;
}

// The board inside the program: its memory holds what a set-up controller would hold, and its
// process (speed, counts, alarms) moves on a timer.
class DemoBoard {
public:
    DemoBoard(Clock& clock, const Options& o)
        : mPort(mBoard, clock), mProcess(mBoard), mEvery(o.demoAlarmEvery) {
        mBoard.SetLogging(false);
        // A real line at 9600 bit/s takes about 2 ms per byte sent and answered; the simulated
        // one takes the same, so the demo paces itself as the tool does on a cable.
        mBoard.Faults().replyDelay = MonoTime(2000);
        mProcess.InitialiseMemory();
        for (int d : o.demoAlarms)
            mProcess.InjectAlarm(d - 1);
        mSince.start();
        QObject::connect(&mTimer, &QTimer::timeout, [this] { Tick(); });
        mTimer.start(100);
    }
    SerialPort& Port() { return mPort; }

private:
    void Tick() {
        const qint64 ns = mSince.nsecsElapsed();
        mSince.restart();
        mProcess.Tick(MonoTime(ns / 1000));
        mElapsed += double(ns) / 1e9;
        if (mEvery > 0 && mElapsed >= mEvery) {
            mElapsed = 0;
            mProcess.InjectAlarm(mNextDuctor);
            mNextDuctor = (mNextDuctor + 3) % 8;
        }
    }

    BoardModel mBoard;
    SimulatedSerialPort mPort;
    ProcessModel mProcess;
    QTimer mTimer;
    QElapsedTimer mSince;
    int mEvery;
    double mElapsed = 0;
    int mNextDuctor = 2;
};

// Benchmark: the longest time between two turns of the event loop, seen by a zero-interval
// timer, over the given time.
void MeasureGaps(QApplication& app, double seconds, std::function<QString()> mode) {
    auto* tick = new QTimer(&app);
    auto* clock = new QElapsedTimer;
    auto* total = new QElapsedTimer;
    auto maxGapNs = std::make_shared<qint64>(0);
    auto turns = std::make_shared<qint64>(0);
    clock->start();
    total->start();
    QObject::connect(tick, &QTimer::timeout, [=] {
        const qint64 gap = clock->nsecsElapsed();
        clock->restart();
        ++*turns;
        if (gap > *maxGapNs)
            *maxGapNs = gap;
        if (double(total->nsecsElapsed()) / 1e9 >= seconds) {
            std::printf("max-gap-ms %.2f turns %lld seconds %.1f mode %s\n",
                        double(*maxGapNs) / 1e6, static_cast<long long>(*turns), seconds,
                        qPrintable(mode()));
            std::fflush(stdout);
            tick->stop();
            QCoreApplication::exit(0);
        }
    });
    tick->start(0);
}

// The tool's icon: a ductor roller in the colours of the control.
QIcon ToolIcon() {
    QIcon icon;
    for (int size : {16, 32, 64}) {
        QPixmap p(size, size);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(0x1f, 0x4e, 0x8c));
        g.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        g.setBrush(QColor(0xf2, 0xa9, 0x00));
        g.drawEllipse(QRectF(size * 0.2, size * 0.2, size * 0.6, size * 0.6));
        g.setBrush(QColor(0x1f, 0x4e, 0x8c));
        g.drawEllipse(QRectF(size * 0.4, size * 0.4, size * 0.2, size * 0.2));
        g.end();
        icon.addPixmap(p);
    }
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quarvelta"));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(QUARVELTA_VERSION_MAJOR)
                                            .arg(QUARVELTA_VERSION_MINOR)
                                            .arg(QUARVELTA_VERSION_PATCH));
    QApplication::setWindowIcon(ToolIcon());
    const std::optional<Options> o = ParseOptions(app);
    if (!o)
        return 2;

    SteadyClock clock;
    std::unique_ptr<DemoBoard> demo;
    std::unique_ptr<QtSerialLink> serial;
    SerialPort* port = nullptr;
    if (o->simulate) {
        demo = std::make_unique<DemoBoard>(clock, *o);
        port = &demo->Port();
    } else {
        serial = std::make_unique<QtSerialLink>(clock, o->device);
        port = serial.get();
    }

    QtPrompts prompts;
    QtFileDialogs dialogs;
    modUtility utility(o->programDir);
    modReport report;
    frmMDIMain window({prompts, dialogs, *port, clock, utility, report});
    prompts.SetParentWindow(&window);
    dialogs.SetParentWindow(&window);
    window.show();

    if (o->online)
        QTimer::singleShot(0, &window, [&window] { window.ViewOnline(); });
    if (o->window > 0)
        QTimer::singleShot(0, &window,
                           [&window, n = o->window] { window.WindowMenuChosen(n - 1); });
    if (o->measureGaps > 0)
        QTimer::singleShot(500, &app, [&app, &o, &window] {
            MeasureGaps(app, o->measureGaps, [&window] { return window.Panel(2)->text(); });
        });
    if (o->quitAfter > 0)
        QTimer::singleShot(int(o->quitAfter * 1000), &app, [] { QCoreApplication::exit(0); });
    const int rc = QApplication::exec();
    // An exit that did not pass through the window's own close still shuts down in order.
    if (!window.IsShutDown())
        window.ShutDown();
    return rc;
}
