// quarvelta-cli against quarvelta-boardsim on a pseudo-terminal, as a script would run them.
#include "E2eSupport.h"

#include <QFileInfo>

#include <QDir>
#include <QFile>

namespace quarvelta::test {
namespace {

class CliLinkTest : public ::testing::Test {
protected:
    QString Settings() const {
        QFile f(dir.path() + QStringLiteral("/Support/RSPort.cfg"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    void WriteSettings(const QByteArray& text) {
        QDir().mkpath(dir.path() + QStringLiteral("/Support"));
        QFile f(dir.path() + QStringLiteral("/Support/RSPort.cfg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QTemporaryDir dir;
};

TEST_F(CliLinkTest, ReadPrintsTheBoardsValuesInOrder) {
    BoardSim sim({QStringLiteral("--poke-word"), QStringLiteral("690=1234"),
                  QStringLiteral("--poke"), QStringLiteral("100=5"), QStringLiteral("--wire-speed"),
                  QStringLiteral("19200")});
    ASSERT_FALSE(sim.Device().isEmpty());
    const QStringList reads = {QStringLiteral("read"), QStringLiteral("W690"),
                               QStringLiteral("B100.2"), QStringLiteral("B100")};
    // By device, and by port number through QUARVELTA_COM<n> and --port, which must leave the
    // settings file as it was.
    WriteSettings("3,9600\r\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUARVELTA_COM57"), sim.Device());
    const CliResult byDevice =
        RunCli(dir.path(), QStringList{QStringLiteral("--device"), sim.Device()} + reads);
    const CliResult byPort =
        RunCli(dir.path(),
               QStringList{QStringLiteral("--port"), QStringLiteral("57"),
                           QStringLiteral("--speed"), QStringLiteral("19200")} +
                   reads,
               env);
    for (const CliResult& r : {byDevice, byPort}) {
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("1234\n1\n5\n"));
    }
    EXPECT_EQ(Settings(), QStringLiteral("3,9600\r\n"));
}

// Options that give the port and speed need no settings file, so a program folder the user
// may not write into does not stop the CLI.
TEST_F(CliLinkTest, CommandLineSettingsNeedNoWritableProgramFolder) {
    QTemporaryDir programDir;
    // Read-only, and, since root writes regardless of the mode, a plain file where the Support
    // folder would have to be created.
    QFile blocker(programDir.path() + QStringLiteral("/Support"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(
        QFile::setPermissions(programDir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    BoardSim sim({QStringLiteral("--poke"), QStringLiteral("100=5")});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUARVELTA_COM1"), sim.Device());
    env.insert(QStringLiteral("QUARVELTA_COM57"), sim.Device());
    const QStringList read = {QStringLiteral("read"), QStringLiteral("B100")};
    const QStringList options[] = {
        {QStringLiteral("--device"), sim.Device()},
        {QStringLiteral("--device"), sim.Device(), QStringLiteral("--speed"),
         QStringLiteral("19200")},
        {QStringLiteral("--port"), QStringLiteral("57")},
        {QStringLiteral("--speed"), QStringLiteral("9600"), QStringLiteral("--port"),
         QStringLiteral("57")},
        {QStringLiteral("--simulate")},
    };
    for (const QStringList& o : options) {
        SCOPED_TRACE(o.join(u' ').toStdString());
        const CliResult r = RunCli(programDir.path(), o + read, env);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.out,
                  QString::fromLatin1(o.contains(QStringLiteral("--simulate")) ? "0\n" : "5\n"));
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
    // Without them the settings file is needed, and cannot be created here (a file stands where
    // its folder belongs: a damaged program folder, not one the user may not write, so the
    // file is not moved to the user's configuration folder either).
    QTemporaryDir config;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    const CliResult r = RunCli(programDir.path(), read, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("RSComm InitializeRSComm"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(config.path() + QStringLiteral("/quarvelta")));
    QFile::setPermissions(programDir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// USB-serial drivers are asked for low latency when the port opens; a terminal without the
// request (a pseudo-terminal) works as before and says so only in the quiet log.
TEST_F(CliLinkTest, OpeningThePortAsksTheDriverForLowLatency) {
    BoardSim sim({QStringLiteral("--poke"), QStringLiteral("100=5")});
    const QStringList read = {QStringLiteral("--device"), sim.Device(), QStringLiteral("read"),
                              QStringLiteral("B100")};
    const QString log = dir.path() + QStringLiteral("/ioctl.log");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUARVELTA_SERIAL_SHIM));
    env.insert(QStringLiteral("QUARVELTA_SERIAL_IOCTL_LOG"), log);
    CliResult r = RunCli(dir.path(), read, env);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("5\n"));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // ASYNC_LOW_LATENCY is 0x2000; QSerialPort itself reads the serial flags too.
    const QStringList calls = QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(calls.filter(QStringLiteral("TIOCSSERIAL")),
              QStringList{QStringLiteral("TIOCSSERIAL flags=0x2000")})
        << calls.join(u' ').toStdString();

    env = QProcessEnvironment::systemEnvironment();
    r = RunCli(dir.path(), read, env);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quarvelta.serial.info=true"));
    r = RunCli(dir.path(), read, env);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("low latency not available on")))
        << r.err.toStdString();
}

TEST_F(CliLinkTest, SimulatedBoardHasSetupValues) {
    const CliResult r = RunCli(dir.path(), {QStringLiteral("--simulate"), QStringLiteral("read"),
                                            QStringLiteral("W690"), QStringLiteral("B692")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("480\n180\n"));
}

TEST_F(CliLinkTest, WrittenValueIsReadBackAndInTheDumpAtExit) {
    const QString dump = dir.path() + QStringLiteral("/memory.bin");
    BoardSim sim({QStringLiteral("--log"), QStringLiteral("--dump"), dump});
    const QStringList dev = {QStringLiteral("--device"), sim.Device()};
    const CliResult w =
        RunCli(dir.path(), dev + QStringList{QStringLiteral("write"), QStringLiteral("W700"),
                                             QStringLiteral("4321")});
    EXPECT_EQ(w.status, 0) << w.err.toStdString();
    const CliResult r =
        RunCli(dir.path(), dev + QStringList{QStringLiteral("read"), QStringLiteral("W700")});
    EXPECT_EQ(r.out, QStringLiteral("4321\n"));
    EXPECT_EQ(sim.Stop(), 0);
    QFile f(dump);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray memory = f.readAll();
    ASSERT_EQ(memory.size(), 65536);
    EXPECT_EQ(uint8_t(memory[700]), 4321 % 256);
    EXPECT_EQ(uint8_t(memory[701]), 4321 / 256);
    const QString log = sim.Log();
    EXPECT_TRUE(log.startsWith(QStringLiteral("> FF\n< 55\n"))) << log.left(60).toStdString();
}

TEST_F(CliLinkTest, SilentBoardGivesUpWithTheCommunicationMessage) {
    BoardSim sim({QStringLiteral("--silent")});
    const CliResult r = RunCli(dir.path(), {QStringLiteral("--device"), sim.Device(),
                                            QStringLiteral("read"), QStringLiteral("W690")});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(QStringLiteral("Cannot Communicate with Target Board.\n"
                                              "Verify RS-232 Cable is Connected Between\n")))
        << r.err.toStdString();
}

TEST_F(CliLinkTest, WrongEchoIsAFailureNotAZero) {
    // Byte 1 is the greeting, 2 and 3 the switch to read mode, 4 the address' high byte.
    BoardSim sim({QStringLiteral("--wrong-echo-at"), QStringLiteral("4")});
    const CliResult r = RunCli(dir.path(), {QStringLiteral("--device"), sim.Device(),
                                            QStringLiteral("read"), QStringLiteral("W690")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("echo"))) << r.err.toStdString();
}

TEST_F(CliLinkTest, WrongAddressEchoInAWriteIsMendedButReported) {
    // Byte 4 is the high address byte of B300 (01); its echo comes back as 00.
    const QString dump = dir.path() + QStringLiteral("/memory.bin");
    BoardSim sim(
        {QStringLiteral("--wrong-echo-at"), QStringLiteral("4"), QStringLiteral("--dump"), dump});
    const CliResult r =
        RunCli(dir.path(), {QStringLiteral("--device"), sim.Device(), QStringLiteral("write"),
                            QStringLiteral("B300"), QStringLiteral("5")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("The byte at B44 (002CH) may have been overwritten.")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("a wrong echo may have changed B44")))
        << r.err.toStdString();
    EXPECT_EQ(sim.Stop(), 0);
    QFile f(dump);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray memory = f.readAll();
    ASSERT_EQ(memory.size(), 65536);
    EXPECT_EQ(uint8_t(memory[300]), 5);
    // Before, the repeat's attention bytes completed the interrupted sequence at 01FFH.
    EXPECT_EQ(uint8_t(memory[0x1FF]), 0);
    EXPECT_EQ(uint8_t(memory[44]), 0);
}

// Every read of the board command is checked: a wrong echo is no firmware revision 0 and no
// "No fault".
TEST_F(CliLinkTest, BoardCommandFailsOnAWrongEchoOfAnyRead) {
    // Byte 1 is the greeting, 2-3 the switch to read mode; then two bytes per read: the
    // firmware revision, the fault code, ten identity bytes.
    for (int read = 0; read < 12; ++read) {
        SCOPED_TRACE("read " + std::to_string(read));
        BoardSim sim({QStringLiteral("--wrong-echo-at"), QString::number(4 + 2 * read)});
        const CliResult r =
            RunCli(dir.path(), {QStringLiteral("--device"), sim.Device(), QStringLiteral("board")});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("could not be read"))) << r.err.toStdString();
    }
    BoardSim sim(QStringList{});
    const CliResult r =
        RunCli(dir.path(), {QStringLiteral("--device"), sim.Device(), QStringLiteral("board")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Firmware revision: 23\n"))) << r.out.toStdString();
}

TEST_F(CliLinkTest, RefusedTextsGiveTheLinksMessageWithoutOpeningThePort) {
    const struct {
        QStringList args;
        QString message;
    } cases[] = {
        {{QStringLiteral("write"), QStringLiteral("W690"), QStringLiteral("-5")},
         QStringLiteral("ENTRY ALERT\nError:\nOnly Numerical Data Allowed.\n")},
        {{QStringLiteral("write"), QStringLiteral("B690"), QStringLiteral("300")},
         QStringLiteral("Entry out of Range (0-255).")},
        {{QStringLiteral("write"), QStringLiteral("B100.1"), QStringLiteral("2")},
         QStringLiteral("Enter 0 or 1 Only.")},
        {{QStringLiteral("read"), QStringLiteral("W690"), QStringLiteral("W65535")},
         QStringLiteral("Address Out of Range")},
        {{QStringLiteral("read"), QStringLiteral("0100000000000002B4H")},
         QStringLiteral("Address Out of Range (0-65,535): 0100000000000002B4H")},
    };
    for (const auto& c : cases) {
        const CliResult r = RunCli(dir.path(), QStringList{QStringLiteral("--device"),
                                                           QStringLiteral("/dev/quarvelta-none")} +
                                                   c.args);
        EXPECT_EQ(r.status, 2) << c.args.join(u' ').toStdString(); // a usage error
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("Comm Port Error"))) << r.err.toStdString();
    }
}

} // namespace
} // namespace quarvelta::test
