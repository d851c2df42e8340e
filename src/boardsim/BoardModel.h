#pragma once
#include "link/Clock.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace quarvelta {

// Faults the simulated board can be told to show, for the link's tests and for demos.
struct BoardFaults {
    bool silent = false;         // answers nothing at all
    int64_t silentFromByte = -1; // answers nothing from this received byte on (1-based)
    int64_t wrongEchoAt = -1;    // the answer to this received byte (1-based) is altered
    int64_t lostReplyAt = -1;    // the answer to this received byte (1-based) is lost
    uint8_t wrongEchoXor = 0x01; // how it is altered
    QByteArray garbage;          // delivered once, before the next answer
    MonoTime replyDelay{0};      // every answer arrives this much later
    int64_t slowEvery = 1;       // only the answer to every slowEvery-th received byte is late
    int64_t badSumAtRecord = -1; // the sum of this program-load record (1-based) is altered
    // The count byte of this program-load record (1-based) is lost on the line, once: the board
    // takes the address as the count and waits in the middle of the record for more data.
    int64_t lostCountAtRecord = -1;
    // A failing memory cell: what is stored at this address, by a write or a program-load
    // record, has its lowest bit flipped; echoes and record sums are of the byte received.
    int corruptStoreAddress = -1;

    // How late the answer to the n-th received byte (1-based) arrives.
    MonoTime ReplyDelay(int64_t n) const {
        return slowEvery <= 1 || n % slowEvery == 0 ? replyDelay : MonoTime(0);
    }
};

struct TrafficByte {
    bool toBoard; // true: sent by the program; false: answered by the board
    uint8_t byte;
};

// One output channel of a PLS board.
struct PlsChannel {
    enum class Kind { Cleared, Single, Pulse };
    Kind kind = Kind::Cleared;
    uint16_t on = 0;                           // single: ON setpoint; pulse: start position
    uint16_t off = 0;                          // single: OFF setpoint
    uint8_t onDivisions = 0, offDivisions = 0; // pulse train
};

// What a PLS board holds. Positions count 0 .. scaleFactor - 1; the position reported is the
// shaft's raw position less the offset, so writing the offset moves the reported position.
struct PlsState {
    uint16_t scaleFactor = 360;
    uint16_t offset = 0;
    uint16_t rawPosition = 0;
    uint16_t rpm = 0;
    std::array<PlsChannel, 16> channels{};
    std::array<uint8_t, 24> config{}; // four groups of six; the first 19 are read back
    int busyPolls = 0; // ready polls answered "busy" after each programming step; -1: forever

    uint16_t Position() const;
    // Whether a channel's output is on at the current position. A recall answers this state,
    // then the channel's first setpoint; a channel the board does not have answers 0xFFFF.
    bool Output(int channel) const;
};

// A byte-in, byte-out model of the target board: 64 KiB of memory, attention and
// acknowledge, read and write modes with their echoes, program-load mode (records answered
// with their sum) and, on PLS board types, the PLS commands.
//
// 0xFF where a sequence starts is attention. In read and write mode that is the position of
// the high address byte, so the bytes FF00..FFFF cannot be read or written byte by byte (the
// board answers the high byte 0xFF with 0x55, which the link sees as a wrong echo); program-
// load mode reaches them, since it counts its bytes.
class BoardModel {
public:
    enum class Mode { Idle, AwaitMode, Read, Write, ProgramLoad, Pls };

    // The memory starts with a plausible identity: firmware revision, no fault, a program
    // ident "QVDEMO" and the default configuration bytes.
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
    bool IsPls() const;
    PlsState& Pls() { return mPls; }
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
    QByteArray AnswerModeByte(uint8_t b);
    QByteArray AnswerProgramLoad(uint8_t b);
    QByteArray RecordSum();
    // A byte written by the program (write mode, program load), through the store fault.
    void Store(int address, uint8_t b);
    bool StartPlsCommand(uint8_t command);
    QByteArray AnswerPls(uint8_t b);
    void ApplyPlsCommand();

    std::array<uint8_t, 65536> mMemory{};
    int mBoardType;
    Mode mMode = Mode::Idle;
    int mStep = 0;    // position inside the current address sequence
    int mAddress = 0; // address being assembled
    int mCount = 0;   // program-load record: byte count, bytes stored, running sum
    int mIndex = 0;
    uint8_t mSum = 0;
    int64_t mRecords = 0; // program-load records answered
    // PLS command in progress: its byte, the values still expected, the answers queued.
    enum class PlsPhase { Values, Answers, Poll, PollAnswer, PollDone };
    PlsState mPls;
    uint8_t mPlsCommand = 0;
    PlsPhase mPlsPhase = PlsPhase::Values;
    int mPlsExpected = 0;
    std::vector<uint8_t> mPlsValues;
    std::deque<uint8_t> mPlsAnswers;
    int mBusyLeft = 0;
    BoardFaults mFaults;
    int64_t mReceived = 0;
    bool mLogging = true;
    std::vector<TrafficByte> mTraffic;
};

} // namespace quarvelta
