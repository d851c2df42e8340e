/*
 * Plays the target board one byte at a time: Receive counts and logs the byte, Answer runs it
 * through the state machine, and ApplyFaults may then spoil the reply. The mode picks the handler,
 * while the step, address, count and sum carry a half-finished sequence over to the next call, so
 * the order of bytes matters. A reply fault leaves mode and memory as the byte has made them; a
 * store fault changes memory and leaves the reply alone.
 */
#include "boardsim/BoardModel.h"

#include "link/BoardConstants.h"
#include "link/BoardTables.h"
#include "link/FieldReader.h"
#include "link/SafeFiles.h"

#include <QSaveFile>

namespace quarvelta {
namespace {

constexpr uint8_t kAttention = 0xFF;
constexpr uint8_t kAck = 0x55;

QByteArray One(int b) {
    return QByteArray(1, char(uint8_t(b)));
}

} // namespace

BoardModel::BoardModel(int boardTypeCode) : mBoardType(boardTypeCode) {
    Poke(board::kFirmwareRevAddress, 23);
    const char ident[] = "QVDEMO";
    for (int i = 0; ident[i] != 0; ++i)
        Poke(board::kIdentAddress + i, uint8_t(ident[i]));
    Poke(board::kIdentChecksumAddress, 0x1C);
    Poke(board::kIdentRevisionAddress, 0x0A);
    Poke(board::kConfigAddress, 20);
    Poke(board::kConfigAddress + 1, 0);
    Poke(board::kConfigAddress + 2, 12);
}

bool BoardModel::IsPls() const {
    return IsPlsBoard(mBoardType);
}

// Low byte first: 0x1234 at 0x8000 puts 0x34 there and 0x12 at 0x8001. Addresses on the line go
// the other way, high byte first.
void BoardModel::PokeWord(int address, uint16_t value) {
    Poke(address, uint8_t(value & 0xFF));
    Poke(address + 1, uint8_t(value >> 8));
}

QByteArray BoardModel::Receive(uint8_t b) {
    // Counted before the faults are applied, so the first byte is number 1, as the 1-based fault
    // settings expect.
    ++mReceived;
    if (mLogging)
        mTraffic.push_back({true, b});
    QByteArray reply = ApplyFaults(Answer(b));
    // Logs the reply as delivered: garbage and altered bytes are included, and a lost reply leaves
    // no entry.
    if (mLogging)
        for (char c : reply)
            mTraffic.push_back({false, uint8_t(c)});
    return reply;
}

QByteArray BoardModel::ApplyFaults(QByteArray reply) {
    // The test for > 0 keeps the default of -1 from silencing every byte. Returning here also
    // keeps pending garbage for the next reply that gets out.
    if (mFaults.silent || (mFaults.silentFromByte > 0 && mReceived >= mFaults.silentFromByte) ||
        mReceived == mFaults.lostReplyAt)
        return {};
    if (mReceived == mFaults.wrongEchoAt && !reply.isEmpty())
        reply[0] = char(uint8_t(reply[0]) ^ mFaults.wrongEchoXor);
    // Comes after the echo fault, so that one alters the real first byte and not the garbage.
    if (!mFaults.garbage.isEmpty() && !reply.isEmpty()) {
        reply.prepend(mFaults.garbage);
        mFaults.garbage.clear();
    }
    return reply;
}

QByteArray BoardModel::Answer(uint8_t b) {
    switch (mMode) {
    case Mode::Idle:
        if (b != kAttention)
            return {}; // not addressed: the board waits for attention
        mMode = Mode::AwaitMode;
        return One(kAck);
    case Mode::AwaitMode:
        return AnswerModeByte(b);
    case Mode::ProgramLoad:
        return AnswerProgramLoad(b);
    case Mode::Pls:
        return AnswerPls(b);
    default:
        return AnswerInMode(b);
    }
}

// After attention: read, write, program load (only while B8181 holds the load-enable key, and
// not on PLS boards, whose byte 3 is no command) or a PLS command.
QByteArray BoardModel::AnswerModeByte(uint8_t b) {
    // Repeated attention is acknowledged again and the board goes on waiting for a mode byte.
    if (b == kAttention)
        return One(kAck);
    mStep = 0;
    if (b == board::kModeRead || b == board::kModeWrite) {
        mMode = b == board::kModeRead ? Mode::Read : Mode::Write;
        return One(kAck);
    }
    if (IsPls()) {
        if (StartPlsCommand(b)) {
            mMode = Mode::Pls;
            return One(kAck);
        }
    } else if (b == board::kModeProgramLoad &&
               Peek(board::kLoadEnableAddress) == board::kLoadEnableValue) {
        mMode = Mode::ProgramLoad;
        return One(kAck);
    }
    // A refused mode byte is answered with 0, and the board needs attention again before it
    // listens.
    mMode = Mode::Idle;
    return One(0);
}

// Records: count, address high, address low, the data; only the sum is answered. 0xFF in the
// count position leaves the mode and disarms the load-enable key.
QByteArray BoardModel::AnswerProgramLoad(uint8_t b) {
    switch (mStep) {
    case 0:
        if (b == kAttention) {
            Poke(board::kLoadEnableAddress, 0);
            mMode = Mode::AwaitMode;
            return One(kAck);
        }
        // mRecords counts answered records, so the one starting now is mRecords + 1. The step
        // stays 0, which makes the next byte count as the first of the record.
        if (mRecords + 1 == mFaults.lostCountAtRecord) {
            mFaults.lostCountAtRecord = -1;
            return {};
        }
        mCount = b;
        // The sum covers count, address and data, modulo 256: 02 81 00 10 20 is answered with B3.
        mSum = b;
        mStep = 1;
        return {};
    case 1:
        mAddress = b * 256;
        mSum = uint8_t(mSum + b);
        mStep = 2;
        return {};
    case 2:
        mAddress += b;
        mSum = uint8_t(mSum + b);
        mIndex = 0;
        // A record without data is complete at its low address byte; going on to step 3 would
        // store the next record's count as data.
        mStep = mCount == 0 ? 0 : 3;
        return mCount == 0 ? RecordSum() : QByteArray();
    default:
        // The sum of address and index may pass 0xFFFF; Poke masks it, so the record goes on at
        // address 0.
        Store(mAddress + mIndex, b);
        mSum = uint8_t(mSum + b);
        if (++mIndex < mCount)
            return {};
        mStep = 0;
        return RecordSum();
    }
}

QByteArray BoardModel::RecordSum() {
    // Raised first, so that badSumAtRecord compares with the 1-based number of this record.
    ++mRecords;
    return One(mRecords == mFaults.badSumAtRecord ? mSum ^ 0x01 : mSum);
}

// Address sequences: high byte (echoed), low byte (read: the data; write: echoed), data byte
// (write only: echoed and stored). Attention at the start of a sequence begins a mode selection.
QByteArray BoardModel::AnswerInMode(uint8_t b) {
    // Only here is 0xFF attention; as a low address or data byte it is an ordinary value.
    if (mStep == 0) {
        if (b == kAttention) {
            mMode = Mode::AwaitMode;
            return One(kAck);
        }
        mAddress = b * 256;
        mStep = 1;
        return One(b);
    }
    if (mStep == 1) {
        mAddress += b;
        if (mMode == Mode::Read) {
            // A read ends after two bytes and a write after three, each returning to step 0 for
            // the next address without a new mode byte.
            mStep = 0;
            return One(Peek(mAddress));
        }
        mStep = 2;
        return One(b);
    }
    Store(mAddress, b);
    mStep = 0;
    return One(b);
}

void BoardModel::Store(int address, uint8_t b) {
    // Masked like the address in Poke, so a wrapped address still hits the bad cell; the default
    // of -1 never matches.
    const bool bad = (address & 0xFFFF) == mFaults.corruptStoreAddress;
    Poke(address, bad ? uint8_t(b ^ 0x01) : b);
}

QByteArray BoardModel::SentBytes() const {
    QByteArray r;
    for (const TrafficByte& t : mTraffic)
        if (t.toBoard)
            r.append(char(t.byte));
    return r;
}

QByteArray BoardModel::AnsweredBytes() const {
    QByteArray r;
    for (const TrafficByte& t : mTraffic)
        if (!t.toBoard)
            r.append(char(t.byte));
    return r;
}

bool BoardModel::LoadMemory(const QString& path, QString* error) {
    const std::optional<QByteArray> data = ReadFileHead(path, qint64(mMemory.size()), error);
    if (!data)
        return false;
    // A file shorter than the memory replaces only its start, and a failed read has returned
    // before anything changes.
    std::copy(data->begin(), data->end(), reinterpret_cast<char*>(mMemory.data()));
    return true;
}

bool BoardModel::DumpMemory(const QString& path, QString* error) const {
    if (const std::optional<QString> problem = WriteTargetProblem(path)) {
        if (error)
            *error = *problem;
        return false;
    }
    // QSaveFile puts the new file in place only at commit, so a failed or short write leaves an
    // existing dump as it was.
    QSaveFile f(path);
    const bool ok = f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                    f.write(reinterpret_cast<const char*>(mMemory.data()),
                            qint64(mMemory.size())) == qint64(mMemory.size()) &&
                    f.commit();
    if (!ok && error)
        *error = f.errorString();
    return ok;
}

} // namespace quarvelta
