#pragma once
// The Telnet side of a serial line reached through a device server in RFC 2217 mode, without
// any socket: bytes from the server go in, and out come the data bytes and what to send back.
// Data byte FF is doubled on the way out and undoubled on the way in; Telnet commands from the
// server are answered or ignored and never taken as data. The only option this side takes is
// the COM-port option (44), through which it sets the line's speed, data bits, parity and stop
// bits on the server; every other option the server offers or asks for is refused.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace quarvelta {

// The line as the COM-port option's commands encode it.
struct ComPortLine {
    uint32_t speed = 9600;
    uint8_t dataSize = 8; // 5..8
    uint8_t parity = 1;   // 1 none, 2 odd, 3 even, 4 mark, 5 space
    uint8_t stopSize = 1; // 1 one, 2 two, 3 one and a half
};

// The settings text of a port ("9600,n,8,1": speed, parity letter, data bits, stop bits) as the
// COM-port option sets it; nothing when the text is not such settings.
std::optional<ComPortLine> ComPortLineOf(const QString& settings);

class TelnetComPort {
public:
    // Telnet's bytes (RFC 854) and the COM-port option's (RFC 2217).
    static constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251;
    static constexpr uint8_t kSb = 250, kSe = 240;
    static constexpr uint8_t kComPortOption = 44;
    static constexpr uint8_t kSetBaudRate = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4;
    static constexpr uint8_t kServerReply = 100; // a server's answer: the command plus 100

    enum class Option {
        NotAsked, // nothing sent or heard yet
        Asked,    // WILL sent, no answer yet
        Accepted, // the server said DO: the line settings are sent
        Refused,  // the server said DONT
    };

    // The first bytes to the server: WILL COM-PORT-OPTION. The line is set once the server
    // accepts (at once, when it has asked for the option already).
    QByteArray Start(const ComPortLine& line);
    // Bytes from the server: data bytes are appended to data; what must go back to the server
    // (answers to its requests, the line settings once the option is accepted) is returned.
    QByteArray Receive(const QByteArray& in, QByteArray& data);
    // Data for the server: every FF doubled.
    static QByteArray EncodeData(const QByteArray& data);

    Option ComPortOption() const { return mOption; }
    // The server has answered each of the four line settings.
    bool LineConfirmed() const { return mConfirmed == kAllConfirmed; }
    // The speed the server's answer to SET-BAUDRATE gave.
    std::optional<uint32_t> ServerSpeed() const { return mServerSpeed; }

private:
    enum class State { Data, Iac, Negotiation, Sub, SubIac };
    static constexpr int kAllConfirmed = 0x0F;
    static constexpr int kMaxSubBytes = 64; // a COM-port answer is at most a few bytes

    void Command(uint8_t byte);
    void Negotiate(uint8_t verb, uint8_t option, QByteArray& reply);
    void Accept(QByteArray& reply);
    void Subnegotiation();
    QByteArray LineSettings() const;

    State mState = State::Data;
    uint8_t mVerb = 0;
    QByteArray mSub;
    bool mSubTooLong = false;
    Option mOption = Option::NotAsked;
    ComPortLine mLine;
    int mConfirmed = 0;
    std::optional<uint32_t> mServerSpeed;
};

} // namespace quarvelta
