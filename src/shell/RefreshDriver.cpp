#include "shell/RefreshDriver.h"

#include "link/RSComm.h"

#include <QPointer>

namespace quarvelta {

RefreshDriver::RefreshDriver(RefreshClient& client, RSComm& link, std::function<void()> setCommMode,
                             QObject* parent)
    : QObject(parent), mClient(client), mLink(link), mSetCommMode(std::move(setCommMode)) {
    mTimer.setSingleShot(false);
    connect(&mTimer, &QTimer::timeout, this, &RefreshDriver::Turn);
}

void RefreshDriver::Start() {
    if (mFormActive)
        return;
    mFormActive = true;
    mNextStep = -1;
    // The window is prepared for the mode at once, not one turn after it is shown.
    Turn();
}

void RefreshDriver::Stop() {
    mFormActive = false;
    mTimer.stop();
}

void RefreshDriver::Pause() {
    ++mPauses;
    Schedule();
}

void RefreshDriver::Resume() {
    if (mPauses > 0)
        --mPauses;
    Schedule();
}

// Zero interval only while there is an online request to make right away.
void RefreshDriver::Schedule() {
    if (!mFormActive) {
        mTimer.stop();
        return;
    }
    const bool fast = mLink.OnlineMode && mPauses == 0 && !mLink.Busy();
    const int interval = fast ? 0 : kOfflineIntervalMs;
    if (!mTimer.isActive() || mTimer.interval() != interval)
        mTimer.start(interval);
}

void RefreshDriver::Turn() {
    // A turn that comes while the link's own message box runs the event loop, or while a step
    // of this driver is still running, must not start another request.
    if (!mFormActive || mInTurn || mPauses > 0 || mLink.Busy()) {
        Schedule();
        return;
    }
    QPointer<RefreshDriver> alive(this);
    mInTurn = true;
    ++mTurns;
    if (mNextStep < 0)
        PassHead();
    else
        OnlineStep();
    if (alive.isNull())
        return;
    mInTurn = false;
    Schedule();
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
