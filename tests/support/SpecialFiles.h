#pragma once
// Device nodes, FIFOs, sockets and symlinks for the tests of what readers and writers refuse,
// and a watchdog that turns a read blocked on a FIFO into a failure instead of a hang.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace quarvelta::test {

// A character device node at path: a private copy of the null device where the process may
// make one (root), else /dev/null itself where the process could not replace it anyway (not
// root). Empty when neither is safe: a root process that cannot make nodes would put a
// regular file in place of /dev/null if the code under test regressed.
inline QString MakeCharDevice(const QString& path) {
    if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        return path;
    return ::geteuid() != 0 ? QStringLiteral("/dev/null") : QString();
}

// Skips the test when no device node can be had safely; else the node's path.
#define QV_CHAR_DEVICE_OR_SKIP(var, path)                                                          \
    const QString var = ::quarvelta::test::MakeCharDevice(path);                                   \
    if (var.isEmpty())                                                                             \
        GTEST_SKIP() << "this process can neither make a device node nor leave /dev/null alone";

inline bool MakeFifo(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// A Unix socket file at path (it stays after the socket is closed).
inline bool MakeSocket(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un a{};
    if (name.size() >= qsizetype(sizeof a.sun_path))
        return false;
    a.sun_family = AF_UNIX;
    std::copy(name.begin(), name.end(), a.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// The kind of the node at path itself (symlinks not followed): S_IFCHR, S_IFIFO, S_IFREG, ...;
// 0 when nothing is there.
inline mode_t NodeKind(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Runs f. Should it still run after the time allowed (a read or write blocked on one of the
// FIFOs), the test fails and the FIFOs' other ends are opened and closed until f returns, so
// that the regression shows as a failure and the run goes on.
template <typename F>
void WithFifoWatchdog(const QStringList& fifos, F&& f,
                      std::chrono::milliseconds allowed = std::chrono::seconds(5)) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::atomic<bool> blocked = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (cv.wait_for(lock, allowed, [&] { return done; }))
            return;
        blocked = true;
        while (!done) {
            lock.unlock();
            for (const QString& fifo : fifos) {
                // Read-write never blocks on a FIFO and stands in for the missing other end.
                const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (fd >= 0)
                    ::close(fd);
            }
            lock.lock();
        }
    });
    f();
    {
        std::lock_guard lock(m);
        done = true;
    }
    cv.notify_all();
    watchdog.join();
    EXPECT_FALSE(blocked) << "blocked on a FIFO";
}

} // namespace quarvelta::test
