// Finding the board among several simulators on pseudo-terminals at once, each port number
// mapped to one by QUARVELTA_COM<n>: a board at 9600, one at 19200, a silent line, a missing
// device, a busy one and a device node without a UART. No real serial device is ever probed:
// every port number looked at is mapped.
#include "E2eSupport.h"

#include "link/BoardDetection.h"
#include "link/QtSerialLink.h"
#include "support/PtyBoard.h"
#include "support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <unistd.h>

namespace quarvelta::test {
namespace {

// The lines of the output that start with a port number, by that number.
QString PortLine(const QString& out, int port) {
    // The number is padded to four places and followed by two blanks, so port 1 looks for "   1  "
    // and does not match the line of port 10 or 11.
    for (const QString& line : out.split(u'\n'))
        if (line.startsWith(QString::number(port).rightJustified(4) + QStringLiteral("  ")))
            return line;
    // A port that is not listed gives a null string, which equals QString() and fails a check for
    // some expected text.
    return {};
}

// Four simulators and one table of eight device paths, shared by both ways of running a detection:
// env carries the table to the command line program as variables, and Mapping() gives it to a
// detection run inside the test process.
class BoardDetectionTest : public ::testing::Test {
protected:
    BoardDetectionTest()
        : board9600({QStringLiteral("--log")}),
          board19200({QStringLiteral("--line-speed"), QStringLiteral("19200")}),
          silent({QStringLiteral("--silent"), QStringLiteral("--log")}),
          busy({QStringLiteral("--log")}), holder(clock, busy.Device()) {
        // Entry n - 1 belongs to port n. Ports 4, 6, 7 and 8 name paths in the temporary folder
        // that are never created.
        devices = {board9600.Device(),
                   board19200.Device(),
                   silent.Device(),
                   dir.path() + QStringLiteral("/no-such-device"),
                   busy.Device(),
                   dir.path() + QStringLiteral("/gone6"),
                   dir.path() + QStringLiteral("/gone7"),
                   dir.path() + QStringLiteral("/gone8")};
        // These entries override any of the same name inherited from the system environment.
        for (int n = 1; n <= 8; ++n)
            env.insert(QStringLiteral("QUARVELTA_COM%1").arg(n), devices[n - 1]);
    }

    // The checks are here and not in the constructor because a fatal gtest assertion needs a
    // function that returns void.
    void SetUp() override {
        for (const BoardSim* s : {&board9600, &board19200, &silent, &busy})
            ASSERT_FALSE(s->Device().isEmpty());
        // Another program holds port 5 (here: this test, with the port's lock file).
        PortError error;
        // The port stays open for the whole test and belongs to this process, which is why the
        // busy message is expected to carry getpid().
        ASSERT_TRUE(holder.Open(error)) << error.description.toStdString();
    }

    // The same table keyed by port number from 1, for ScopedPortMapping.
    QMap<int, QString> Mapping() const {
        QMap<int, QString> m;
        for (int n = 1; n <= 8; ++n)
            m.insert(n, devices[n - 1]);
        return m;
    }

