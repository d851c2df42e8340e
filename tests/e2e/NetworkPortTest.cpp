// quarvelta-cli against the board simulator behind the real serial device server, ser2net on
// 127.0.0.1, through a raw and an RFC 2217 accepter: transfers byte-exact, the speed set over
// RFC 2217 reaching the pseudo-terminal, data FF, the server killed in the middle of an upload,
// the faults in words, and Find Board (detect) with the network ports of the user's settings.
#include "E2eSupport.h"

#include "data/DataSet.h"
#include "data/SetupFile.h"
#include "link/IntelHex.h"
#include "link/NetworkSerialPort.h"
#include "support/Ser2Net.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpServer>

namespace quarvelta::test {
namespace {

using Kind = Ser2Net::Kind;

class NetworkPortTest : public ::testing::Test {
protected:
    void SetUp() override { QV_SER2NET_OR_SKIP(); }

    QString Path(const QString& name) const { return dir.path() + u'/' + name; }
    void Write(const QString& name, const QByteArray& content) {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QByteArray Read(const QString& name) const {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    CliResult Cli(const QString& device, const QStringList& args) {
        return RunCli(dir.path(), QStringList{QStringLiteral("--device"), device} + args);
    }
    // A memory image of random bytes (FF among them), for the simulator's --load.
    QString RandomImage(quint32 seed) {
        QByteArray image(65536, '\0');
        QRandomGenerator g(seed);
        for (char& c : image)
            c = char(g.bounded(256));
        Write(QStringLiteral("image.bin"), image);
        return Path(QStringLiteral("image.bin"));
    }
    static quint16 ClosedPort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort(); // nothing listens there once the probe is gone
    }

    QTemporaryDir dir;
};

TEST_F(NetworkPortTest, UploadAllIsByteExactThroughEachKindOfPort) {
    BoardSim sim({QStringLiteral("--load"), RandomImage(23)});
    ASSERT_FALSE(sim.Device().isEmpty());
    Ser2Net server({{sim.Device(), Kind::Raw}, {sim.Device(), Kind::Rfc2217}});
    ASSERT_TRUE(server.Started()) << server.Output().toStdString();

    const CliResult direct =
        Cli(sim.Device(), {QStringLiteral("upload"), QStringLiteral("all"), Path("direct.sdt")});
    ASSERT_EQ(direct.status, 0) << direct.err.toStdString();
    const QByteArray expected = Read(QStringLiteral("direct.sdt"));
    ASSERT_NE(ReadSetupFile(Path(QStringLiteral("direct.sdt"))).data, DefaultDataSet(VersionKey()))
        << "the board's values are not the defaults";
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(server.Address(i).toStdString());
        const QString file = QStringLiteral("net%1.sdt").arg(i);
        ASSERT_TRUE(server.WaitIdle()); // the two lines share the device
        const CliResult r =
            Cli(server.Address(i), {QStringLiteral("upload"), QStringLiteral("all"), Path(file)});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("%1: 1614 item(s) uploaded\n").arg(Path(file)));
        EXPECT_EQ(Read(file), expected);
    }
}

TEST_F(NetworkPortTest, AProgramDownloadIsByteExactThroughEachKindOfPort) {
    QByteArray image(0x2000, '\0');
    QRandomGenerator g(2217);
    for (char& c : image)
        c = char(g.bounded(256));
    QByteArray hex;
    for (int at = 0; at < image.size(); at += 16)
        hex += HexRecordLine(uint16_t(0x2000 + at), image.mid(at, 16)) + "\r\n";
    Write(QStringLiteral("P1.hex"), hex + HexEndRecord() + "\r\n");
    Write(QStringLiteral("P1.kdx"), "4,program\r\n");
    Write(QStringLiteral("P1.rev"), "PUMP7<0:\r\n");
    for (Kind kind : {Kind::Raw, Kind::Rfc2217}) {
        const QString dump = Path(QStringLiteral("memory%1.bin").arg(int(kind)));
        BoardSim sim(
            {QStringLiteral("--board-type"), QStringLiteral("4"), QStringLiteral("--dump"), dump});
        ASSERT_FALSE(sim.Device().isEmpty());
        Ser2Net server({{sim.Device(), kind}});
        ASSERT_TRUE(server.Started()) << server.Output().toStdString();
        SCOPED_TRACE(server.Address(0).toStdString());
        const CliResult down =
            Cli(server.Address(0), {QStringLiteral("--yes"), QStringLiteral("program-download"),
                                    Path(QStringLiteral("P1.kdx"))});
        EXPECT_EQ(down.status, 0) << down.err.toStdString();
        EXPECT_TRUE(down.err.contains(QStringLiteral("Program Download Complete!")));
        server.Stop();
        ASSERT_EQ(sim.Stop(), 0);
        QFile memory(dump);
        ASSERT_TRUE(memory.open(QIODevice::ReadOnly));
        EXPECT_EQ(memory.readAll().mid(0x2000, 0x2000), image);
    }
}

// The board listens at 19200 bit/s only (the simulator answers 00 to every byte while the
// pseudo-terminal is set to another speed), and ser2net opens the line at 9600: the board
// answers through RFC 2217, which sets the terminal's speed to the tool's, and not through the
// raw port, which leaves it at the server's.
TEST_F(NetworkPortTest, TheSpeedSetOverRfc2217ReachesTheLine) {
    BoardSim sim({QStringLiteral("--line-speed"), QStringLiteral("19200")});
    ASSERT_FALSE(sim.Device().isEmpty());
    Ser2Net server({{sim.Device(), Kind::Rfc2217}, {sim.Device(), Kind::Raw}});
    ASSERT_TRUE(server.Started()) << server.Output().toStdString();
    const struct {
        qsizetype line;
        const char* speed;
        bool answers;
    } cases[] = {{0, "19200", true}, {1, "19200", false}, {0, "9600", false}, {0, "19200", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(server.Address(c.line).toStdString() + " at " + c.speed);
        ASSERT_TRUE(server.WaitIdle()); // the two lines share the device
        const CliResult r =
            Cli(server.Address(c.line), {QStringLiteral("--speed"), QLatin1String(c.speed),
                                         QStringLiteral("read"), QStringLiteral("W690")});
        EXPECT_EQ(r.status, c.answers ? 0 : 1) << r.err.toStdString();
        if (c.answers) {
            EXPECT_EQ(r.out, QStringLiteral("0\n"));
        }
    }
}

// What the board receives through RFC 2217 is what it receives on its own line, FF (the
// attention byte, and data 255) included, once each, and every byte is answered the first time
// (a lone FF that the server took for the start of a command would be answered only once the
// link sent it again).
TEST_F(NetworkPortTest, DataByteFFPassesRfc2217OnceAndUnchanged) {
    const QList<QStringList> commands = {
        {QStringLiteral("write"), QStringLiteral("B692"), QStringLiteral("255")},
        {QStringLiteral("write"), QStringLiteral("W700"), QStringLiteral("65535")},
        {QStringLiteral("read"), QStringLiteral("B692"), QStringLiteral("W700"),
         QStringLiteral("B693")},
    };
    QByteArray received[2];
    for (int throughServer = 0; throughServer < 2; ++throughServer) {
        BoardSim sim(
            {QStringLiteral("--log"), QStringLiteral("--poke"), QStringLiteral("693=255")});
        ASSERT_FALSE(sim.Device().isEmpty());
        Ser2Net server({{sim.Device(), Kind::Rfc2217}});
        ASSERT_TRUE(server.Started()) << server.Output().toStdString();
        const QString device = throughServer ? server.Address(0) : sim.Device();
        SCOPED_TRACE(device.toStdString());
        const QString trace = Path(QStringLiteral("trace%1.txt").arg(throughServer));
        CliResult r;
        for (const QStringList& command : commands) {
            ASSERT_TRUE(server.WaitIdle());
            r = Cli(device, QStringList{QStringLiteral("--trace"), trace} + command);
            EXPECT_EQ(r.status, 0) << r.err.toStdString();
        }
        EXPECT_EQ(r.out, QStringLiteral("255\n65535\n255\n"));
        const QString traced = QString::fromUtf8(Read(QFileInfo(trace).fileName()));
        EXPECT_TRUE(traced.contains(QStringLiteral("write          W700")));
        EXPECT_FALSE(traced.contains(QStringLiteral("time-out"))) << traced.toStdString();
        server.Stop();
        sim.Stop();
        received[throughServer] = ReceivedBytes(sim.Log());
    }
    EXPECT_EQ(received[1].toHex(' '), received[0].toHex(' '));
    EXPECT_GE(received[0].count(char(0xFF)), 4);
}

// The server dies in the middle of an upload: the upload fails as with a pulled cable, and the
// file it was to go into keeps what it held.
TEST_F(NetworkPortTest, AServerKilledInTheMiddleOfAnUploadStoresNothing) {
    ASSERT_TRUE(WriteSetupFile(Path(QStringLiteral("kept.sdt")), DefaultDataSet(VersionKey())));
    const QByteArray before = Read(QStringLiteral("kept.sdt"));
    for (Kind kind : {Kind::Raw, Kind::Rfc2217}) {
        BoardSim sim(
            {QStringLiteral("--wire-speed"), QStringLiteral("9600"), QStringLiteral("--log")});
        ASSERT_FALSE(sim.Device().isEmpty());
        Ser2Net server({{sim.Device(), kind}});
        ASSERT_TRUE(server.Started()) << server.Output().toStdString();
        SCOPED_TRACE(server.Address(0).toStdString());
        QProcess cli;
        cli.setStandardInputFile(QProcess::nullDevice());
        cli.start(BinPath("quarvelta-cli"),
                  {QStringLiteral("--program-dir"), dir.path(), QStringLiteral("--device"),
                   server.Address(0), QStringLiteral("upload"), QStringLiteral("all"),
                   Path(QStringLiteral("kept.sdt"))});
        // Under way: a few hundred bytes have reached the board.
        QString log;
        ASSERT_TRUE(PollUntil(
            [&] {
                log += sim.LogSoFar(0);
                return log.count(QStringLiteral("> ")) >= 300;
            },
            30000));
        server.Kill();
        ASSERT_TRUE(cli.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(cli.readAllStandardError());
        EXPECT_EQ(cli.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("Process Not Complete"))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("kept.sdt was left as it was")))
            << err.toStdString();
        EXPECT_EQ(Read(QStringLiteral("kept.sdt")), before);
    }
}

// Closed and opened again at once, as the link does when Find Board goes from a probe to the
// board's identity or the Comm Port window reconnects: the server has let go of the line, and
// each greeting is answered.
TEST_F(NetworkPortTest, ALineClosedAndOpenedAgainAtOnceIsFree) {
    BoardSim raw({}), telnet({});
    ASSERT_FALSE(raw.Device().isEmpty());
    ASSERT_FALSE(telnet.Device().isEmpty());
    Ser2Net server({{raw.Device(), Kind::Raw}, {telnet.Device(), Kind::Rfc2217}});
    ASSERT_TRUE(server.Started()) << server.Output().toStdString();
    SteadyClock clock;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(server.Address(i).toStdString());
        NetworkSerialPort port(clock, server.Address(i));
        for (int round = 0; round < 100; ++round) {
            PortError error;
            ASSERT_TRUE(port.Open(error)) << round << ": " << error.description.toStdString();
            ASSERT_TRUE(port.Send(QByteArray(1, char(0xFF))));
            ASSERT_TRUE(port.WaitForByte(clock.Now() + Seconds(5))) << round;
            ASSERT_EQ(port.ReadByte(), 0x55) << round;
            port.Close();
        }
    }
}

