#pragma once
// Waiting on something a test can observe (a window, a file, a log) instead of a fixed time.
#include <QElapsedTimer>
#include <QThread>

namespace quarvelta::test {

// Asks done() again and again until it holds or timeoutMs have passed; whether it held. It is
// asked once more at the deadline, so a slow last look still counts.
template <class Done> bool PollUntil(Done&& done, int timeoutMs, int everyMs = 50) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (done())
            return true;
        QThread::msleep(everyMs);
    }
    return done();
}

} // namespace quarvelta::test
