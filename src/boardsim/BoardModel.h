#pragma once
#include "link/Clock.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace quarvelta {

// Faults the simulated board can be told to show, for the link's tests and for demos.
struct BoardFaults {
    bool silent = false;           // answers nothing at all
    int64_t silentFromByte = -1;   // answers nothing from this received byte on (1-based)
    int64_t wrongEchoAt = -1;      // the answer to this received byte (1-based) is altered
    uint8_t wrongEchoXor = 0x01;   // how it is altered
    QByteArray garbage;            // delivered once, before the next answer
    MonoTime replyDelay{0};        // every answer arrives this much later
};

struct TrafficByte {
    bool toBoard; // true: sent by the program; false: answered by the board
    uint8_t byte;
};

// A byte-in, byte-out model of the target board: 64 KiB of memory, attention and
// acknowledge, read and write modes with their echoes.
class BoardModel {
public:
    enum class Mode { Idle, AwaitMode, Read, Write };

    explicit BoardModel(int boardTypeCode = 'D');

    // One byte from the program; the bytes the board answers (usually one, maybe none).
    QByteArray Receive(uint8_t b);

    uint8_t Peek(int address) const { return mMemory[size_t(address & 0xFFFF)]; }
    void Poke(int address, uint8_t value) { mMemory[size_t(address & 0xFFFF)] = value; }
    void PokeWord(int address, uint16_t value);
    std::array<uint8_t, 65536>& Memory() { return mMemory; }
    bool LoadMemory(const QString& path, QString* error = nullptr);
    bool DumpMemory(const QString& path, QString* error = nullptr) const;

    int BoardTypeCode() const { return mBoardType; }
    Mode CurrentMode() const { return mMode; }
    BoardFaults& Faults() { return mFaults; }
    int64_t BytesReceived() const { return mReceived; }

    // Every byte in both directions, in order, while logging is on.
    void SetLogging(bool on) { mLogging = on; }
    const std::vector<TrafficByte>& Traffic() const { return mTraffic; }
    void ClearTraffic() { mTraffic.clear(); }
    // The bytes sent by the program since the log was last cleared.
    QByteArray SentBytes() const;
    QByteArray AnsweredBytes() const;

private:
    QByteArray Answer(uint8_t b);
    QByteArray AnswerInMode(uint8_t b);
    QByteArray ApplyFaults(QByteArray reply);

    std::array<uint8_t, 65536> mMemory{};
    int mBoardType;
    Mode mMode = Mode::Idle;
    int mStep = 0;        // position inside the current address sequence
    int mAddress = 0;     // address being assembled
    BoardFaults mFaults;
    int64_t mReceived = 0;
    bool mLogging = true;
    std::vector<TrafficByte> mTraffic;
};

} // namespace quarvelta
