#include "app/Measurement.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace quarvelta {

namespace {

// SIGUSR1 marks the start of the phase to measure; the handler only wakes the event loop.
int gMarkFds[2] = {-1, -1};

void OnMark(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(gMarkFds[0], &c, 1);
}

// Lives as long as the application, as the timer it owns.
class GapMeter final : public QObject {
public:
    GapMeter(double seconds, std::function<QString()> mode)
        : QObject(QCoreApplication::instance()), mSeconds(seconds), mMode(std::move(mode)) {
        mSinceTurn.start();
        mSincePass.start();
        mTotal.start();
        connect(&mTick, &QTimer::timeout, this, [this] { Turn(); });
        mTick.start(0);
        ListenForMark();
        // Every call into the dispatcher begins a pass with one of the two signals. Qt runs a
        // timer that has fired at a lower priority than input, so a pass that handles a key can
        // come between two of the timer's turns: the passes are counted on their own.
        if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) {
            connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] { PassBegins(); });
            connect(d, &QAbstractEventDispatcher::awake, this, [this] { PassBegins(); });
        }
    }

private:
    void ListenForMark() {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gMarkFds) != 0)
            return;
        mMark = new QSocketNotifier(gMarkFds[1], QSocketNotifier::Read, this);
        connect(mMark, &QSocketNotifier::activated, this, [this] {
            char c = 0;
            [[maybe_unused]] const ssize_t n = ::read(gMarkFds[1], &c, 1);
            Restart();
        });
        struct sigaction sa = {};
        sa.sa_handler = OnMark;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGUSR1, &sa, nullptr);
    }
    // A new phase: what came before (the start, windows being built) does not count.
    void Restart() {
        mMaxGapNs = 0;
        mMaxPassNs = 0;
        mTurns = 0;
        mSinceTurn.restart();
        mSincePass.restart();
        mTotal.restart();
    }
    void PassBegins() {
        mMaxPassNs = std::max(mMaxPassNs, mSincePass.nsecsElapsed());
        mSincePass.restart();
    }
    void Turn() {
        const qint64 gap = mSinceTurn.nsecsElapsed();
        mSinceTurn.restart();
        ++mTurns;
        mMaxGapNs = std::max(mMaxGapNs, gap);
        if (double(mTotal.nsecsElapsed()) / 1e9 < mSeconds)
            return;
        std::printf("max-gap-ms %.2f max-pass-ms %.2f turns %lld seconds %.1f mode %s\n",
                    double(mMaxGapNs) / 1e6, double(mMaxPassNs) / 1e6,
                    static_cast<long long>(mTurns), mSeconds, qPrintable(mMode()));
        std::fflush(stdout);
        mTick.stop();
        QCoreApplication::exit(0);
    }

    double mSeconds;
    std::function<QString()> mMode;
    QTimer mTick;
    QSocketNotifier* mMark = nullptr;
    QElapsedTimer mSinceTurn;
    QElapsedTimer mSincePass;
    qint64 mMaxPassNs = 0;
    QElapsedTimer mTotal;
    qint64 mMaxGapNs = 0;
    qint64 mTurns = 0;
};

} // namespace

void MeasureGaps(double seconds, std::function<QString()> mode) {
    new GapMeter(seconds, std::move(mode));
}

} // namespace quarvelta
