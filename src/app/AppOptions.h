#pragma once
#include "app/DemoBoard.h"

#include <QList>
#include <QString>
#include <QStringList>

class QCoreApplication;

namespace quarvelta {

// The GUI's command line.
struct AppOptions {
    bool simulate = false;
    bool online = false;
    QString programDir; // absolute; empty: the program's folder (known once the application is)
    QString device;
    QString trace;         // --trace FILE
    QList<int> probePorts; // --ports LIST: what Find Board looks at (empty: all)
    DemoSettings demo;
    double measureGaps = 0; // seconds; 0: off
    double quitAfter = 0;   // seconds; 0: run until closed
    int window = 0;         // Window menu item (1..5) to open at start; 0: the Main Display
    QStringList trend;      // --trend ADDRS: View > Trend opened at start, following these
    QString file;           // a set-up file to open at start (absolute); empty: none
};

enum class CommandLineOutcome {
    Run,       // start the tool with the options
    Done,      // --help or --version has been printed: exit 0
    Invalid,   // said why on stderr: exit 2
    QtOptions, // it holds options of Qt's own (-platform, -style, ...): read it again once the
               // application object has taken them out
    HelpAll,   // --help-all: the application object lists Qt's options (ShowHelpAll)
};

// Reads the command line (the program's name first). Needs no application object, so that
// --help, --version and a mistyped option work without a display. qtOptionsTaken: the arguments
// come from the application object, which has removed the options it knows.
CommandLineOutcome ParseCommandLine(const QStringList& arguments, AppOptions& options,
                                    bool qtOptionsTaken = false);

// --help-all, with the options of Qt's own that the application object adds; exits.
[[noreturn]] void ShowHelpAll(QCoreApplication& app);

} // namespace quarvelta
