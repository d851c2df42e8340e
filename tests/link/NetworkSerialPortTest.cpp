// The port of a line behind a serial device server, against a scripted server on 127.0.0.1:
// every byte value both ways, raw and through Telnet, the COM-port negotiation, a server that
// refuses or ignores it, and the faults in words (refused, a line held by another client, a
// dropped connection, an address that is none).
#include "link/NetworkSerialPort.h"

#include <QTcpServer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace quarvelta {
namespace {

constexpr int kPeerWaitMs = 5000;

// The server's side of one connection.
class PeerLine {
public:
    explicit PeerLine(int fd) : mFd(fd) {}
    // Exactly n bytes, or fewer when they do not come in time.
    QByteArray Read(qsizetype n) {
        QByteArray in;
        while (in.size() < n) {
            pollfd p{mFd, POLLIN, 0};
            char buf[512];
            if (poll(&p, 1, kPeerWaitMs) != 1)
                break;
            const ssize_t got = ::recv(mFd, buf, size_t(n - in.size()), 0);
            if (got <= 0)
                break;
            in.append(buf, got);
        }
        return in;
    }
    void Write(const QByteArray& bytes) {
        [[maybe_unused]] const ssize_t n = ::send(mFd, bytes.constData(), size_t(bytes.size()), 0);
    }
    // What went wrong on the server's side, checked by the test once the script has ended.
    void Expect(const QByteArray& got, const QByteArray& wanted, const char* what) {
        if (got != wanted)
            failures += QStringLiteral("%1: got %2, wanted %3\n")
                            .arg(QLatin1String(what), QString::fromLatin1(got.toHex(' ')),
                                 QString::fromLatin1(wanted.toHex(' ')));
    }
    QString failures;

private:
    int mFd;
};

// A server on 127.0.0.1 that takes one connection and plays its script on it in a thread of
// its own, then closes the connection.
class ScriptedPeer {
public:
    explicit ScriptedPeer(std::function<void(PeerLine&)> script) {
        mListener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        ::bind(mListener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(mListener, 1);
        ::getsockname(mListener, reinterpret_cast<sockaddr*>(&a), &size);
        mPort = ntohs(a.sin_port);
        mThread = std::thread([this, script = std::move(script)] {
            pollfd p{mListener, POLLIN, 0};
            if (poll(&p, 1, kPeerWaitMs) != 1)
                return;
            const int fd = ::accept(mListener, nullptr, nullptr);
            PeerLine line(fd);
            script(line);
            ::close(fd);
            const std::lock_guard lock(mMutex);
            mFailures = line.failures;
        });
    }
    ~ScriptedPeer() { Join(); }
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    QString Address(const char* scheme) const {
        return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(mPort);
    }
    // Waits for the script to end; what went wrong on its side.
    QString Join() {
        if (mThread.joinable())
            mThread.join();
        if (mListener >= 0)
            ::close(mListener);
        mListener = -1;
        const std::lock_guard lock(mMutex);
        return mFailures;
    }

private:
    int mListener = -1;
    uint16_t mPort = 0;
    std::thread mThread;
    std::mutex mMutex;
    QString mFailures;
};

QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// ser2net's opening in telnet(rfc2217) mode, and what the port answers to it at 9600 bit/s.
const QByteArray kServerOpening = Hex("fffb03 fffd03 fffb01 fffe01 fffd00 fffb00 fffd2c");
const QByteArray kPortAnswer = Hex("fffe03 fffc03 fffe01 fffc00 fffe00"
                                   "fffa2c0100002580fff0 fffa2c0208fff0 fffa2c0301fff0 "
                                   "fffa2c0401fff0");
const QByteArray kServerConfirms = Hex("fffa2c6500002580fff0 fffa2c6608fff0 fffa2c6701fff0 "
                                       "fffa2c6801fff0");

// The server's half of an echo of every byte value, one at a time: through Telnet, FF comes
// doubled and goes back doubled, with a command and a notice before each answer that must
// not reach the port as data.
void EchoEveryByte(PeerLine& line, bool telnet) {
    for (int b = 0; b < 256; ++b) {
        const QByteArray sent(1, char(b));
        const QByteArray wire = telnet && b == 0xFF ? Hex("ffff") : sent;
        line.Expect(line.Read(wire.size()), wire, "a data byte");
        line.Write((telnet ? Hex("fff1 fffa2c6b00fff0") : QByteArray()) + wire);
    }
}

class NetworkSerialPortTest : public ::testing::Test {
protected:
    // Sends every byte value and reads each back.
    void EchoEveryByteFromThePort(NetworkSerialPort& port) {
        for (int b = 0; b < 256; ++b) {
            ASSERT_TRUE(port.Send(QByteArray(1, char(b)))) << b;
            ASSERT_TRUE(port.WaitForByte(clock.Now() + Seconds(5))) << b;
            ASSERT_EQ(port.ReadByte(), b);
        }
        EXPECT_EQ(port.BytesWaiting(), 0);
    }

