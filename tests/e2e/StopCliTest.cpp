// Ctrl+C, SIGTERM and SIGHUP while quarvelta-cli works with the board on a pseudo-terminal:
// the first ends the command after the exchange in progress, with the board out of
// program-load mode, files left as they were and what was done said; the second ends it at
// once.
#include "E2eSupport.h"

#include "DataSetImage.h"
#include "boardsim/BoardModel.h"
#include "data/SetupFile.h"
#include "link/Address.h"
#include "link/BoardConstants.h"
#include "link/IntelHex.h"
#include "support/Poll.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <csignal>
#include <set>

namespace quarvelta::test {
namespace {

constexpr int kRecords = 256; // 16 bytes each from 2000H

// quarvelta-cli started as RunCli starts it, but left running, so that it can be signalled.
class RunningCli {
public:
    RunningCli(const QString& programDir, const QStringList& args) {
        mProcess.setStandardInputFile(QProcess::nullDevice());
        mProcess.start(BinPath("quarvelta-cli"),
                       QStringList{QStringLiteral("--program-dir"), programDir} + args);
        mProcess.waitForStarted();
    }
    ~RunningCli() {
        if (mProcess.state() != QProcess::NotRunning) {
            mProcess.kill();
            mProcess.waitForFinished();
        }
    }
    RunningCli(const RunningCli&) = delete;
    RunningCli& operator=(const RunningCli&) = delete;

    void Signal(int signal) { ::kill(pid_t(mProcess.processId()), signal); }
    // Waits until its stderr shows text; false if it never did.
    bool ErrShows(const QString& text) {
        return PollUntil(
            [&] {
                mProcess.waitForReadyRead(10);
                mErr += QString::fromLocal8Bit(mProcess.readAllStandardError());
                return mErr.contains(text);
            },
            60000);
    }
    // The result once it has ended; status -1 when a signal ended it (killedBy says which).
    CliResult Wait(int* killedBy = nullptr) {
        CliResult r;
        if (!mProcess.waitForFinished(60000))
            return r;
        const bool normal = mProcess.exitStatus() == QProcess::NormalExit;
        r.status = normal ? mProcess.exitCode() : -1;
        if (killedBy != nullptr)
            *killedBy = normal ? 0 : mProcess.exitCode();
        r.out = QString::fromLocal8Bit(mProcess.readAllStandardOutput());
        r.err = mErr + QString::fromLocal8Bit(mProcess.readAllStandardError());
        return r;
    }

private:
    QProcess mProcess;
    QString mErr;
};

// The simulator's log, gathered while it runs.
class SimLog {
public:
    explicit SimLog(BoardSim& sim) : mSim(sim) {}
    // Waits until the board has received at least n bytes; false if that never happened.
    bool Received(qsizetype n) {
        return PollUntil(
            [&] {
                mText += mSim.LogSoFar(10);
                return ReceivedHex(mText).size() >= n;
            },
            60000);
    }
    // Everything, once the simulator has stopped.
    QString All() { return mText += mSim.Log(); }

private:
    BoardSim& mSim;
    QString mText;
};

QByteArray Memory(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray FreshMemory(int boardType) {
    BoardModel board(boardType);
    return QByteArray(reinterpret_cast<const char*>(board.Memory().data()),
                      qsizetype(board.Memory().size()));
}

class StopCli : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.path() + u'/' + name; }
    void Write(const QString& name, const QByteArray& content) {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QByteArray Read(const QString& name) const { return Memory(Path(name)); }
    // A program set for board type 4: kRecords records of 16 bytes from 2000H.
    QByteArray WriteProgram(const QString& stem) {
        QByteArray image(kRecords * 16, '\0');
        QRandomGenerator g(130);
        for (char& c : image)
            c = char(g.bounded(256));
        QByteArray hex;
        for (int i = 0; i < kRecords; ++i)
            hex += HexRecordLine(uint16_t(0x2000 + 16 * i), image.mid(16 * i, 16)) + "\r\n";
        Write(stem + QStringLiteral(".kdx"), "4,program\r\n");
        Write(stem + QStringLiteral(".rev"), "PUMP7<0:\r\n");
        Write(stem + QStringLiteral(".hex"), hex + HexEndRecord() + "\r\n");
        return image;
    }

    QTemporaryDir dir;
};

// Ctrl+C in the middle of a program download: the record in flight is finished, the board is
// taken out of program-load mode as the progress window's Esc does, the port is closed, and
// the command says how far it came.
TEST_F(StopCli, ProgramDownloadStopsWithTheBoardOutOfProgramLoadMode) {
    const QByteArray image = WriteProgram(QStringLiteral("P"));
    const QString dump = Path(QStringLiteral("memory.bin"));
    BoardSim sim({QStringLiteral("--board-type"), QStringLiteral("4"),
                  QStringLiteral("--wire-speed"), QStringLiteral("9600"), QStringLiteral("--log"),
                  QStringLiteral("--dump"), dump});
    ASSERT_FALSE(sim.Device().isEmpty());
    SimLog log(sim);
    RunningCli cli(dir.path(), {QStringLiteral("--device"), sim.Device(), QStringLiteral("--yes"),
                                QStringLiteral("program-download"), Path(QStringLiteral("P.kdx"))});
    // Well into the records (each is 19 bytes on the wire), far from their end.
    ASSERT_TRUE(log.Received(800));
    const QString lock =
        QStringLiteral("/var/lock/LCK..") + sim.Device().mid(5).replace(u'/', u'_');
    EXPECT_TRUE(QFile::exists(lock));
    cli.Signal(SIGINT);
    const CliResult r = cli.Wait();
    EXPECT_EQ(r.status, 130) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("quarvelta-cli: stopping after the exchange in "
                                              "progress (a second signal stops at once)")))
        << r.err.toStdString();
    static const QRegularExpression stopped(
        QStringLiteral("quarvelta-cli: stopped at record (\\d+) of %1; the board holds no "
                       "complete program\n")
            .arg(kRecords));
    const QRegularExpressionMatch m = stopped.match(r.err);
    ASSERT_TRUE(m.hasMatch()) << r.err.toStdString();
    const int done = m.captured(1).toInt();
    EXPECT_GT(done, 0);
    EXPECT_LT(done, kRecords);
    EXPECT_FALSE(r.out.contains(QStringLiteral("downloaded"))) << r.out.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("Program Download Complete!")));
    // The port was closed: its lock went with it.
    EXPECT_FALSE(QFile::exists(lock));

    EXPECT_EQ(sim.Stop(), 0);
    // What the board heard, played to a board of the same type: it ends out of program-load
    // mode, its load key cleared.
    BoardModel replay('4');
    for (char b : ReceivedBytes(log.All()))
        replay.Receive(uint8_t(b));
    EXPECT_NE(replay.CurrentMode(), BoardModel::Mode::ProgramLoad);
    EXPECT_NE(replay.Peek(board::kLoadEnableAddress), board::kLoadEnableValue);
    // Exactly the records it counts are in the board, the one in flight among them.
    const QByteArray memory = Memory(dump);
    ASSERT_EQ(memory.size(), 65536);
    EXPECT_NE(uint8_t(memory[board::kLoadEnableAddress]), board::kLoadEnableValue);
    EXPECT_EQ(memory.mid(0x2000, done * 16), image.left(done * 16));
    EXPECT_EQ(memory.mid(0x2000 + done * 16, 16), FreshMemory('4').mid(0x2000 + done * 16, 16));
}

