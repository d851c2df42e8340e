#pragma once
// Reading the controllers of a fleet: each on a link of its own (its own RSComm, port, clock
// and prompts) on a thread of its own, since a link serves one thread. Controllers that share a
// port are read one after the other on the same thread; nothing is shared between threads but
// the results, which are handed back when every thread has ended.
#include "data/DataSet.h"
#include "fleet/FleetFile.h"
#include "link/BoardSummary.h"
#include "link/SerialPort.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace quarvelta {

class Clock;

// One controller as read on this run.
struct ControllerSnapshot {
    QString name;
    bool answered = false;
    QString problem; // when it did not answer, or not completely: why
    BoardSummary board;
    DataSet data;           // with this program's version key, as File > Save stores it
    std::vector<bool> read; // per item: read from the controller on this run
    QDateTime readAt;       // UTC, when the read ended
    // With FleetReadOptions::program: the program set as program-upload writes it, by file
    // name (program.rev, program.hex and on a configuration board program.lcf); empty with
    // programProblem saying why when it was not read.
    std::map<QString, QByteArray> program;
    QString programProblem;
};

// The port of a controller, for its link: the fleet file's port text taken as the command
// line's --port (a number) or --device (anything else) would be.
using PortFactory =
    std::function<std::unique_ptr<SerialPort>(const FleetController& controller, Clock& clock)>;
std::unique_ptr<SerialPort> DevicePortOf(const FleetController& controller, Clock& clock);

// Where a read stands, from the thread reading it: done of total items of `name`.
using ReadProgress = std::function<void(const QString& name, int done, int total)>;

struct FleetReadOptions {
    QString programDir;
    int jobs = 0;         // ports read at the same time; 0: all
    bool program = false; // after the data set, the program (of controllers with a board type)
    PortFactory makePort = DevicePortOf;
    ReadProgress progress; // called from the reading threads (each call under one lock)
};

// Reads one controller on the calling thread: identity, then the whole data set, then (when
// asked) the program.
ControllerSnapshot ReadController(const FleetController& controller,
                                  const FleetReadOptions& options);

// Reads all of them; the results in the order of `controllers`.
std::vector<ControllerSnapshot> ReadControllers(const std::vector<FleetController>& controllers,
                                                const FleetReadOptions& options);

} // namespace quarvelta
