#pragma once
// ser2net (the Debian package) serving serial devices on 127.0.0.1, for tests of the network
// ports: it runs in the foreground with a configuration written in a folder of its own, one
// connection per line asked for, each on a TCP port that was free, and stops with the object.
#include "support/Poll.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

namespace quarvelta::test {

class Ser2Net {
public:
    enum class Kind {
        Raw,        // tcp://: the bytes unchanged
        Rfc2217,    // rfc2217://: Telnet with the COM-port control
        PlainTelnet // Telnet without the COM-port control (it refuses the option)
    };
    struct Line {
        QString device;
        Kind kind = Kind::Raw;
        bool charDelay = false; // ser2net's default character delay (off unless asked for)
    };

    // The installed program; empty where there is none.
    static QString Binary() {
        // A user's PATH may leave out the sbin folders, where Debian puts it.
        return QStandardPaths::findExecutable(
            QStringLiteral("ser2net"),
            QString::fromLocal8Bit(qgetenv("PATH")).split(u':', Qt::SkipEmptyParts) +
                QStringList{QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/sbin"),
                            QStringLiteral("/sbin")});
    }

    explicit Ser2Net(const QList<Line>& lines) : mLines(lines) {
        for (qsizetype i = 0; i < lines.size(); ++i)
            mPorts << FreePort();
        const QString config = mDir.filePath(QStringLiteral("ser2net.yaml"));
        WriteConfig(config);
        mProcess.setProcessChannelMode(QProcess::MergedChannels);
        // In the foreground, without lock files (a server killed on purpose leaves none
        // behind), its pid file in the folder.
        mProcess.start(Binary(), {QStringLiteral("-n"), QStringLiteral("-d"), QStringLiteral("-u"),
                                  QStringLiteral("-c"), config, QStringLiteral("-P"),
                                  mDir.filePath(QStringLiteral("ser2net.pid"))});
        mStarted =
            mProcess.waitForStarted(10000) && PollUntil([this] { return AllListening(); }, 15000);
    }
    ~Ser2Net() { Stop(); }
    Ser2Net(const Ser2Net&) = delete;
    Ser2Net& operator=(const Ser2Net&) = delete;

    // Whether it listens on every port; else what it said.
    bool Started() const { return mStarted; }
    QString Output() { return QString::fromLocal8Bit(mProcess.readAll()); }

    uint16_t Port(qsizetype i) const { return mPorts[i]; }
    // The address the tool is given for line i.
    QString Address(qsizetype i) const {
        return QStringLiteral("%1://127.0.0.1:%2")
            .arg(mLines[i].kind == Kind::Raw ? QStringLiteral("tcp") : QStringLiteral("rfc2217"))
            .arg(mPorts[i]);
    }

    // Waits until the server has let go of every line of an earlier connection (it closes them
    // a moment after the client has gone, and refuses a new connection to a line it still
    // holds); whether it did within the time.
    bool WaitIdle(int timeoutMs = 10000) const {
        return PollUntil([this] { return Idle(); }, timeoutMs, 10);
    }

    // The server dies at once, as when its computer loses power.
    void Kill() {
        mProcess.kill();
        mProcess.waitForFinished(10000);
    }
    void Stop() {
        if (mProcess.state() == QProcess::NotRunning)
            return;
        mProcess.terminate();
        if (!mProcess.waitForFinished(10000))
            Kill();
    }

private:
    // A port nothing listened on a moment ago.
    static uint16_t FreePort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    }

    void WriteConfig(const QString& path) const {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return;
        QTextStream out(&f);
        for (qsizetype i = 0; i < mLines.size(); ++i) {
            const Line& l = mLines[i];
            const char* accepter = l.kind == Kind::Raw       ? "tcp"
                                   : l.kind == Kind::Rfc2217 ? "telnet(rfc2217),tcp"
                                                             : "telnet,tcp";
            out << "connection: &line" << i << "\n"
                << "    accepter: " << accepter << ",127.0.0.1," << mPorts[i] << "\n"
                << "    connector: serialdev," << l.device << ",9600n81,local\n";
            if (!l.charDelay)
                out << "    options:\n      chardelay: false\n";
        }
    }

    // No connection on any of its ports, and none of its lines' devices open.
    bool Idle() const {
        QFile f(QStringLiteral("/proc/net/tcp"));
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QStringList rows = QString::fromLatin1(f.readAll()).split(u'\n');
        for (uint16_t port : mPorts) {
            const QString local = QStringLiteral(":%1 ").arg(
                QString::number(port, 16).toUpper().rightJustified(4, u'0'));
            for (const QString& row : rows) {
                const QStringList cells = row.simplified().split(u' ');
                // Listening, or closed and only waiting out the time of the protocol.
                const bool over = cells.size() > 3 &&
                                  (cells[3] == u"0A" || cells[3] == u"06" || cells[3] == u"07");
                if (cells.size() > 3 && (cells[1] + u' ').endsWith(local) && !over)
                    return false;
            }
        }
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(mProcess.processId()));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot))
            for (const Line& l : mLines)
                if (fd.symLinkTarget() == l.device)
                    return false;
        return true;
    }

    // Every port of the configuration in the system's list of listening TCP sockets (looked
    // up without connecting, which would open the line).
    bool AllListening() const {
        QFile f(QStringLiteral("/proc/net/tcp"));
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QString table = QString::fromLatin1(f.readAll());
        for (uint16_t port : mPorts)
            if (!table.contains(
                    QStringLiteral("0100007F:%1 00000000:0000 0A")
                        .arg(QString::number(port, 16).toUpper().rightJustified(4, u'0'))))
                return false;
        return true;
    }

    QList<Line> mLines;
    QList<uint16_t> mPorts;
    QTemporaryDir mDir;
    QProcess mProcess;
    bool mStarted = false;
};

// The tests of the network ports need the server; CI installs it (scripts/setup).
#define QV_SER2NET_OR_SKIP()                                                                       \
    do {                                                                                           \
        if (::quarvelta::test::Ser2Net::Binary().isEmpty())                                        \
            GTEST_SKIP() << "ser2net is not installed: the tests of the network ports run "        \
                            "against it (scripts/setup installs it)";                              \
    } while (false)

} // namespace quarvelta::test
