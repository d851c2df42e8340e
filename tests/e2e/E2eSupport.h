#pragma once
// Runs the built executables (quarvelta-boardsim, quarvelta-cli) as child processes.
#include "support/CliRunner.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QFile>
#include <QList>

#include <cstdint>
#include <utility>

#include <csignal>
#include <sys/types.h>

namespace quarvelta::test {

// A program killed while it held a serial device leaves the device's lock file behind (and,
// killed while it was removing a stale one, the lock of that removal, which no later program
// then dares to remove). Tests that kill the tools on purpose clean up after them, so that
// the next run on the same pseudo-terminal number is not refused.
inline void RemoveStaleLock(const QString& device) {
    QString name = device;
    if (name.startsWith(QStringLiteral("/dev/")))
        name = name.mid(5);
    name.replace(u'/', u'_');
    const QString lock = QStringLiteral("/var/lock/LCK..") + name;
    QFile f(lock);
    if (f.open(QIODevice::ReadOnly)) {
        const qint64 pid = f.readLine().trimmed().toLongLong();
        f.close();
        if (pid > 0 && ::kill(pid_t(pid), 0) == 0)
            return; // still held by a live program
    }
    QFile::remove(lock);
    QFile::remove(lock + QStringLiteral(".rmlock"));
}

// What a simulator run with --log received, from its "> XX" lines: as the hex texts, and as bytes.
inline QStringList ReceivedHex(const QString& log) {
    QStringList r;
    for (const QString& line : log.split(u'\n'))
        if (line.startsWith(QStringLiteral("> ")))
            r << line.mid(2).trimmed();
    return r;
}
inline QByteArray ReceivedBytes(const QString& log) {
    QByteArray r;
    for (const QString& hex : ReceivedHex(log))
        r.append(char(hex.toInt(nullptr, 16)));
    return r;
}

// One byte the board answered in read mode: its address and the data byte sent back.
struct BoardRead {
    int address = 0;
    uint8_t data = 0;
};
// The byte reads a simulator run with --log answered, in order, from its "> XX" and "< XX"
// lines, followed as the board follows them: attention (FF) and the mode byte (01: read), then
// address high byte (echoed) and low byte (answered with the data). Traffic in any other mode
// is passed over until the next attention.
inline QList<BoardRead> BoardReads(const QString& log) {
    QList<std::pair<bool, uint8_t>> bytes; // received?, the byte
    for (const QString& line : log.split(u'\n'))
        if (line.startsWith(QStringLiteral("> ")) || line.startsWith(QStringLiteral("< ")))
            bytes.append({line[0] == u'>', uint8_t(line.mid(2).trimmed().toInt(nullptr, 16))});
    enum class Mode { Idle, AwaitMode, ReadHigh, ReadLow, Other } mode = Mode::Idle;
    QList<BoardRead> reads;
    int high = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (!bytes[i].first)
            continue;
        const uint8_t b = bytes[i].second;
        const bool answered = i + 1 < bytes.size() && !bytes[i + 1].first;
        const bool attention = b == 0xFF && mode != Mode::ReadLow;
        if (attention && answered) {
            mode = Mode::AwaitMode;
        } else if (mode == Mode::AwaitMode) {
            mode =
                b == 0x01 && answered && bytes[i + 1].second == 0x55 ? Mode::ReadHigh : Mode::Other;
        } else if (mode == Mode::ReadHigh && answered && bytes[i + 1].second == b) {
            high = b;
            mode = Mode::ReadLow;
        } else if (mode == Mode::ReadLow) {
            if (answered)
                reads.append({high * 256 + b, bytes[i + 1].second});
            mode = Mode::ReadHigh;
        }
    }
    return reads;
}

inline QString BinPath(const char* name) {
    return QStringLiteral(QUARVELTA_BIN_DIR "/") + QLatin1String(name);
}

// quarvelta-boardsim on a pseudo-terminal; stopped (SIGTERM) when the object goes.
class BoardSim {
public:
    // logFile: where its stderr (the --log traffic) goes, rather than a pipe that must be read
    // as it fills (for a run too long to read the pipe all along).
    explicit BoardSim(const QStringList& args, const QString& logFile = {}) {
        if (!logFile.isEmpty())
            mProcess.setStandardErrorFile(logFile);
        mProcess.start(BinPath("quarvelta-boardsim"), args);
        mProcess.closeWriteChannel();
        while (!mProcess.canReadLine() && mProcess.waitForReadyRead(10000)) {
        }
        mDevice = QString::fromLocal8Bit(mProcess.readLine()).trimmed();
    }
    ~BoardSim() { Stop(); }
    BoardSim(const BoardSim&) = delete;
    BoardSim& operator=(const BoardSim&) = delete;

    QString Device() const { return mDevice; }

    // SIGTERM, as a user stopping it would; the exit status, or -1 if it did not end cleanly.
    int Stop() {
        if (mProcess.state() == QProcess::NotRunning)
            return mProcess.exitStatus() == QProcess::NormalExit ? mProcess.exitCode() : -1;
        mProcess.terminate();
        if (!mProcess.waitForFinished(10000)) {
            mProcess.kill();
            mProcess.waitForFinished(10000);
            return -1;
        }
        return mProcess.exitStatus() == QProcess::NormalExit ? mProcess.exitCode() : -1;
    }
    QString Log() { return QString::fromLocal8Bit(mProcess.readAllStandardError()); }
    // What it has logged so far while it runs (waits up to waitMs for the first new bytes).
    QString LogSoFar(int waitMs = 50) {
        mProcess.waitForReadyRead(waitMs);
        while (mProcess.waitForReadyRead(0)) {
        }
        return Log();
    }

private:
    QProcess mProcess;
    QString mDevice;
};

} // namespace quarvelta::test