// A second signal does not wait for the clean stop. The board answers every fourth byte late,
// so that the first signal finds the command waiting in the middle of a step.
TEST_F(StopCli, ASecondSignalEndsTheCommandAtOnce) {
    WriteProgram(QStringLiteral("P"));
    BoardSim sim({QStringLiteral("--board-type"), QStringLiteral("4"),
                  QStringLiteral("--reply-delay-ms"), QStringLiteral("600"),
                  QStringLiteral("--slow-every"), QStringLiteral("4"), QStringLiteral("--log")});
    ASSERT_FALSE(sim.Device().isEmpty());
    SimLog log(sim);
    RunningCli cli(dir.path(), {QStringLiteral("--device"), sim.Device(), QStringLiteral("--yes"),
                                QStringLiteral("program-download"), Path(QStringLiteral("P.kdx"))});
    ASSERT_TRUE(log.Received(6));
    cli.Signal(SIGINT);
    // Two signals sent at once would arrive as one: the second goes once the first is seen.
    ASSERT_TRUE(cli.ErrShows(QStringLiteral("stopping after the exchange in progress")));
    cli.Signal(SIGTERM);
    int killedBy = 0;
    const CliResult r = cli.Wait(&killedBy);
    EXPECT_EQ(r.status, -1) << r.err.toStdString();
    EXPECT_EQ(killedBy, SIGTERM);
    EXPECT_TRUE(r.err.contains(QStringLiteral("stopping after the exchange in progress")))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("stopped "))) << r.err.toStdString();
    RemoveStaleLock(sim.Device());
}

