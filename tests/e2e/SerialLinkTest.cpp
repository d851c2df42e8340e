// The real serial port against a pseudo-terminal whose other side the test holds.
#include "link/QtSerialLink.h"
#include "link/RSComm.h"
#include "support/ScriptedPrompts.h"

#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace quarvelta::test {
namespace {

// A pseudo-terminal pair as openpty leaves it: the slave cooked, as a port must not be used.
struct Pty {
    Pty() {
        char name[256] = {};
        EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        device = QString::fromLocal8Bit(name);
    }
    ~Pty() {
        CloseMaster();
        if (slave >= 0)
            ::close(slave);
    }
    void CloseMaster() {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    // One byte from the port, or -1 when none comes within two seconds.
    int ReadMaster() const {
        pollfd p{master, POLLIN, 0};
        uint8_t b = 0;
        if (poll(&p, 1, 2000) != 1 || ::read(master, &b, 1) != 1)
            return -1;
        return b;
    }
    bool MasterHasInput() const {
        pollfd p{master, POLLIN, 0};
        return poll(&p, 1, 50) == 1;
    }

    int master = -1, slave = -1;
    QString device;
};

class SerialLinkTest : public ::testing::Test {
protected:
    SteadyClock clock;
};

TEST_F(SerialLinkTest, PassesEveryByteValueUnchangedBothWays) {
    Pty pty;
    QtSerialLink port(clock, pty.device);
    PortError error;
    ASSERT_TRUE(port.Open(error)) << error.description.toStdString();
    // Cooked mode would turn CR into LF, eat ^C and XON/XOFF, echo, or wait for a line end.
    for (int b = 0; b < 256; ++b) {
        ASSERT_TRUE(port.Send(QByteArray(1, char(b))));
        ASSERT_EQ(pty.ReadMaster(), b);
        const uint8_t back = uint8_t(b);
        ASSERT_EQ(::write(pty.master, &back, 1), 1);
        ASSERT_TRUE(port.WaitForByte(clock.Now() + Seconds(2)));
        ASSERT_EQ(port.ReadByte(), b);
    }
    EXPECT_EQ(port.BytesWaiting(), 0);
    EXPECT_FALSE(pty.MasterHasInput()); // nothing echoed by the line discipline
}

TEST_F(SerialLinkTest, MissingDeviceIsACommPortErrorNamingDeviceAndReason) {
    // By fixed device (--device) and by port number through QUARVELTA_COM<n>.
    const QString missing = QStringLiteral("/dev/quarvelta-missing-tty");
    qputenv("QUARVELTA_COM77", missing.toLocal8Bit());
    for (const QString& fixed : {missing, QString()}) {
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        RSComm link(prompts, clock, dir.path());
        if (fixed.isEmpty())
            link.SetPortOverride(77, std::nullopt);
        QtSerialLink port(clock, fixed);
        link.OpenRSComm(port);
        EXPECT_FALSE(link.OnlineMode);
        EXPECT_TRUE(link.CommError);
        ASSERT_EQ(prompts.Messages().size(), 1u);
        EXPECT_EQ(prompts.Last().title, QStringLiteral("Comm Port Error"));
        EXPECT_TRUE(prompts.Last().text.contains(missing)) << prompts.Last().text.toStdString();
        EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("No such file or directory")));
    }
    qunsetenv("QUARVELTA_COM77");
}

TEST_F(SerialLinkTest, PortInUseIsReportedAsBusyNotAsAPermissionProblem) {
    Pty pty;
    QtSerialLink first(clock, pty.device), second(clock, pty.device);
    PortError error;
    ASSERT_TRUE(first.Open(error));
    EXPECT_FALSE(second.Open(error));
    EXPECT_TRUE(error.description.contains(pty.device));
    // Where QSerialPort could take a lock file (root may write /var/lock), the holder is
    // named; otherwise the exclusive open itself is refused as busy. Never a permission problem.
    const QString& d = error.description;
    if (d.contains(QStringLiteral("lock file"))) {
        EXPECT_TRUE(d.contains(QStringLiteral("in use")) && d.contains(QString::number(getpid())))
            << d.toStdString();
    } else {
        EXPECT_TRUE(d.contains(QStringLiteral("another program is using the port")))
            << d.toStdString();
    }
    EXPECT_FALSE(d.contains(QStringLiteral("ermission"))) << d.toStdString();
}

// A program killed while it opened the port leaves a lock file that names nobody (empty: it was
// killed before it wrote its process number) or a process that is gone: the next open removes
// it and goes on; a lock of a running program refuses the port and names that program.
TEST_F(SerialLinkTest, ALockFileThatNamesNoRunningProgramIsRemoved) {
    QProcess finished;
    finished.start(QStringLiteral("true"));
    ASSERT_TRUE(finished.waitForFinished(10000));
    const qint64 gonePid = finished.processId() > 0 ? finished.processId() : 0;
    QProcess running; // another program that holds the port
    running.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(running.waitForStarted(10000));
    const QByteArray runningPid = QByteArray::number(running.processId());
    struct LockCase {
        const char* name;
        QByteArray content;
        bool refused;
    };
    const LockCase cases[] = {
        {"empty", "", false},
        {"no number", "garbage\n", false},
        {"a process that is gone", QByteArray::number(gonePid) + "\nquarvelta-cli\n", false},
        {"a running program", runningPid + "\nsleep\n" + QSysInfo::machineHostName().toLatin1(),
         true},
    };
    for (const LockCase& c : cases) {
        Pty pty;
        const QString lock =
            QStringLiteral("/var/lock/LCK..") + pty.device.mid(5).replace(u'/', u'_');
        QFile f(lock);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            GTEST_SKIP() << "the lock folder /var/lock cannot be written here";
        f.write(c.content);
        f.close();
        QtSerialLink port(clock, pty.device);
        PortError error;
        EXPECT_EQ(port.Open(error), !c.refused)
            << c.name << ": " << error.description.toStdString();
        if (c.refused) {
            EXPECT_TRUE(error.description.contains(QStringLiteral("in use by another program")) &&
                        error.description.contains(QString::fromLatin1(runningPid)))
                << c.name << ": " << error.description.toStdString();
            EXPECT_TRUE(QFile::exists(lock)) << c.name;
        }
        port.Close();
        QFile::remove(lock);
    }
    running.kill();
    running.waitForFinished(10000);
}

TEST_F(SerialLinkTest, HungUpPeerClosesThePort) {
    Pty pty;
    QtSerialLink port(clock, pty.device);
    PortError error;
    ASSERT_TRUE(port.Open(error));
    ::close(pty.slave);
    pty.slave = -1;
    pty.CloseMaster();
    EXPECT_FALSE(port.WaitForByte(clock.Now() + Seconds(5)));
    EXPECT_FALSE(port.IsOpen());
}

} // namespace
} // namespace quarvelta::test
