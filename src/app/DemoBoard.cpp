#include "app/DemoBoard.h"

namespace quarvelta {

DemoBoard::DemoBoard(Clock& clock, const DemoSettings& settings)
    : mPort(mBoard, clock), mProcess(mBoard), mEvery(settings.alarmEvery) {
    mBoard.SetLogging(false);
    // A real line at 9600 bit/s takes about 2 ms per byte sent and answered; the simulated one
    // takes the same, so the demo paces itself as the tool does on a cable.
    mBoard.Faults().replyDelay = MonoTime(2000);
    mProcess.InitialiseMemory();
    if (settings.manual) // the access flag is set already, so the manual boxes can be used
        mBoard.Poke(ProcessModel::kModeByte, 0x02);
    for (int d : settings.alarms)
        mProcess.InjectAlarm(d - 1);
    mSince.start();
    QObject::connect(&mTimer, &QTimer::timeout, [this] { Tick(); });
    mTimer.start(100);
}

void DemoBoard::Tick() {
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

} // namespace quarvelta
