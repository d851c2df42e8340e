#include "app/Measurement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

namespace quarvelta {

namespace {

// Lives as long as the application, as the timer it owns.
class GapMeter final : public QObject {
public:
    GapMeter(double seconds, std::function<QString()> mode)
        : QObject(QCoreApplication::instance()), mSeconds(seconds), mMode(std::move(mode)) {
        mSinceTurn.start();
        mTotal.start();
        connect(&mTick, &QTimer::timeout, this, [this] { Turn(); });
        mTick.start(0);
    }

private:
    void Turn() {
        const qint64 gap = mSinceTurn.nsecsElapsed();
        mSinceTurn.restart();
        ++mTurns;
        mMaxGapNs = std::max(mMaxGapNs, gap);
        if (double(mTotal.nsecsElapsed()) / 1e9 < mSeconds)
            return;
        std::printf("max-gap-ms %.2f turns %lld seconds %.1f mode %s\n", double(mMaxGapNs) / 1e6,
                    static_cast<long long>(mTurns), mSeconds, qPrintable(mMode()));
        std::fflush(stdout);
        mTick.stop();
        QCoreApplication::exit(0);
    }

    double mSeconds;
    std::function<QString()> mMode;
    QTimer mTick;
    QElapsedTimer mSinceTurn;
    QElapsedTimer mTotal;
    qint64 mMaxGapNs = 0;
    qint64 mTurns = 0;
};

} // namespace

void MeasureGaps(double seconds, std::function<QString()> mode) {
    new GapMeter(seconds, std::move(mode));
}

} // namespace quarvelta
