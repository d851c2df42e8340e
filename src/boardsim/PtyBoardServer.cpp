#include "boardsim/PtyBoardServer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace quarvelta {
namespace {

constexpr int64_t kNsPerSecond = 1'000'000'000;
constexpr int kBitsPerByte = 10; // start bit, 8 data bits, stop bit

int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

QString SystemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

bool MakeRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

PtyBoardServer::PtyBoardServer(BoardModel& board) : mBoard(board) {}

PtyBoardServer::~PtyBoardServer() {
    CloseFd(mMaster);
    CloseFd(mSlave);
    CloseFd(mWake[0]);
    CloseFd(mWake[1]);
}

bool PtyBoardServer::Open(QString& error) {
    char name[256] = {};
    if (openpty(&mMaster, &mSlave, name, nullptr, nullptr) != 0) {
        error = SystemError("openpty");
        return false;
    }
    // A new slave starts cooked (echo, CR/LF translation, ^C): the board line must be raw
    // from the first byte, whatever the client does to it.
    if (!MakeRaw(mSlave) || !MakeRaw(mMaster)) {
        error = SystemError("tcsetattr");
        return false;
    }
    if (fcntl(mMaster, F_SETFL, fcntl(mMaster, F_GETFL) | O_NONBLOCK) != 0 ||
        fcntl(mMaster, F_SETFD, FD_CLOEXEC) != 0 || fcntl(mSlave, F_SETFD, FD_CLOEXEC) != 0 ||
        pipe2(mWake, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = SystemError("fcntl");
        return false;
    }
    mDevicePath = QString::fromLocal8Bit(name);
    return true;
}

void PtyBoardServer::Stop() {
    if (mWake[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(mWake[1], &c, 1);
    }
}

int64_t PtyBoardServer::ByteTimeNs() const {
    return mWireSpeed > 0 ? kBitsPerByte * kNsPerSecond / mWireSpeed : 0;
}

// The program sets the speed on its side of the pseudo-terminal, which shares its settings with
// the side this server keeps open.
bool PtyBoardServer::SpeedMatches() const {
    if (mLineSpeed <= 0)
        return true;
    static constexpr std::pair<speed_t, int> kSpeeds[] = {
        {B1200, 1200},   {B2400, 2400},   {B4800, 4800},   {B9600, 9600},
        {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
    termios t{};
    if (tcgetattr(mSlave, &t) != 0)
        return false;
    const speed_t speed = cfgetospeed(&t);
    for (const auto& [code, bits] : kSpeeds)
        if (code == speed)
            return bits == mLineSpeed;
    return false;
}

void PtyBoardServer::LogByte(char direction, uint8_t b) const {
    if (mLog)
        std::fprintf(mLog, "%c %02X\n", direction, unsigned(b));
}

// Each byte reaches the board one byte time after the line is free for it; the board's answer
// then takes its own byte time on the way back (plus any reply delay it is told to show).
bool PtyBoardServer::ReadFromProgram(int64_t nowNs, QString& error) {
    uint8_t buf[256];
    const ssize_t n = ::read(mMaster, buf, sizeof buf);
    if (n < 0) {
        if (errno == EAGAIN || errno == EINTR)
            return true;
        error = SystemError("read");
        return false;
    }
    const int64_t byteTime = ByteTimeNs();
    for (ssize_t i = 0; i < n; ++i) {
        const int64_t arrival = std::max(nowNs, mInLineFreeNs) + byteTime;
        mInLineFreeNs = arrival;
        LogByte('>', buf[i]);
        const QByteArray reply = SpeedMatches() ? mBoard.Receive(buf[i]) : QByteArray(1, '\0');
        if (mStopAfter >= 0 && mBoard.BytesReceived() >= mStopAfter) {
            mStopped = true; // as if killed: nothing more is read or answered
            return true;
        }
        const int64_t delay = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  mBoard.Faults().ReplyDelay(mBoard.BytesReceived()))
                                  .count();
        for (char r : reply) {
            const int64_t due = std::max(arrival + delay, mOutLineFreeNs) + byteTime;
            mOutLineFreeNs = due;
            mOut.push_back({uint8_t(r), due});
        }
    }
    return true;
}

bool PtyBoardServer::DeliverDue(int64_t nowNs, QString& error) {
    uint8_t buf[256];
    size_t n = 0;
    while (n < mOut.size() && n < sizeof buf && mOut[n].dueNs <= nowNs) {
        buf[n] = mOut[n].byte;
        ++n;
    }
    if (n == 0)
        return true;
    const ssize_t written = ::write(mMaster, buf, n);
    if (written < 0) {
        if (errno == EAGAIN || errno == EINTR)
            return true; // the client is not reading; try again when it does
        error = SystemError("write");
        return false;
    }
    for (ssize_t i = 0; i < written; ++i) {
        LogByte('<', buf[i]);
        mOut.pop_front();
    }
    return true;
}

bool PtyBoardServer::Run(QString& error) {
    if (mMaster < 0) {
        error = QStringLiteral("the pseudo-terminal is not open");
        return false;
    }
    // Wire-time deadlines are a millisecond apart: do not let the kernel round the waits up.
    if (mWireSpeed > 0)
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    std::vector<pollfd> fds;
    for (;;) {
        const int64_t now = MonotonicNs();
        const bool due = !mOut.empty() && mOut.front().dueNs <= now;
        fds.assign({{mMaster, short(POLLIN | (due ? POLLOUT : 0)), 0}, {mWake[0], POLLIN, 0}});
        for (int fd : mStopFds)
            fds.push_back({fd, POLLIN, 0});
        timespec wait{};
        const timespec* timeout = nullptr;
        if (!mOut.empty() && !due) {
            const int64_t left = mOut.front().dueNs - now;
            wait = {time_t(left / kNsPerSecond), long(left % kNsPerSecond)};
            timeout = &wait;
        }
        if (ppoll(fds.data(), fds.size(), timeout, nullptr) < 0) {
            if (errno == EINTR)
                continue;
            error = SystemError("ppoll");
            return false;
        }
        for (size_t i = 1; i < fds.size(); ++i)
            if (fds[i].revents != 0)
                return true;
        if (mOnWake)
            mOnWake();
        if ((fds[0].revents & POLLIN) && !ReadFromProgram(MonotonicNs(), error))
            return false;
        if (mStopped)
            return true;
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            error = QStringLiteral("the pseudo-terminal failed");
            return false;
        }
        if (!DeliverDue(MonotonicNs(), error))
            return false;
    }
}

} // namespace quarvelta
