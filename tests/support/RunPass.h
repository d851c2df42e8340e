#pragma once
// Driving a window's refresh cycle in tests by what it does, not by counted turns.
#include "ui/RefreshDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace quarvelta::test {

// Runs the driver until the pass in progress (or, between passes, the next one) has ended.
// Fails the test when no pass ends within maxTurns turns.
inline void RunPass(RefreshDriver& driver, int maxTurns = 1000) {
    for (int i = 0; i < maxTurns; ++i) {
        driver.Turn();
        if (driver.AtPassStart())
            return;
    }
    ADD_FAILURE() << "the refresh pass did not end within " << maxTurns << " turns";
}

// Lets the event loop run until done() holds; fails the test when it does not within
// maxRounds rounds of events (each round also lets a zero-interval step timer fire), and then
// kWaitMs more of real time, for work that waits on a timer (a program transfer's pause).
template <class Done> void RunUntil(Done done, int maxRounds = 100000) {
    constexpr int kWaitMs = 15000;
    for (int i = 0; i < maxRounds; ++i) {
        if (done())
            return;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QTimer wakeUp; // so that a round that waits for events never waits long
    wakeUp.start(10);
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < kWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (!done())
        ADD_FAILURE() << "the condition was not reached within " << maxRounds << " rounds";
}

// Lets the runner's work go on until it has nothing to do at once: stopped, paused, or paced
// (an offline refresh, the link busy).
inline void RunUntilIdle(const StepRunner& runner, int maxRounds = 100000) {
    RunUntil([&runner] { return !runner.Running() || runner.PendingInterval() != 0; }, maxRounds);
}

} // namespace quarvelta::test
