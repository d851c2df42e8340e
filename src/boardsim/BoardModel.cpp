#include "boardsim/BoardModel.h"

#include <QFile>
#include <QSaveFile>

namespace quarvelta {
namespace {

constexpr uint8_t kAttention = 0xFF;
constexpr uint8_t kAck = 0x55;

QByteArray One(int b) { return QByteArray(1, char(uint8_t(b))); }

} // namespace

BoardModel::BoardModel(int boardTypeCode) : mBoardType(boardTypeCode) {}

void BoardModel::PokeWord(int address, uint16_t value) {
    Poke(address, uint8_t(value & 0xFF));
    Poke(address + 1, uint8_t(value >> 8));
}

QByteArray BoardModel::Receive(uint8_t b) {
    ++mReceived;
    if (mLogging)
        mTraffic.push_back({true, b});
    QByteArray reply = ApplyFaults(Answer(b));
    if (mLogging)
        for (char c : reply)
            mTraffic.push_back({false, uint8_t(c)});
    return reply;
}

QByteArray BoardModel::ApplyFaults(QByteArray reply) {
    if (mFaults.silent || (mFaults.silentFromByte > 0 && mReceived >= mFaults.silentFromByte))
        return {};
    if (mReceived == mFaults.wrongEchoAt && !reply.isEmpty())
        reply[0] = char(uint8_t(reply[0]) ^ mFaults.wrongEchoXor);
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
        if (b == kAttention)
            return One(kAck);
        if (b == 1 || b == 2) {
            mMode = b == 1 ? Mode::Read : Mode::Write;
            mStep = 0;
            return One(kAck);
        }
        mMode = Mode::Idle;
        return One(0);
    default:
        return AnswerInMode(b);
    }
}

// Address sequences: high byte (echoed), low byte (read: the data; write: echoed), data byte
// (write only: echoed and stored). Attention at the start of a sequence begins a mode selection.
QByteArray BoardModel::AnswerInMode(uint8_t b) {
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
            mStep = 0;
            return One(Peek(mAddress));
        }
        mStep = 2;
        return One(b);
    }
    Poke(mAddress, b);
    mStep = 0;
    return One(b);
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
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray data = f.read(qint64(mMemory.size()));
    std::copy(data.begin(), data.end(), reinterpret_cast<char*>(mMemory.data()));
    return true;
}

bool BoardModel::DumpMemory(const QString& path, QString* error) const {
    QSaveFile f(path);
    const bool ok = f.open(QIODevice::WriteOnly) &&
                    f.write(reinterpret_cast<const char*>(mMemory.data()), qint64(mMemory.size())) ==
                        qint64(mMemory.size()) &&
                    f.commit();
    if (!ok && error)
        *error = f.errorString();
    return ok;
}

} // namespace quarvelta
