#include "shell/StepRunner.h"

#include "link/RSComm.h"

#include <QPointer>

namespace quarvelta {

StepRunner::StepRunner(RSComm& link, QObject& owner, std::function<Next()> step)
    : QObject(&owner), mLink(link), mStep(std::move(step)) {
    mTimer.setSingleShot(true);
    connect(&mTimer, &QTimer::timeout, this, [this] { Turn(); });
}

void StepRunner::Start() {
    if (mRunning)
        return;
    mRunning = true;
    mLast = Next::Now;
    Reschedule();
}

void StepRunner::Stop() {
    mRunning = false;
    mTimer.stop();
}

void StepRunner::Pause() {
    ++mPauses;
    Reschedule();
}

void StepRunner::Resume() {
    if (mPauses > 0)
        --mPauses;
    Reschedule();
}

void StepRunner::Schedule(int interval) {
    if (!mTimer.isActive() || mTimer.interval() != interval)
        mTimer.start(interval);
}

void StepRunner::Reschedule() {
    if (!mRunning) {
        mTimer.stop();
        return;
    }
    if (mPauses > 0)
        Schedule(kIdleMs);
    else if (mLink.Busy())
        Schedule(kBusyRetryMs);
    else
        Schedule(mLast == Next::Now ? 0 : kIdleMs);
}

bool StepRunner::Turn() {
    // A turn that comes while the link's own message box runs the event loop, or while a step
    // of this runner is still running, must not start another request.
    if (!mRunning || mInStep || mPauses > 0 || mLink.Busy()) {
        Reschedule();
        return false;
    }
    QPointer<StepRunner> alive(this);
    mInStep = true;
    ++mSteps;
    const Next next = mStep();
    if (alive.isNull())
        return true; // the step closed the runner's window
    mInStep = false;
    mLast = next;
    if (next == Next::Stop)
        Stop();
    else
        Reschedule();
    return true;
}

} // namespace quarvelta