// Every other long command stops at its next item or record, says how far it came, and
// leaves its files as they were. SIGTERM and SIGHUP count as Ctrl+C does.
TEST_F(StopCli, DataTransfersUploadsAndReadsStopBetweenTwoExchanges) {
    WriteProgram(QStringLiteral("P"));
    Write(QStringLiteral("Old.kdx"), "4,program\r\n");
    Write(QStringLiteral("Old.rev"), "OLD 7<0:\r\n");
    Write(QStringLiteral("Old.hex"), ":00000001FF\r\n");
    const DataSet plant = PlantData();
    ASSERT_TRUE(WriteSetupFile(Path(QStringLiteral("Plant.sdt")), plant));
    ASSERT_TRUE(WriteSetupFile(Path(QStringLiteral("Kept.sdt")), DefaultDataSet(VersionKey())));
    QStringList reads = {QStringLiteral("read")};
    for (int i = 0; i < 400; ++i)
        reads << QStringLiteral("B%1").arg(1000 + i);
    const struct {
        const char* name;
        int signal;
        QStringList args;
        const char* stopped; // the line saying how far it came
        qsizetype after;     // bytes the board receives before the signal
    } cases[] = {
        {"download all",
         SIGINT,
         {QStringLiteral("download"), QStringLiteral("all"), Path(QStringLiteral("Plant.sdt"))},
         "stopped at item (\\d+) \\(\\S+\\); \\d+ item\\(s\\) before it were downloaded\n",
         300},
        {"upload all",
         SIGTERM,
         {QStringLiteral("upload"), QStringLiteral("all"), Path(QStringLiteral("Kept.sdt"))},
         "stopped at item (\\d+) \\(\\S+\\); \\d+ item\\(s\\) before it were read\n.*"
         "Kept.sdt was left as it was\n",
         300},
        {"diff",
         SIGHUP,
         {QStringLiteral("diff"), Path(QStringLiteral("Kept.sdt"))},
         "stopped at item (\\d+) \\(\\S+\\) while the controller's values were read; nothing "
         "was compared\n",
         300},
        {"program-upload",
         SIGINT,
         {QStringLiteral("program-upload"), Path(QStringLiteral("Old.kdx"))},
         "stopped at record (\\d+) of \\d+; no file was written\n",
         800},
        {"read", SIGINT, reads, "stopped after (\\d+) of 400 reads\n", 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray kept = Read(QStringLiteral("Kept.sdt"));
        const QString dump = Path(QStringLiteral("memory.bin"));
        BoardSim sim({QStringLiteral("--board-type"), QStringLiteral("4"),
                      QStringLiteral("--wire-speed"), QStringLiteral("9600"),
                      QStringLiteral("--log"), QStringLiteral("--dump"), dump});
        ASSERT_FALSE(sim.Device().isEmpty());
        SimLog log(sim);
        RunningCli cli(dir.path(), QStringList{QStringLiteral("--device"), sim.Device(),
                                               QStringLiteral("--yes")} +
                                       c.args);
        ASSERT_TRUE(log.Received(c.after));
        cli.Signal(c.signal);
        const CliResult r = cli.Wait();
        EXPECT_EQ(r.status, 130) << r.err.toStdString();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("quarvelta-cli: ") + QLatin1String(c.stopped),
                               QRegularExpression::DotMatchesEverythingOption)
                .match(r.err);
        ASSERT_TRUE(m.hasMatch()) << r.err.toStdString();
        EXPECT_GT(m.captured(1).toInt(), 0);
        EXPECT_EQ(Read(QStringLiteral("Kept.sdt")), kept);
        EXPECT_EQ(Read(QStringLiteral("Old.rev")), QByteArray("OLD 7<0:\r\n"));
        EXPECT_EQ(Read(QStringLiteral("Old.hex")), QByteArray(":00000001FF\r\n"));
        EXPECT_EQ(sim.Stop(), 0);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 9) << "a file was left behind";
        if (QLatin1String(c.name) != QLatin1String("download all"))
            continue;
        // The items before the one it stopped at are in the board, none from it on: checked
        // where an item has its bytes to itself.
        const int at = m.captured(1).toInt();
        const QByteArray memory = Memory(dump);
        ASSERT_EQ(memory.size(), 65536);
        const QByteArray fresh = FreshMemory('4');
        const QByteArray written = MemoryImage(plant);
        std::multiset<int64_t> owners;
        for (int i = 0; i <= kDataCount; ++i) {
            const ParsedAddress a = ParseAddress(plant.Address[size_t(i)]).address;
            for (int k = 0; k < a.Width(); ++k)
                owners.insert(a.number + k);
        }
        int checked = 0;
        for (int i = 0; i <= kDataCount; ++i) {
            const ParsedAddress a = ParseAddress(plant.Address[size_t(i)]).address;
            bool own = !a.isBit;
            for (int k = 0; k < a.Width(); ++k)
                own = own && owners.count(a.number + k) == 1;
            if (!own)
                continue;
            const QByteArray expected = (i < at ? written : fresh).mid(a.number, a.Width());
            EXPECT_EQ(memory.mid(a.number, a.Width()), expected) << "item " << i;
            ++checked;
        }
        EXPECT_GT(checked, 100);
    }
}

} // namespace
} // namespace quarvelta::test
