#pragma once
// A simulated board on a pseudo-terminal served by a thread of the test, for tests that open
// real ports in their own process (finding the board), and the port-number mapping of such
// tests.
#include "boardsim/BoardModel.h"
#include "boardsim/PtyBoardServer.h"

#include <QMap>
#include <QString>

#include <thread>

namespace quarvelta::test {

class PtyBoard {
public:
    // lineSpeed: the board's own speed (0: any); silent: it answers nothing.
    explicit PtyBoard(int lineSpeed = 0, bool silent = false) : mServer(mBoard) {
        mBoard.SetLogging(false);
        mBoard.Faults().silent = silent;
        QString error;
        if (!mServer.Open(error))
            return;
        mServer.SetLineSpeed(lineSpeed);
        mThread = std::thread([this] {
            QString ignored;
            mServer.Run(ignored);
        });
    }
    ~PtyBoard() { Stop(); }
    PtyBoard(const PtyBoard&) = delete;
    PtyBoard& operator=(const PtyBoard&) = delete;

    QString Device() const { return mServer.DevicePath(); }
    // Stops serving; what the board received, which only then may be looked at.
    int64_t StopAndCountReceived() {
        Stop();
        return mBoard.BytesReceived();
    }

private:
    void Stop() {
        if (!mThread.joinable())
            return;
        mServer.Stop();
        mThread.join();
    }

    BoardModel mBoard;
    PtyBoardServer mServer;
    std::thread mThread;
};

// QUARVELTA_COM<n> set to the given devices while it lives, in this process.
class ScopedPortMapping {
public:
    explicit ScopedPortMapping(QMap<int, QString> devices) : mDevices(std::move(devices)) {
        for (auto it = mDevices.cbegin(); it != mDevices.cend(); ++it)
            qputenv(Name(it.key()), it.value().toLocal8Bit());
    }
    ~ScopedPortMapping() {
        for (auto it = mDevices.cbegin(); it != mDevices.cend(); ++it)
            qunsetenv(Name(it.key()));
    }
    ScopedPortMapping(const ScopedPortMapping&) = delete;
    ScopedPortMapping& operator=(const ScopedPortMapping&) = delete;

private:
    static QByteArray Name(int n) { return QByteArray("QUARVELTA_COM") + QByteArray::number(n); }
    QMap<int, QString> mDevices;
};

} // namespace quarvelta::test
