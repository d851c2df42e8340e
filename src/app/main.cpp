// quarvelta: the GUI. Against the serial port named in Support/RSPort.cfg, or with --simulate
// against a simulated board inside the program, so the tool can be tried without hardware.
#include "app/AppIcon.h"
#include "app/AppOptions.h"
#include "app/DemoBoard.h"
#include "app/Measurement.h"
#include "app/TrendCommand.h"
#include "app/frmMDIMain.h"
#include "data/modUtility.h"
#include "link/Clock.h"
#include "link/DevicePort.h"
#include "link/ProgramPaths.h"
#include "link/Version.h"
#include "report/modReport.h"
#include "ui/uiFileDialogs.h"
#include "ui/uiPrompts.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace quarvelta;

namespace {

QStringList Arguments(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("quarvelta"));
    QCoreApplication::setApplicationVersion(ToolVersion());
    // Read before the application object exists: --help, --version and a mistyped option need
    // no display.
    AppOptions o;
    CommandLineOutcome outcome = ParseCommandLine(Arguments(argc, argv), o);
    if (outcome == CommandLineOutcome::Done)
        return 0;
    if (outcome == CommandLineOutcome::Invalid)
        return 2;
    if (outcome == CommandLineOutcome::HelpAll && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // it only prints

    QApplication app(argc, argv);
    if (outcome == CommandLineOutcome::HelpAll)
        ShowHelpAll(app);
    if (outcome == CommandLineOutcome::QtOptions) {
        outcome = ParseCommandLine(QCoreApplication::arguments(), o, true);
        if (outcome == CommandLineOutcome::HelpAll)
            ShowHelpAll(app);
        if (outcome != CommandLineOutcome::Run)
            return outcome == CommandLineOutcome::Done ? 0 : 2;
    }
    if (o.programDir.isEmpty())
        o.programDir = DefaultProgramDir(QCoreApplication::applicationDirPath());
    QApplication::setWindowIcon(ToolIcon());
    // The desktop matches the running window to its menu entry (and icon) by this name.
    QApplication::setDesktopFileName(QStringLiteral("quarvelta"));

    SteadyClock clock;
    QtPrompts prompts;
    std::unique_ptr<DemoBoard> demo;
    std::unique_ptr<DevicePort> serial;
    SerialPort* port = nullptr;
    if (o.simulate) {
        demo = std::make_unique<DemoBoard>(clock, o.demo);
        port = &demo->Port();
    } else {
        serial = std::make_unique<DevicePort>(clock, o.device, o.programDir, &prompts);
        port = serial.get();
    }

    QtFileDialogs dialogs;
    modUtility utility(o.programDir);
    modReport report;
    frmMDIMain window({prompts, dialogs, *port, clock, utility, report});
    window.SetProbePorts(o.probePorts);
    if (QString why; !o.trace.isEmpty() && !window.TraceTo(o.trace, &why)) {
        std::fprintf(stderr, "quarvelta: --trace: %s\n", qPrintable(why));
        return 1;
    }
    prompts.SetParentWindow(&window);
    dialogs.SetParentWindow(&window);
    window.show();

    if (!o.file.isEmpty())
        QTimer::singleShot(0, &window, [&window, f = o.file] { window.OpenFileAtStart(f); });
    if (o.online)
        QTimer::singleShot(0, &window, [&window] { window.ViewOnline(); });
    if (o.window > 0)
        QTimer::singleShot(0, &window, [&window, n = o.window] { window.WindowMenuChosen(n - 1); });
    if (!o.trend.isEmpty())
        QTimer::singleShot(0, &window, [&window, a = o.trend] { ShowTrendOf(window, a); });
    if (o.measureGaps > 0)
        QTimer::singleShot(500, &app, [&o, &window] {
            MeasureGaps(o.measureGaps, [&window] { return window.Panel(2)->text(); });
        });
    if (o.quitAfter > 0)
        QTimer::singleShot(int(o.quitAfter * 1000), &app, [] { QCoreApplication::exit(0); });
    const int rc = QApplication::exec();
    // An exit that did not pass through the window's own close still shuts down in order.
    if (!window.IsShutDown())
        window.ShutDown();
    return rc;
}