    SteadyClock clock;
};

TEST_F(NetworkSerialPortTest, RawTcpPassesEveryByteValueUnchanged) {
    ScriptedPeer peer([](PeerLine& line) { EchoEveryByte(line, false); });
    NetworkSerialPort port(clock, peer.Address("tcp"));
    PortError error;
    ASSERT_TRUE(port.Open(error)) << error.description.toStdString();
    EXPECT_TRUE(port.OverNetwork());
    EchoEveryByteFromThePort(port);
    EXPECT_TRUE(port.OpenNotice().isEmpty());
    port.Close();
    EXPECT_EQ(peer.Join(), QString());
}

TEST_F(NetworkSerialPortTest, Rfc2217SetsTheLineThenPassesEveryByteValue) {
    ScriptedPeer peer([](PeerLine& line) {
        line.Write(kServerOpening);
        line.Expect(line.Read(3), Hex("fffb2c"), "the port's WILL COM-PORT-OPTION");
        line.Expect(line.Read(kPortAnswer.size()), kPortAnswer, "the answers and the line");
        line.Write(kServerConfirms);
        EchoEveryByte(line, true);
    });
    NetworkSerialPort port(clock, peer.Address("rfc2217"));
    PortError error;
    ASSERT_TRUE(port.Open(error)) << error.description.toStdString();
    EXPECT_EQ(port.ComPortOption(), TelnetComPort::Option::Accepted);
    EXPECT_TRUE(port.OpenNotice().isEmpty());
    EchoEveryByteFromThePort(port);
    port.Close();
    EXPECT_EQ(peer.Join(), QString());
}

// A server that refuses the option still speaks Telnet (FF doubled both ways); one that does
// not answer it at all is a raw port named rfc2217://, taken as raw. Either way the port opens,
// says so, and the data passes.
TEST_F(NetworkSerialPortTest, AServerWithoutTheComPortOptionStillPassesTheData) {
    const struct {
        const char* name;
        QByteArray answer;
        const char* notice;
        QByteArray wire; // 55 FF from the port, as the server receives it; and FF FF back
        QByteArray data; // what the port reads of the FF FF
    } cases[] = {
        {"refused", Hex("fffe2c"), "refused the COM-port option (RFC 2217)", Hex("55ffff"),
         Hex("ff")},
        {"not answered", QByteArray(),
         "did not answer the COM-port option (RFC 2217) within 2 s, so the tool takes it as a "
         "raw TCP port",
         Hex("55ff"), Hex("ffff")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer([&c](PeerLine& line) {
            line.Expect(line.Read(3), Hex("fffb2c"), "the port's WILL COM-PORT-OPTION");
            line.Write(c.answer);
            line.Expect(line.Read(c.wire.size()), c.wire, "the data bytes");
            line.Write(Hex("ffff"));
        });
        NetworkSerialPort port(clock, peer.Address("rfc2217"));
        PortError error;
        ASSERT_TRUE(port.Open(error)) << error.description.toStdString();
        const QString notice = port.OpenNotice();
        EXPECT_TRUE(notice.contains(QLatin1String(c.notice))) << notice.toStdString();
        EXPECT_TRUE(notice.contains(QStringLiteral("set its line to 9600 bit/s, 8 data bits, no "
                                                   "parity, 1 stop bit")));
        ASSERT_TRUE(port.Send(Hex("55ff")));
        QByteArray got;
        while (got.size() < c.data.size() && port.WaitForByte(clock.Now() + Seconds(5)))
            got.append(char(port.ReadByte()));
        EXPECT_EQ(got.toHex(' '), c.data.toHex(' '));
        port.Close();
        EXPECT_EQ(peer.Join(), QString());
    }
}

TEST_F(NetworkSerialPortTest, ALineHeldByAnotherClientIsBusy) {
    ScriptedPeer peer(
        [](PeerLine& line) { line.Write(kServerOpening + "Port already in use\r\n"); });
    NetworkSerialPort port(clock, peer.Address("rfc2217"), 4);
    PortError error;
    EXPECT_FALSE(port.Open(error));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(error.number, kPortErrorBusy);
    EXPECT_EQ(error.source, QStringLiteral("QUARVELTA.NetworkPort"));
    EXPECT_EQ(error.description,
              QStringLiteral("Cannot open %1 (port 4): the device server closed the connection "
                             "at once, saying \"Port already in use\": another program may be "
                             "connected to this serial line (a server takes one connection to a "
                             "line at a time).")
                  .arg(peer.Address("rfc2217")));
}

TEST_F(NetworkSerialPortTest, AConnectionNobodyAcceptsIsRefusedInWords) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close(); // nothing listens there now
    for (const char* scheme : {"tcp", "rfc2217"}) {
        const QString address = QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(closed);
        NetworkSerialPort port(clock, address);
        PortError error;
        EXPECT_FALSE(port.Open(error));
        EXPECT_EQ(error.number, kPortErrorUnavailable);
        EXPECT_EQ(error.description,
                  QStringLiteral("Cannot open %1: the connection was refused: nothing accepts "
                                 "connections at 127.0.0.1 port %2. Is the device server "
                                 "running, and is %2 the TCP port of this serial line?")
                      .arg(address)
                      .arg(closed));
    }
}

TEST_F(NetworkSerialPortTest, AnAddressThatIsNoneIsRefusedBeforeAnyConnection) {
    NetworkSerialPort port(clock, QStringLiteral("tcp://127.0.0.1"), 2);
    PortError error;
    EXPECT_FALSE(port.Open(error));
    EXPECT_EQ(error.number, kPortErrorNoDevice);
    EXPECT_EQ(error.description, QStringLiteral("Cannot open tcp://127.0.0.1 (port 2): the port "
                                                "number is missing (HOST:PORT)."));
}

// The server goes away in the middle: the port closes, as a hung-up line does, and every
// later wait and send fails at once.
TEST_F(NetworkSerialPortTest, ADroppedConnectionClosesThePort) {
    for (const char* scheme : {"tcp", "rfc2217"}) {
        SCOPED_TRACE(scheme);
        const bool telnet = QLatin1String(scheme) == QLatin1String("rfc2217");
        ScriptedPeer peer([telnet](PeerLine& line) {
            if (telnet) {
                line.Write(kServerOpening);
                line.Read(3 + kPortAnswer.size());
                line.Write(kServerConfirms);
            }
            line.Write(line.Read(1)); // one exchange, then the server is gone
        });
        NetworkSerialPort port(clock, peer.Address(scheme));
        PortError error;
        ASSERT_TRUE(port.Open(error)) << error.description.toStdString();
        ASSERT_TRUE(port.Send(Hex("02")));
        ASSERT_TRUE(port.WaitForByte(clock.Now() + Seconds(5)));
        EXPECT_EQ(port.ReadByte(), 0x02);
        peer.Join();
        port.Send(Hex("03")); // may still reach the system before the close is seen
        EXPECT_FALSE(port.WaitForByte(clock.Now() + Seconds(5)));
        EXPECT_FALSE(port.IsOpen());
        EXPECT_FALSE(port.Send(Hex("04")));
        EXPECT_EQ(port.ReadByte(), -1);
    }
}

// A board that does not answer: the wait ends at its deadline and the port stays open.
TEST_F(NetworkSerialPortTest, AWaitForASilentLineEndsAtItsDeadline) {
    ScriptedPeer peer([](PeerLine& line) { line.Read(2); });
    NetworkSerialPort port(clock, peer.Address("tcp"));
    PortError error;
    ASSERT_TRUE(port.Open(error)) << error.description.toStdString();
    ASSERT_TRUE(port.Send(Hex("ff")));
    const MonoTime deadline = clock.Now() + std::chrono::milliseconds(200);
    EXPECT_FALSE(port.WaitForByte(deadline));
    EXPECT_GE(clock.Now(), deadline);
    EXPECT_TRUE(port.IsOpen());
    port.Send(Hex("ff"));
}

TEST(NetworkConnectFailureTest, EachFailureIsToldInItsOwnWords) {
    const NetworkAddress a{NetworkPortKind::Rfc2217, QStringLiteral("press1-ds"), 4001};
    const struct {
        QAbstractSocket::SocketError error;
        ConnectFailure failure;
        const char* text;
    } cases[] = {
        {QAbstractSocket::HostNotFoundError, ConnectFailure::NameNotResolved,
         "the name \"press1-ds\" cannot be resolved: check its spelling, or give the device "
         "server's IP address."},
        {QAbstractSocket::ConnectionRefusedError, ConnectFailure::Refused,
         "the connection was refused: nothing accepts connections at press1-ds port 4001."},
        {QAbstractSocket::NetworkError, ConnectFailure::NoRoute,
         "there is no route to press1-ds (Network unreachable): check the address, and that "
         "this computer is on the device server's network."},
        {QAbstractSocket::SocketTimeoutError, ConnectFailure::TimedOut,
         "no answer from press1-ds port 4001 within 3 s: the device server may be switched off "
         "or at another address, or a firewall drops connections to TCP port 4001."},
        {QAbstractSocket::SocketAccessError, ConnectFailure::Other, "Network unreachable."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ConnectFailureOf(c.error), c.failure);
        EXPECT_TRUE(DescribeConnectFailure(c.failure, a, QStringLiteral("Network unreachable"))
                        .startsWith(QLatin1String(c.text)));
    }
    EXPECT_TRUE(DescribeConnectFailure(ConnectFailure::NameLookupTimedOut, a, {})
                    .startsWith(QStringLiteral("the name \"press1-ds\" could not be resolved "
                                               "within 3 s")));
}

} // namespace
} // namespace quarvelta
