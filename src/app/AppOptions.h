#pragma once
#include "app/DemoBoard.h"

#include <QList>
#include <QString>

#include <optional>

class QCoreApplication;

namespace quarvelta {

// The GUI's command line.
struct AppOptions {
    bool simulate = false;
    bool online = false;
    QString programDir;
    QString device;
    QString trace;         // --trace FILE
    QList<int> probePorts; // --ports LIST: what Find Board looks at (empty: all)
    DemoSettings demo;
    double measureGaps = 0; // seconds; 0: off
    double quitAfter = 0;   // seconds; 0: run until closed
    int window = 0;         // Window menu item (1..5) to open at start; 0: the Main Display
};

// Reads the command line; --help and --version print and exit. Nothing when an option is
// invalid (it says why on stderr).
std::optional<AppOptions> ParseOptions(QCoreApplication& app);

} // namespace quarvelta
