#pragma once
// The bytes the program wrote into the simulated board's memory, in order, decoded from the
// board's traffic log (read and write sequences as the board takes them), so that a test can
// say how often an address was written, not only what it holds now. Decoding starts at the
// first attention byte of the log: clear the log only where the link will switch modes again
// (between a read and a write), never between two writes.
#include "boardsim/BoardModel.h"
#include "link/BoardConstants.h"

#include <vector>

namespace quarvelta::test {

struct ByteWrite {
    int address;
    int value;
    bool operator==(const ByteWrite&) const = default;
};

// Every byte request in order: a write with its value, a read with value -1. inReadMode: the
// log was cleared while the link was reading (between two reads), so it starts in read mode.
inline std::vector<ByteWrite> ByteRequests(const BoardModel& board, bool inReadMode = false) {
    enum class State { Idle, AwaitMode, Read, Write, Other };
    State state = inReadMode ? State::Read : State::Idle;
    int step = 0, address = 0;
    std::vector<ByteWrite> writes;
    for (const TrafficByte& t : board.Traffic()) {
        if (!t.toBoard)
            continue;
        const int b = t.byte;
        switch (state) {
        case State::Idle:
        case State::Other:
            if (b == 0xFF)
                state = State::AwaitMode;
            break;
        case State::AwaitMode:
            step = 0;
            state = b == board::kModeRead    ? State::Read
                    : b == board::kModeWrite ? State::Write
                    : b == 0xFF              ? State::AwaitMode
                                             : State::Other;
            break;
        case State::Read:
        case State::Write:
            if (step == 0 && b == 0xFF) {
                state = State::AwaitMode;
            } else if (step == 0) {
                address = b * 256;
                step = 1;
            } else if (step == 1) {
                address += b;
                step = state == State::Read ? 0 : 2;
                if (state == State::Read)
                    writes.push_back({address, -1});
            } else {
                writes.push_back({address, b});
                step = 0;
            }
            break;
        }
    }
    return writes;
}

inline std::vector<ByteWrite> ByteWrites(const BoardModel& board) {
    std::vector<ByteWrite> writes;
    for (const ByteWrite& r : ByteRequests(board))
        if (r.value >= 0)
            writes.push_back(r);
    return writes;
}

// The byte addresses read, in order.
inline std::vector<int> ByteReads(const BoardModel& board, bool inReadMode = false) {
    std::vector<int> reads;
    for (const ByteWrite& r : ByteRequests(board, inReadMode))
        if (r.value < 0)
            reads.push_back(r.address);
    return reads;
}

// How many times the byte at address was written.
inline int WritesTo(const BoardModel& board, int address) {
    int n = 0;
    for (const ByteWrite& w : ByteWrites(board))
        n += w.address == address ? 1 : 0;
    return n;
}

} // namespace quarvelta::test
