#include "ui/StepRunner.h"

#include "link/RSComm.h"
#include "ui/LinkPasses.h"

#include <QPointer>

namespace quarvelta {

StepRunner::StepRunner(RSComm& link, QObject& owner, std::function<Next()> step)
    : QObject(&owner), mLink(link), mStep(std::move(step)) {
    mTimer.setSingleShot(true);
    connect(&mTimer, &QTimer::timeout, this, [this] { TimedTurn(); });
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
    LinkPasses::Withdraw(this);
}

void StepRunner::Pause() {
    ++mPauses;
    LinkPasses::Withdraw(this);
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

void StepRunner::TimedTurn() {
    // Another request in this pass of the event loop (a key's, another runner's): the step
    // comes on the next pass.
    if (mRunning && !mInStep && mPauses == 0 && !mLink.Busy() && !LinkPasses::MayRequest(this)) {
        mTimer.start(0);
        return;
    }
    Turn();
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
