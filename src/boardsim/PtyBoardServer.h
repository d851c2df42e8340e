#pragma once
#include "boardsim/BoardModel.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <vector>

namespace quarvelta {

// Serves a BoardModel on a pseudo-terminal: the program under test opens the slave device as
// its serial port. Bytes are answered one by one; with a wire speed set, every byte takes the
// time of 10 bits on the line in each direction, as on a real 8N1 cable.
class PtyBoardServer {
public:
    explicit PtyBoardServer(BoardModel& board);
    ~PtyBoardServer();
    PtyBoardServer(const PtyBoardServer&) = delete;
    PtyBoardServer& operator=(const PtyBoardServer&) = delete;

    // Creates the pseudo-terminal (raw on both sides). False with the reason when it cannot.
    bool Open(QString& error);
    // The slave device, e.g. /dev/pts/3, for the program's --device.
    QString DevicePath() const { return mDevicePath; }

    // Bits per second of the emulated line; 0 delivers every byte at once.
    void SetWireSpeed(int bitsPerSecond) { mWireSpeed = bitsPerSecond; }
    // The board's own speed: while the program's side of the line is set to another, every
    // byte is answered with 00 (as a UART at the wrong speed misreads a character) and never
    // reaches the board. 0: any speed is the board's.
    void SetLineSpeed(int bitsPerSecond) { mLineSpeed = bitsPerSecond; }
    // Every byte with its direction ("> FF" to the board, "< 55" from it) to this stream.
    void SetLog(std::FILE* log) { mLog = log; }
    // Run() also returns when this descriptor becomes readable (e.g. a signalfd).
    void AddStopDescriptor(int fd) { mStopFds.push_back(fd); }
    // Makes Run() return; safe from another thread.
    void Stop();
    // Run() returns as soon as this many bytes have reached the board, without answering the
    // last one: the line drops as if the simulator had been killed.
    void SetStopAfter(int64_t bytes) { mStopAfter = bytes; }

    // Called each time the server wakes up, before it reads what the program sent: a process
    // behind the board (the demo's) catches up with the time that has passed.
    void SetOnWake(std::function<void()> wake) { mOnWake = std::move(wake); }

    // Serves until stopped; false with the reason on a pseudo-terminal failure.
    bool Run(QString& error);

private:
    struct Outgoing {
        uint8_t byte;
        int64_t dueNs; // monotonic time at which the byte has crossed the line
    };

    bool ReadFromProgram(int64_t nowNs, QString& error);
    bool DeliverDue(int64_t nowNs, QString& error);
    int64_t ByteTimeNs() const;
    bool SpeedMatches() const;
    void LogByte(char direction, uint8_t b) const;

    BoardModel& mBoard;
    int mMaster = -1;
    int mSlave = -1; // kept open so that the master never sees a hang-up between clients
    int mWake[2] = {-1, -1};
    QString mDevicePath;
    int mWireSpeed = 0;
    int mLineSpeed = 0;
    std::FILE* mLog = nullptr;
    std::vector<int> mStopFds;
    std::deque<Outgoing> mOut;
    int64_t mInLineFreeNs = 0;  // when the line to the board has carried its last byte
    int64_t mOutLineFreeNs = 0; // when the line from the board has carried its last byte
    int64_t mStopAfter = -1;
    bool mStopped = false;
    std::function<void()> mOnWake;
};

} // namespace quarvelta
