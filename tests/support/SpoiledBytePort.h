#pragma once
#include "support/ForwardingPort.h"

#include <cstdint>
#include <set>

namespace quarvelta::test {

// A line that spoils the data byte of one controller byte address on its way, as noise does:
// the byte a chosen reading of it returns, or the byte a chosen write of it carries to the
// board. A written byte's echo is spoiled back on the way home, so that the link sees the
// byte it sent while the board stores another; the wire has no checksum to tell either.
// Readings and writes are counted from 1 since the port was armed; it follows the sequences
// as the board does (attention, mode byte, then address pairs in read mode and address/data
// triples in write mode).
class SpoiledBytePort final : public ForwardingPort {
public:
    using ForwardingPort::ForwardingPort;

    static constexpr uint8_t kNoise = 0x10; // the bit the line flips

    void SpoilReadings(int address, std::set<int> readings) { Arm(address, readings, {}); }
    void SpoilWrites(int address, std::set<int> writes) { Arm(address, {}, writes); }
    // Bytes spoiled since the port was armed.
    int Spoiled() const { return mSpoiled; }

    bool Send(const QByteArray& bytes) override {
        QByteArray out = bytes;
        for (char& c : out)
            c = char(Track(uint8_t(c)));
        return mIn.Send(out);
    }
    int ReadByte() override {
        int b = mIn.ReadByte();
        if (b >= 0 && mFlipNextReply) {
            mFlipNextReply = false;
            b ^= kNoise;
        }
        return b;
    }

private:
    void Arm(int address, std::set<int> readings, std::set<int> writes) {
        mAddress = address;
        mReadings = std::move(readings);
        mWrites = std::move(writes);
        mReadCount = mWriteCount = mSpoiled = 0;
    }

    // Follows one byte the link sends; the byte as it reaches the board.
    uint8_t Track(uint8_t b) {
        if (b == 0xFF && (!mInMode || mPos == 0)) { // attention where a sequence starts
            mAwaitMode = true;
            mInMode = false;
            return b;
        }
        if (mAwaitMode) {
            mAwaitMode = false;
            mInMode = b == 1 || b == 2;
            mMode = b;
            mPos = 0;
            return b;
        }
        if (!mInMode)
            return b;
        const int length = mMode == 1 ? 2 : 3;
        const int pos = mPos;
        mPos = (mPos + 1) % length;
        if (pos == 0) {
            mHigh = b;
        } else if (pos == 1) {
            mLow = b;
            if (mMode == 1 && mHigh * 256 + mLow == mAddress && mReadings.count(++mReadCount)) {
                mFlipNextReply = true; // the data byte read
                ++mSpoiled;
            }
        } else if (mHigh * 256 + mLow == mAddress && mWrites.count(++mWriteCount)) {
            mFlipNextReply = true; // the echo, back to what was sent
            ++mSpoiled;
            return b ^ kNoise;
        }
        return b;
    }

    int mAddress = -1;
    std::set<int> mReadings, mWrites;
    int mReadCount = 0, mWriteCount = 0, mSpoiled = 0;
    bool mAwaitMode = false, mInMode = false, mFlipNextReply = false;
    int mMode = 0, mPos = 0, mHigh = 0, mLow = 0;
};

} // namespace quarvelta::test