    QTemporaryDir dir;
    // Declaration order matters: holder is built from clock and busy.Device(), so both must stand
    // before it. Destruction runs backwards, so the port is released before its simulator goes
    // away.
    SteadyClock clock;
    BoardSim board9600, board19200, silent, busy;
    QtSerialLink holder;
    QStringList devices;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
};

// Both runs use the same simulators, so the logs read afterwards hold the bytes of the two
// together.
TEST_F(BoardDetectionTest, TheCliFindsEachBoardAtItsSpeedAndLeavesTheOthersAlone) {
    const QString tracePath = dir.path() + QStringLiteral("/trace.txt");
    const CliResult all = RunCli(dir.path(),
                                 {QStringLiteral("--trace"), tracePath, QStringLiteral("detect"),
                                  QStringLiteral("--ports"), QStringLiteral("1-8")},
                                 env);
    // Two boards give status 1; the narrower range further down contains one board and gives 0.
    EXPECT_EQ(all.status, 1) << "two boards are not one: " << all.err.toStdString();
    EXPECT_TRUE(PortLine(all.out, 1).endsWith(QStringLiteral("yes      board at 9600 bit/s")))
        << all.out.toStdString();
    EXPECT_TRUE(all.out.contains(QStringLiteral("program ident QVDEMO, revision 10, checksum 28")));
    EXPECT_TRUE(PortLine(all.out, 2).endsWith(QStringLiteral("board at 19200 bit/s")));
    EXPECT_TRUE(PortLine(all.out, 3).endsWith(QStringLiteral("no answer at 9600 or 19200 bit/s")));
    EXPECT_TRUE(PortLine(all.out, 4).contains(QStringLiteral("no       no device")));
    EXPECT_TRUE(
        PortLine(all.out, 5)
            .contains(
                QStringLiteral(
                    "busy, left alone: Cannot open %1 (port 5): the port is in use by another "
                    "program (process %2")
                    .arg(busy.Device())
                    .arg(::getpid())))
        << PortLine(all.out, 5).toStdString();
    EXPECT_TRUE(all.out.endsWith(QStringLiteral("2 boards found: port 1 (%1) at 9600 bit/s, port "
                                                "2 (%2) at 19200 bit/s\n")
                                     .arg(board9600.Device(), board19200.Device())));

    // Ports 2 to 5 hold one board, the one at 19200. This run also uses the joined form of the
    // option, --ports=2-5, where the first used two arguments.
    const CliResult one =
        RunCli(dir.path(), {QStringLiteral("detect"), QStringLiteral("--ports=2-5")}, env);
    EXPECT_EQ(one.status, 0) << one.out.toStdString() << one.err.toStdString();
    EXPECT_TRUE(one.out.endsWith(
        QStringLiteral("1 board found: port 2 (%1) at 19200 bit/s\n").arg(board19200.Device())));
    // Port 1 has a board but lies outside the range, so it gets no line at all.
    EXPECT_EQ(PortLine(one.out, 1), QString());

    // Two runs, two speeds: the silent line got the four attention bytes and nothing else, the
    // busy one not a byte.
    EXPECT_EQ(ReceivedHex(silent.LogSoFar()), QStringList(4, QStringLiteral("FF")));
    EXPECT_EQ(ReceivedHex(busy.LogSoFar()), QStringList());
    // The 9600 board: the probe's greeting, then the link's greeting and its first mode switch
    // for the identity, read the ordinary way.
    const QStringList toBoard = ReceivedHex(board9600.LogSoFar());
    // Port 1 was in the first run only, so the log starts with that run's probe. Reading the
    // identity adds more bytes, so just the first four are compared.
    ASSERT_GE(toBoard.size(), 4);
    EXPECT_EQ(toBoard.mid(0, 4), (QStringList{QStringLiteral("FF"), QStringLiteral("FF"),
                                              QStringLiteral("FF"), QStringLiteral("01")}));

    // A trace that cannot be read becomes an empty string. The checks for expected text then fail,
    // so the checks for absent text cannot pass unnoticed on their own.
    const QString trace = QString::fromUtf8([&] {
        QFile f(tracePath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    // Silence at 9600 does not end the probe; the same port is tried again at 19200.
    EXPECT_TRUE(trace.contains(QStringLiteral("port 3 (%1) at 19200, probe").arg(silent.Device())));
    // The 19200 board does answer a greeting sent at 9600, but with 00. A byte other than the
    // acknowledge must not count as a board, and the probe goes on to the next speed.
    EXPECT_TRUE(trace.contains(QStringLiteral("out FF  in 00  wrong answer"))) << "2 at 9600";
    // The open parenthesis makes this match a trace entry for port 5; a port held by another
    // program must not produce one.
    EXPECT_FALSE(trace.contains(QStringLiteral("port 5 (")));
    EXPECT_FALSE(trace.contains(QStringLiteral("likely cause"))) << "silence is a probe's answer";
}

// The port numbers the listing shows, in order.
QList<int> ListedPorts(const QString& out) {
    // Two blanks must follow the number. The closing line "2 boards found: ..." has one, so its 2
    // is not taken for a port.
    static const QRegularExpression row(QStringLiteral("^\\s*(\\d+)  "));
    QList<int> ports;
    for (const QString& line : out.split(u'\n'))
        if (const auto m = row.match(line); m.hasMatch())
            ports << m.captured(1).toInt();
    return ports;
}

// Every port number mapped: ports 1, 2, 3 and 5 have a device, the other 95 none.
TEST_F(BoardDetectionTest, OnlyPresentPortsAreListedUnlessAllAreAskedFor) {
    // The fixture maps 1 to 8. Without a mapping for the rest, a scan of all port numbers could
    // reach real serial devices.
    for (int n = 9; n <= 99; ++n)
        env.insert(QStringLiteral("QUARVELTA_COM%1").arg(n),
                   dir.path() + QStringLiteral("/gone%1").arg(n));
    const CliResult text = RunCli(dir.path(), {QStringLiteral("detect")}, env);
    EXPECT_EQ(text.status, 1) << text.err.toStdString();
    // Port 5 is listed although it is busy, since its device exists; ports 4 and 6 to 8 have none
    // and are left out.
    EXPECT_EQ(ListedPorts(text.out), (QList<int>{1, 2, 3, 5})) << text.out.toStdString();
    EXPECT_TRUE(text.out.endsWith(QStringLiteral("2 boards found: port 1 (%1) at 9600 bit/s, port "
                                                 "2 (%2) at 19200 bit/s\n")
                                      .arg(board9600.Device(), board19200.Device())));
    const CliResult all =
        RunCli(dir.path(), {QStringLiteral("detect"), QStringLiteral("--all")}, env);
    QList<int> every;
    for (int n = 1; n <= 99; ++n)
        every << n;
    EXPECT_EQ(ListedPorts(all.out), every);
    EXPECT_TRUE(PortLine(all.out, 99).contains(QStringLiteral("no       no device")));
    // Nothing more was greeted for listing them: the silent line heard two greetings a run.
    EXPECT_EQ(ReceivedHex(silent.LogSoFar()), QStringList(4, QStringLiteral("FF")));

    const CliResult json =
        RunCli(dir.path(),
               {QStringLiteral("detect"), QStringLiteral("--format"), QStringLiteral("json")}, env);
    // The output format does not change the status: two boards give 1 here as in the text listing.
    EXPECT_EQ(json.status, 1);
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out.toStdString();
    EXPECT_EQ(o.value(QStringLiteral("version")).toInt(), 1);
    EXPECT_EQ(o.value(QStringLiteral("boardsFound")).toInt(), 2);
    const QJsonArray ports = o.value(QStringLiteral("ports")).toArray();
    // The JSON follows the default listing and leaves out absent ports. The size is asserted
    // because the rows are indexed below.
    ASSERT_EQ(ports.size(), 4) << json.out.toStdString();
    const QStringList states = {QStringLiteral("board"), QStringLiteral("board"),
                                QStringLiteral("silent"), QStringLiteral("busy")};
    // Row i is matched to its port and its device, whose index is the port less one: row 3 is port
    // 5, devices[4], state "busy".
    for (int i = 0; i < 4; ++i) {
        const QJsonObject p = ports[i].toObject();
        EXPECT_EQ(p.value(QStringLiteral("port")).toInt(), (QList<int>{1, 2, 3, 5})[i]);
        EXPECT_EQ(p.value(QStringLiteral("device")).toString(),
                  devices[(QList<int>{0, 1, 2, 4})[i]]);
        EXPECT_TRUE(p.value(QStringLiteral("present")).toBool());
        EXPECT_EQ(p.value(QStringLiteral("state")).toString(), states[i]);
    }
    const QJsonObject board = ports[0].toObject(), quiet = ports[2].toObject();
    EXPECT_EQ(board.value(QStringLiteral("speed")).toInt(), 9600);
    EXPECT_EQ(board.value(QStringLiteral("programIdent")).toString(), QStringLiteral("QVDEMO"));
    EXPECT_EQ(board.value(QStringLiteral("programRevision")).toInt(), 10);
    // isDouble() holds for any JSON number, so this checks that a revision was read without fixing
    // its value.
    EXPECT_TRUE(board.value(QStringLiteral("firmwareRevision")).isDouble());
    EXPECT_EQ(ports[1].toObject().value(QStringLiteral("speed")).toInt(), 19200);
    // Qt's isNull() is false for a key that is missing, so a silent port must carry these fields
    // with an explicit null.
    for (const char* field : {"speed", "firmwareRevision", "faultCode", "programIdent"})
        EXPECT_TRUE(quiet.value(QLatin1String(field)).isNull()) << field;
    EXPECT_EQ(quiet.value(QStringLiteral("answer")).toString(),
              QStringLiteral("no answer at 9600 or 19200 bit/s"));

    const CliResult csv =
        RunCli(dir.path(), {QStringLiteral("detect"), QStringLiteral("--format=csv")}, env);
    // The last line also ends in CRLF; skipping empty parts drops the piece after it. Five lines
    // are the header and the four present ports.
    const QStringList lines = csv.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << csv.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("port,device,present,state,answer,speed,")));
    // With the header at index 0, index 3 is port 3. The two commas after the answer enclose an
    // empty speed, the CSV form of the JSON null.
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("3,%1,true,silent,no answer at 9600 or 19200 "
                                                   "bit/s,,")
                                        .arg(silent.Device())))
        << lines[3].toStdString();
}

TEST_F(BoardDetectionTest, ADeviceNodeWithoutAUartIsNotTouched) {
    // The system's tty class folder, as it describes a legacy port with no UART behind it.
    const QString classes = dir.path() + QStringLiteral("/class-tty");
    // Entries in the class folder go by the last part of the device path: for /dev/pts/7 that is
    // 7.
    const QString name = QFileInfo(silent.Device()).fileName();
    QDir().mkpath(classes + u'/' + name);
    QFile type(classes + u'/' + name + QStringLiteral("/type"));
    ASSERT_TRUE(type.open(QIODevice::WriteOnly));
    type.write("0\n");
    // Closed by hand because the QFile lives to the end of the test, and buffered bytes would not
    // be seen by the check that reads the file next.
    type.close();
    EXPECT_TRUE(NoUartBehind(silent.Device(), classes));
    // This device has no entry in the made-up folder. A missing type must not be taken as a
    // missing UART, or the board would be skipped.
    EXPECT_FALSE(NoUartBehind(board9600.Device(), classes));

    // The detection runs in this process, so the port table is set through the scoped mapping and
    // not through env.
    ScopedPortMapping mapped(Mapping());
    ScriptedPrompts prompts;
    DetectionOptions options;
    // Results come in the order of this list: index 0 is port 1, index 1 is port 3 and index 2 is
    // port 4.
    options.ports = {1, 3, 4};
    options.ttyClassDir = classes;
    const DetectionResult result = DetectBoards(prompts, clock, dir.path(), options);
    ASSERT_EQ(result.ports.size(), 3);
    EXPECT_EQ(result.ports[0].state, PortState::Board);
    EXPECT_EQ(result.ports[0].speed, 9600);
    // A fatal check, because the next line dereferences the optional.
    ASSERT_TRUE(result.ports[0].board.has_value());
    EXPECT_EQ(result.ports[0].board->programIdent, QStringLiteral("QVDEMO"));
    EXPECT_EQ(result.ports[1].state, PortState::NoHardware);
    EXPECT_EQ(result.ports[2].state, PortState::Absent);
    EXPECT_FALSE(result.ports[2].present);
    // In the command line tests this same line gets FF greetings. Here it gets no byte, so the
    // port is ruled out before anything is sent.
    EXPECT_EQ(ReceivedHex(silent.LogSoFar()), QStringList());
    // Ports without a device or a UART are told through the result alone, with no prompt to the
    // user.
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST(PortList, ParsesRangesAndListsWithinThePortNumbers) {
    EXPECT_EQ(ParsePortList(QStringLiteral("1-8")), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Blanks around items are accepted, and the result is sorted with duplicates merged: 17, 3,
    // 1-2 and 3 give 1, 2, 3, 17.
    EXPECT_EQ(ParsePortList(QStringLiteral("17, 3,1-2,3")), (QList<int>{1, 2, 3, 17}));
    EXPECT_EQ(ParsePortList(QStringLiteral("99")), (QList<int>{99}));
    // One bad item refuses the whole list: "1,,2" fails for its empty middle although 1 and 2 are
    // valid. 0 and 100 lie just outside the range 1 to 99, and "8-1" runs backwards.
    for (const char* bad : {"", "0", "100", "8-1", "1-", "a", "1-2-3", "1,,2"})
        EXPECT_EQ(ParsePortList(QLatin1String(bad)), std::nullopt) << bad;
}

} // namespace
} // namespace quarvelta::test
