#include "link/TelnetComPort.h"

#include <QStringList>

namespace quarvelta {
namespace {

void Append(QByteArray& out, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes)
        out.append(char(b));
}

// One COM-port command: IAC SB 44 command value IAC SE, with FF in the value doubled.
QByteArray SubCommand(uint8_t command, const QByteArray& value) {
    QByteArray out;
    Append(out, {TelnetComPort::kIac, TelnetComPort::kSb, TelnetComPort::kComPortOption, command});
    out += TelnetComPort::EncodeData(value);
    Append(out, {TelnetComPort::kIac, TelnetComPort::kSe});
    return out;
}

} // namespace

QByteArray TelnetComPort::EncodeData(const QByteArray& data) {
    if (!data.contains(char(kIac)))
        return data;
    QByteArray out;
    out.reserve(data.size() * 2);
    for (char c : data) {
        out.append(c);
        if (uint8_t(c) == kIac)
            out.append(c);
    }
    return out;
}

QByteArray TelnetComPort::Start(const ComPortLine& line) {
    mLine = line;
    QByteArray out;
    if (mOption == Option::NotAsked) {
        mOption = Option::Asked;
        Append(out, {kIac, kWill, kComPortOption});
    }
    return out;
}

QByteArray TelnetComPort::LineSettings() const {
    QByteArray speed;
    for (int shift = 24; shift >= 0; shift -= 8)
        speed.append(char((mLine.speed >> shift) & 0xFF)); // network byte order
    return SubCommand(kSetBaudRate, speed) +
           SubCommand(kSetDataSize, QByteArray(1, char(mLine.dataSize))) +
           SubCommand(kSetParity, QByteArray(1, char(mLine.parity))) +
           SubCommand(kSetStopSize, QByteArray(1, char(mLine.stopSize)));
}

void TelnetComPort::Accept(QByteArray& reply) {
    if (mOption == Option::NotAsked || mOption == Option::Refused)
        Append(reply, {kIac, kWill, kComPortOption}); // the server asked first
    mOption = Option::Accepted;
    reply += LineSettings();
}

// Only the COM-port option is taken, and only as the server's DO; anything else the server
// wants of this side (DO) is refused with WONT, anything it offers (WILL) with DONT. A WONT or
// DONT confirms what is already so and needs no answer, which keeps the two sides from
// answering each other for ever.
void TelnetComPort::Negotiate(uint8_t verb, uint8_t option, QByteArray& reply) {
    if (option == kComPortOption && verb == kDo) {
        if (mOption != Option::Accepted)
            Accept(reply);
        return;
    }
    if (option == kComPortOption && verb == kDont) {
        if (mOption == Option::Accepted)
            Append(reply, {kIac, kWont, kComPortOption});
        if (mOption != Option::NotAsked)
            mOption = Option::Refused;
        return;
    }
    if (verb == kDo)
        Append(reply, {kIac, kWont, option});
    else if (verb == kWill)
        Append(reply, {kIac, kDont, option});
}

// The server's answers to the line settings; its notifications (line and modem state, flow
// control) and anything else are not needed for a line without modem control.
void TelnetComPort::Subnegotiation() {
    if (mSubTooLong || mSub.size() < 2 || uint8_t(mSub[0]) != kComPortOption)
        return;
    const uint8_t command = uint8_t(mSub[1]);
    const QByteArray value = mSub.mid(2);
    if (command < kServerReply + kSetBaudRate || command > kServerReply + kSetStopSize)
        return;
    if (command == kServerReply + kSetBaudRate) {
        if (value.size() != 4)
            return;
        uint32_t speed = 0;
        for (char c : value)
            speed = (speed << 8) | uint8_t(c);
        mServerSpeed = speed;
    } else if (value.size() != 1) {
        return;
    }
    mConfirmed |= 1 << (command - kServerReply - kSetBaudRate);
}

// The byte after an IAC outside a subnegotiation.
void TelnetComPort::Command(uint8_t byte) {
    switch (byte) {
    case kWill:
    case kWont:
    case kDo:
    case kDont:
        mVerb = byte;
        mState = State::Negotiation;
        return;
    case kSb:
        mSub.clear();
        mSubTooLong = false;
        mState = State::Sub;
        return;
    default: // NOP, data mark, go ahead and the like: nothing to do on a serial line
        mState = State::Data;
        return;
    }
}

QByteArray TelnetComPort::Receive(const QByteArray& in, QByteArray& data) {
    QByteArray reply;
    for (char c : in) {
        const uint8_t b = uint8_t(c);
        switch (mState) {
        case State::Data:
            if (b == kIac)
                mState = State::Iac;
            else
                data.append(c);
            break;
        case State::Iac:
            if (b == kIac) {
                data.append(c);
                mState = State::Data;
            } else {
                Command(b);
            }
            break;
        case State::Negotiation:
            Negotiate(mVerb, b, reply);
            mState = State::Data;
            break;
        case State::Sub:
            if (b == kIac)
                mState = State::SubIac;
            else if (mSub.size() < kMaxSubBytes)
                mSub.append(c);
            else
                mSubTooLong = true;
            break;
        case State::SubIac:
            if (b == kIac) {
                if (mSub.size() < kMaxSubBytes)
                    mSub.append(c);
                else
                    mSubTooLong = true;
                mState = State::Sub;
            } else if (b == kSe) {
                Subnegotiation();
                mState = State::Data;
            } else {
                // A subnegotiation cut short by another command: it is dropped, the command
                // taken as it stands.
                Command(b);
            }
            break;
        }
    }
    return reply;
}

} // namespace quarvelta

namespace quarvelta {

std::optional<ComPortLine> ComPortLineOf(const QString& settings) {
    const QStringList f = settings.split(u',');
    if (f.size() != 4)
        return std::nullopt;
    ComPortLine line;
    bool ok = false;
    const qlonglong speed = f[0].trimmed().toLongLong(&ok);
    if (!ok || speed <= 0 || speed > 0xFFFFFFFFLL)
        return std::nullopt;
    line.speed = uint32_t(speed);
    // The option's parity codes: 1 none, 2 odd, 3 even, 4 mark, 5 space.
    static const QString kParities = QStringLiteral("noems");
    const QString parity = f[1].trimmed().toLower();
    if (parity.size() != 1 || !kParities.contains(parity))
        return std::nullopt;
    line.parity = uint8_t(kParities.indexOf(parity) + 1);
    const int bits = f[2].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return std::nullopt;
    line.dataSize = uint8_t(bits);
    const QString stop = f[3].trimmed();
    if (stop == u"1")
        line.stopSize = 1;
    else if (stop == u"2")
        line.stopSize = 2;
    else if (stop == u"1.5")
        line.stopSize = 3;
    else
        return std::nullopt;
    return line;
}

} // namespace quarvelta
