// The Telnet side of an RFC 2217 port without a socket: FF doubled out and undoubled in, the
// server's commands never taken as data (also when they arrive split byte by byte), every
// option but the COM-port option refused, and the negotiation that sets the line.
#include "link/TelnetComPort.h"

#include <gtest/gtest.h>

namespace quarvelta {
namespace {

QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

std::string Shown(const QByteArray& bytes) {
    return bytes.toHex(' ').toUpper().toStdString();
}

// What the server sent, as data and replies: in one piece, or byte by byte.
struct Received {
    QByteArray data, reply;
};
Received Feed(TelnetComPort& t, const QByteArray& in, bool byteByByte) {
    Received r;
    if (!byteByByte) {
        r.reply = t.Receive(in, r.data);
        return r;
    }
    for (char c : in)
        r.reply += t.Receive(QByteArray(1, c), r.data);
    return r;
}

TEST(TelnetComPortTest, DataByteFFIsDoubledOnTheWayOut) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"", ""}, {"41", "41"}, {"ff", "ffff"}, {"ffff00", "ffffffff00"}, {"00fffe", "00fffffe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shown(TelnetComPort::EncodeData(Hex(c.in))), Shown(Hex(c.out))) << c.in;
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QByteArray encoded = TelnetComPort::EncodeData(all);
    EXPECT_EQ(encoded.size(), 257);
    EXPECT_EQ(encoded.left(255), all.left(255));
    EXPECT_EQ(Shown(encoded.right(2)), "FF FF");
}

// Whatever the server sends, only its data reaches the port, and its requests are answered
// as they must be, in one piece and split byte by byte alike.
TEST(TelnetComPortTest, ServerCommandsAreNeverTakenAsData) {
    const struct {
        const char* name;
        const char *in, *data, *reply;
    } cases[] = {
        {"a doubled FF is one data byte", "41ffff42", "41ff42", ""},
        {"no operation, go ahead, data mark", "ff f1 41 ff f9 ff f2 42", "4142", ""},
        {"DO echo is refused", "ff fd 01 43", "43", "fffc01"},
        {"WILL suppress-go-ahead is refused", "ff fb 03", "", "fffe03"},
        {"DO and WILL binary are refused", "ff fd 00 ff fb 00", "", "fffc00fffe00"},
        {"WONT and DONT need no answer", "ff fc 03 ff fe 01 44", "44", ""},
        {"a modem-state notice", "ff fa 2c 6b 00 ff f0 45", "45", ""},
        {"a subnegotiation holding FF", "ff fa 18 ff ff 01 ff f0 46", "46", ""},
        {"a subnegotiation cut short by a request", "ff fa 2c 6b ff fd 01 47", "47", "fffc01"},
        {"data FF right after a subnegotiation", "ff fa 2c 6b 00 ff f0 ff ff", "ff", ""},
        {"a long subnegotiation",
         "ff fa 2c 0a 0000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000 ff f0 48",
         "48", ""},
    };
    for (const auto& c : cases)
        for (bool byteByByte : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byteByByte ? ", byte by byte" : ""));
            TelnetComPort t;
            const Received r = Feed(t, Hex(c.in), byteByByte);
            EXPECT_EQ(Shown(r.data), Shown(Hex(c.data)));
            EXPECT_EQ(Shown(r.reply), Shown(Hex(c.reply)));
        }
}