// With ser2net's default character delay every exchange waits milliseconds more than the line
// needs, and the trace (as the link monitor) names the delay; with the delay off it does not.
TEST_F(NetworkPortTest, TheTraceNamesTheCharacterDelayOfASlowServer) {
    BoardSim sim({QStringLiteral("--wire-speed"), QStringLiteral("9600")});
    ASSERT_FALSE(sim.Device().isEmpty());
    Ser2Net::Line delayed{sim.Device(), Kind::Rfc2217, true};
    Ser2Net server({{sim.Device(), Kind::Rfc2217}, delayed});
    ASSERT_TRUE(server.Started()) << server.Output().toStdString();
    for (int line = 0; line < 2; ++line) {
        SCOPED_TRACE(server.Address(line).toStdString());
        const QString trace = Path(QStringLiteral("slow%1.txt").arg(line));
        ASSERT_TRUE(server.WaitIdle()); // the two lines share the device
        const CliResult r =
            Cli(server.Address(line), {QStringLiteral("--trace"), trace, QStringLiteral("read"),
                                       QStringLiteral("W690"), QStringLiteral("B692")});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        const QString traced = QString::fromUtf8(Read(QFileInfo(trace).fileName()));
        // Only the line with the character delay is asserted: whether an exchange on the other
        // one stays under the margin depends on how loaded the machine is.
        if (line == 1) {
            EXPECT_TRUE(
                traced.contains(QStringLiteral("likely cause 1: slow over the network port")))
                << traced.toStdString();
        }
    }
}

