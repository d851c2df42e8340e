#include "ui/StepRunner.h"

#include "link/RSComm.h"

#include <algorithm>

namespace quarvelta {

StepRunner::StepRunner(LinkScheduler& scheduler, RSComm& link, QObject& owner,
                       std::function<Next()> step)
    : QObject(&owner), mLink(link), mStep(std::move(step)), mScheduler(&scheduler) {}

StepRunner::StepRunner(RSComm& link, QObject& owner, std::function<Next()> step)
    : QObject(&owner), mLink(link), mStep(std::move(step)) {}

StepRunner::~StepRunner() {
    if (!mScheduler.isNull() && mClient != 0)
        mScheduler->Remove(mClient);
}

// The scheduler is looked up when the runner first starts: by then its window has its place.
void StepRunner::Join() {
    if (mClient != 0 && !mScheduler.isNull())
        return;
    if (mScheduler.isNull())
        mScheduler = LinkScheduler::Find(*this);
    if (mScheduler.isNull())
        mScheduler = new LinkScheduler(mLink, this);
    mClient = mScheduler->Add(*this, [this] { Turn(); });
}

void StepRunner::Start() {
    if (mRunning)
        return;
    Join();
    mRunning = true;
    mLast = Next::Now;
    Reschedule();
}

void StepRunner::Stop() {
    mRunning = false;
    Reschedule();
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

void StepRunner::NextTurnAfter(int ms) {
    mLater.setRemainingTime(std::max(ms, 0));
}

void StepRunner::Wake() {
    mLater = QDeadlineTimer(QDeadlineTimer::Forever);
    Reschedule();
}

void StepRunner::Reschedule() {
    if (!mRunning)
        mInterval = -1;
    else if (mPauses > 0)
        mInterval = kIdleMs;
    else if (mLink.Busy())
        mInterval = kBusyRetryMs;
    else if (mLast != Next::Now)
        mInterval = kIdleMs;
    else
        mInterval = mLater.isForever() ? 0 : int(mLater.remainingTime());
    if (!mScheduler.isNull() && mClient != 0)
        mScheduler->SetDue(mClient, mInterval);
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
    mLater = QDeadlineTimer(QDeadlineTimer::Forever);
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