// ser2net's own opening in telnet(rfc2217) mode, answered as the port answers it.
TEST(TelnetComPortTest, TheServerAcceptsTheOptionAndTheLineIsSet) {
    TelnetComPort t;
    ComPortLine line;
    line.speed = 19200;
    EXPECT_EQ(Shown(t.Start(line)), "FF FB 2C");
    EXPECT_EQ(t.ComPortOption(), TelnetComPort::Option::Asked);
    EXPECT_EQ(Shown(t.Start(line)), "") << "asked once";

    const Received opening =
        Feed(t, Hex("fffb03 fffd03 fffb01 fffe01 fffd00 fffb00 fffd2c"), false);
    EXPECT_TRUE(opening.data.isEmpty());
    EXPECT_EQ(Shown(opening.reply),
              Shown(Hex("fffe03 fffc03 fffe01 fffc00 fffe00"
                        "fffa2c 01 00004b00 fff0" // SET-BAUDRATE 19200
                        "fffa2c 02 08 fff0"       // SET-DATASIZE 8
                        "fffa2c 03 01 fff0"       // SET-PARITY none
                        "fffa2c 04 01 fff0")));   // SET-STOPSIZE 1
    EXPECT_EQ(t.ComPortOption(), TelnetComPort::Option::Accepted);
    EXPECT_FALSE(t.LineConfirmed());

    const Received answers = Feed(t,
                                  Hex("fffa2c 6b 00 fff0 fffa2c 65 00004b00 fff0"
                                      "fffa2c 66 08 fff0 fffa2c 67 01 fff0 fffa2c 68 01 fff0"),
                                  true);
    EXPECT_TRUE(answers.data.isEmpty());
    EXPECT_TRUE(answers.reply.isEmpty());
    EXPECT_TRUE(t.LineConfirmed());
    EXPECT_EQ(t.ServerSpeed(), 19200u);
    // A repeated DO confirms what is so: no answer, and the line is not set again.
    EXPECT_EQ(Shown(Feed(t, Hex("fffd2c"), false).reply), "");
}

TEST(TelnetComPortTest, NegotiationCases) {
    const struct {
        const char* name;
        bool start;        // the port asked first (WILL) before the server's bytes
        uint32_t speed;    // the line's speed
        const char* in;    // from the server
        const char* reply; // back to it
        TelnetComPort::Option option;
    } cases[] = {
        {"the server refuses the option", true, 9600, "fffe2c", "", TelnetComPort::Option::Refused},
        {"the server asks first", false, 9600, "fffd2c",
         "fffb2c fffa2c0100002580fff0 fffa2c0208fff0 fffa2c0301fff0 fffa2c0401fff0",
         TelnetComPort::Option::Accepted},
        {"the server takes the option back", true, 9600, "fffd2c fffe2c",
         "fffa2c0100002580fff0 fffa2c0208fff0 fffa2c0301fff0 fffa2c0401fff0 fffc2c",
         TelnetComPort::Option::Refused},
        {"a speed holding FF is sent doubled", true, 0x0001FF00, "fffd2c",
         "fffa2c01 0001ffff00 fff0 fffa2c0208fff0 fffa2c0301fff0 fffa2c0401fff0",
         TelnetComPort::Option::Accepted},
        {"the server offers the option itself", true, 9600, "fffb2c", "fffe2c",
         TelnetComPort::Option::Asked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TelnetComPort t;
        ComPortLine line;
        line.speed = c.speed;
        if (c.start)
            t.Start(line); // else the line is the default, 9600
        const Received r = Feed(t, Hex(c.in), false);
        EXPECT_EQ(Shown(r.reply), Shown(Hex(c.reply)));
        EXPECT_TRUE(r.data.isEmpty());
        EXPECT_EQ(t.ComPortOption(), c.option);
    }
}

TEST(TelnetComPortTest, SettingsTextsAsTheOptionSetsThem) {
    const struct {
        const char* text;
        bool valid;
        uint32_t speed;
        uint8_t parity, dataSize, stopSize;
    } cases[] = {
        {"9600,n,8,1", true, 9600, 1, 8, 1},
        {"19200,N,8,1", true, 19200, 1, 8, 1},
        {"9600,o,7,2", true, 9600, 2, 7, 2},
        {"9600,e,8,1.5", true, 9600, 3, 8, 3},
        {"9600,m,5,1", true, 9600, 4, 5, 1},
        {"9600,s,6,1", true, 9600, 5, 6, 1},
        {"", false, 0, 0, 0, 0},
        {"9600,n,8", false, 0, 0, 0, 0},
        {"fast,n,8,1", false, 0, 0, 0, 0},
        {"9600,q,8,1", false, 0, 0, 0, 0},
        {"9600,n,9,1", false, 0, 0, 0, 0},
        {"9600,n,8,3", false, 0, 0, 0, 0},
        {"-9600,n,8,1", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<ComPortLine> line = ComPortLineOf(QString::fromLatin1(c.text));
        ASSERT_EQ(line.has_value(), c.valid);
        if (!line)
            continue;
        EXPECT_EQ(line->speed, c.speed);
        EXPECT_EQ(line->parity, c.parity);
        EXPECT_EQ(line->dataSize, c.dataSize);
        EXPECT_EQ(line->stopSize, c.stopSize);
    }
}

} // namespace
} // namespace quarvelta
