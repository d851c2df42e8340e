#include "ui/RefreshDriver.h"

#include "link/RSComm.h"

#include <QPointer>

namespace quarvelta {

// The runner is the driver's own child and the driver the window's: both go with the window.
RefreshDriver::RefreshDriver(RefreshClient& client, RSComm& link, std::function<void()> setCommMode,
                             QObject& owner)
    : QObject(&owner), mClient(client), mLink(link), mSetCommMode(std::move(setCommMode)),
      mRunner(link, *this, [this] { return Step(); }) {}

void RefreshDriver::Start() {
    if (mFormActive)
        return;
    mFormActive = true;
    mNextStep = -1;
    mRunner.Start();
    // The window is prepared for the mode at once, not one turn after it is shown.
    mRunner.Turn();
}

void RefreshDriver::Stop() {
    mFormActive = false;
    mRunner.Stop();
}

StepRunner::Next RefreshDriver::Step() {
    QPointer<RefreshDriver> alive(this);
    if (mNextStep < 0)
        PassHead();
    else
        OnlineStep();
    if (alive.isNull())
        return StepRunner::Next::Stop;
    return mLink.OnlineMode ? StepRunner::Next::Now : StepRunner::Next::Idle;
}

void RefreshDriver::FollowShell() {
    if (!mFormActive || !Paused())
        return;
    QPointer<RefreshDriver> alive(this);
    mClient.ShowSharedState();
    if (alive.isNull() || (mLink.OnlineMode && mLink.CommError))
        return;
    // The pass starts again: its online steps come when the hold ends.
    if (mLink.OnlineMode ? !mOnlineReady : !mOfflineReady)
        PrepareAndShow();
}

void RefreshDriver::PassHead() {
    QPointer<RefreshDriver> alive(this);
    if (mLink.CommError) {
        mLink.OnlineMode = false;
        mOnlineReady = false;
        mSetCommMode();
        if (alive.isNull())
            return;
    }
    PrepareAndShow();
}

void RefreshDriver::PrepareAndShow() {
    QPointer<RefreshDriver> alive(this);
    mClient.ShowSharedState();
    if (alive.isNull())
        return;
    mClient.BeginPass();
    if (alive.isNull())
        return;
    if (!mLink.OnlineMode) {
        if (!mOfflineReady)
            mClient.PrepareOffline();
        if (alive.isNull())
            return;
        mOfflineReady = true;
        mOnlineReady = false;
        mClient.RefreshOffline();
        if (alive.isNull())
            return;
        mNextStep = -1;
        return;
    }
    if (!mOnlineReady)
        mClient.PrepareOnline();
    if (alive.isNull())
        return;
    mOnlineReady = true;
    mOfflineReady = false;
    mNextStep = mClient.OnlineStepCount() > 0 ? 0 : -1;
}

void RefreshDriver::OnlineStep() {
    // The mode may have changed since the previous turn: the pass ends, the next one adapts.
    if (!mLink.OnlineMode || mLink.CommError) {
        mNextStep = -1;
        return;
    }
    const int step = mNextStep;
    QPointer<RefreshDriver> alive(this);
    const bool more = mClient.RefreshOnlineStep(step);
    if (alive.isNull())
        return;
    mNextStep = (more && step + 1 < mClient.OnlineStepCount()) ? step + 1 : -1;
}

} // namespace quarvelta