// The faults of a network port in words, as the user sees them on the command line.
TEST_F(NetworkPortTest, FaultsAreToldInPlainWords) {
    BoardSim sim({}), other({});
    ASSERT_FALSE(sim.Device().isEmpty());
    ASSERT_FALSE(other.Device().isEmpty());
    Ser2Net server({{sim.Device(), Kind::PlainTelnet}, {other.Device(), Kind::Raw}});
    ASSERT_TRUE(server.Started()) << server.Output().toStdString();
    const quint16 closed = ClosedPort();
    const QString rawAsTelnet = QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.Port(1));
    const struct {
        QString device;
        int status;
        QStringList said;
    } cases[] = {
        {QStringLiteral("tcp://127.0.0.1:%1").arg(closed),
         1,
         {QStringLiteral("Comm Port Error"), QStringLiteral("Error Source = QUARVELTA.NetworkPort"),
          QStringLiteral("Cannot open tcp://127.0.0.1:%1: the connection was refused").arg(closed),
          QStringLiteral("the target board is not online")}},
        {QStringLiteral("tcp://127.0.0.1"),
         1,
         {QStringLiteral("Cannot open tcp://127.0.0.1: the port number is missing (HOST:PORT).")}},
        {server.Address(0),
         0,
         {QStringLiteral("Network Port"),
          QStringLiteral("The device server at %1 refused the COM-port option (RFC 2217)")
              .arg(server.Address(0))}},
        {rawAsTelnet,
         0,
         {QStringLiteral("did not answer the COM-port option (RFC 2217) within 2 s, so the "
                         "tool takes it as a raw TCP port: name it tcp://127.0.0.1:%1 instead.")
              .arg(server.Port(1))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device.toStdString());
        ASSERT_TRUE(server.WaitIdle());
        const CliResult r = Cli(c.device, {QStringLiteral("read"), QStringLiteral("W690")});
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        for (const QString& words : c.said)
            EXPECT_TRUE(r.err.contains(words)) << r.err.toStdString();
        if (c.status == 0) {
            EXPECT_EQ(r.out, QStringLiteral("0\n")) << "the data still passes";
        }
    }
}

