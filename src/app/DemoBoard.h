#pragma once
#include "boardsim/BoardModel.h"
#include "boardsim/ProcessModel.h"
#include "boardsim/SimulatedSerialPort.h"
#include "link/Clock.h"

#include <QElapsedTimer>
#include <QList>
#include <QTimer>

namespace quarvelta {

struct DemoSettings {
    QList<int> alarms;   // ductors (1..8) whose feedback fault the demo raises at start
    int alarmEvery = 90; // seconds between faults the demo raises by itself; 0: never
    bool manual = false; // the controller starts in manual ductor control
};

// The board inside the program (--simulate): its memory holds what a set-up controller would
// hold, and its process (speed, counts, alarms) moves on a timer.
class DemoBoard {
public:
    DemoBoard(Clock& clock, const DemoSettings& settings);
    SerialPort& Port() { return mPort; }

private:
    void Tick();

    BoardModel mBoard;
    SimulatedSerialPort mPort;
    ProcessModel mProcess;
    QTimer mTimer;
    QElapsedTimer mSince;
    int mEvery;
    double mElapsed = 0;
    int mNextDuctor = 2;
};

} // namespace quarvelta
