#pragma once
// Runs work that goes request by request (a refresh cycle, a data or program transfer, a label
// recall, a first pass) one step per turn the link scheduler gives it.
#include "ui/LinkScheduler.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>

#include <functional>

namespace quarvelta {

class RSComm;

class StepRunner final : public QObject {
    Q_OBJECT
public:
    // What a step asks for next.
    enum class Next {
        Now,  // another step on the next turn
        Idle, // nothing to do right away: the next turn after kIdleMs (an offline refresh)
        Stop, // the work is over; the runner stops
    };
    // While the link is busy (one of its messages is open and runs the event loop) a turn
    // makes no request and is tried again after this long.
    static constexpr int kBusyRetryMs = LinkScheduler::kBusyRetryMs;
    static constexpr int kIdleMs = 250;

    // The runner is a child of its owner, so it goes with it: nothing runs after the owner
    // has been deleted. Its turns come from `scheduler`.
    StepRunner(LinkScheduler& scheduler, RSComm& link, QObject& owner, std::function<Next()> step);
    // The same on the scheduler the owner finds (LinkScheduler::Find) when the runner starts;
    // without one, on a scheduler of the runner's own.
    StepRunner(RSComm& link, QObject& owner, std::function<Next()> step);
    ~StepRunner() override;

    void Start();
    void Stop();
    bool Running() const { return mRunning; }

    // A paused runner keeps its place and runs no step; pauses nest.
    void Pause();
    void Resume();
    bool Paused() const { return mPauses > 0; }

    // From inside a step that returns Now: the next turn comes no sooner than `ms` from now
    // (a transfer's pause), unless Wake() is called first.
    void NextTurnAfter(int ms);
    // Ends such a wait: the next turn comes at once (a Cancel while the transfer pauses).
    void Wake();

    // Runs one turn now, as the scheduler would (but without waiting for a pass of the event
    // loop free of other requests): nothing while stopped, paused, busy or inside a
    // step already. True when a step ran.
    bool Turn();
    // Number of steps run so far.
    qint64 Steps() const { return mSteps; }
    // The interval of the next turn asked for (-1 when none is).
    int PendingInterval() const { return mRunning ? mInterval : -1; }

private:
    void Join();
    void Reschedule();

    RSComm& mLink;
    std::function<Next()> mStep;
    QPointer<LinkScheduler> mScheduler;
    int mClient = 0;
    int mInterval = -1;
    Next mLast = Next::Now;
    bool mRunning = false;
    bool mInStep = false;
    int mPauses = 0;
    QDeadlineTimer mLater{
        QDeadlineTimer::Forever}; // NextTurnAfter's earliest next turn (forever: none)
    qint64 mSteps = 0;
};

} // namespace quarvelta