// The network ports given in the user's settings (as the Comm Port window keeps them) are
// listed and greeted like the serial ports present.
TEST_F(NetworkPortTest, DetectAndPortsTakeTheNetworkPortsOfTheUsersSettings) {
    BoardSim at9600({}), at19200({QStringLiteral("--line-speed"), QStringLiteral("19200")});
    ASSERT_FALSE(at9600.Device().isEmpty());
    ASSERT_FALSE(at19200.Device().isEmpty());
    Ser2Net server({{at9600.Device(), Kind::Raw}, {at19200.Device(), Kind::Rfc2217}});
    ASSERT_TRUE(server.Started()) << server.Output().toStdString();
    const quint16 closed = ClosedPort();
    QDir().mkpath(Path(QStringLiteral("Support")));
    Write(
        QStringLiteral("Support/Settings.cfg"),
        QStringLiteral("PortDevice61=%1\r\nPortDevice62=%2\r\nPortDevice63=tcp://127.0.0.1:%3\r\n")
            .arg(server.Address(0), server.Address(1))
            .arg(closed)
            .toLatin1());

    const CliResult ports = RunCli(dir.path(), {QStringLiteral("ports")});
    EXPECT_EQ(ports.status, 0);
    for (const QString& address : {server.Address(0), server.Address(1)})
        EXPECT_TRUE(ports.out.contains(address)) << ports.out.toStdString();

    ASSERT_TRUE(server.WaitIdle());
    const CliResult found = RunCli(dir.path(), {QStringLiteral("detect"), QStringLiteral("--ports"),
                                                QStringLiteral("61-63"), QStringLiteral("--format"),
                                                QStringLiteral("json")});
    EXPECT_EQ(found.status, 1) << "two boards: none is taken" << found.err.toStdString();
    const QJsonArray list =
        QJsonDocument::fromJson(found.out.toUtf8()).object()[QStringLiteral("ports")].toArray();
    ASSERT_EQ(list.size(), 3) << found.out.toStdString();
    EXPECT_EQ(list[0][QStringLiteral("state")].toString(), QStringLiteral("board"));
    EXPECT_EQ(list[0][QStringLiteral("device")].toString(), server.Address(0));
    EXPECT_EQ(list[1][QStringLiteral("state")].toString(), QStringLiteral("board"));
    EXPECT_EQ(list[1][QStringLiteral("speed")].toInt(), 19200) << "set through RFC 2217";
    EXPECT_EQ(list[2][QStringLiteral("state")].toString(), QStringLiteral("not-opened"));
    EXPECT_TRUE(list[2][QStringLiteral("answer")].toString().contains(
        QStringLiteral("the connection was refused")));
}

} // namespace
} // namespace quarvelta::test
