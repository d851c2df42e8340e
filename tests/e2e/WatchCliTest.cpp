// quarvelta-cli watch against quarvelta-boardsim on a pseudo-terminal: values that move with
// the simulated process, a read that fails, the board going away, and Ctrl+C.
#include "E2eSupport.h"

#include "support/Poll.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

#include <csignal>

namespace quarvelta::test {
namespace {

// One CSV sample parsed back: its time and cells (empty: failed).
struct Sample {
    QDateTime time;
    QStringList cells;
};

// The CSV watch printed: the header's columns, then the samples; a line that does not parse
// fails the test.
QList<Sample> ParseCsv(const QString& out, const QStringList& columns) {
    QStringList lines = out.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeLast(), QString()) << "every line ends in CRLF";
    EXPECT_FALSE(lines.isEmpty());
    if (lines.isEmpty())
        return {};
    EXPECT_EQ(lines.takeFirst(), QStringLiteral("time,") + columns.join(u','));
    QList<Sample> samples;
    for (const QString& line : lines) {
        QStringList cells = line.split(u',');
        EXPECT_EQ(cells.size(), columns.size() + 1) << line.toStdString();
        const QDateTime t = QDateTime::fromString(cells.takeFirst(), Qt::ISODateWithMs);
        EXPECT_TRUE(t.isValid()) << line.toStdString();
        samples << Sample{t, cells};
    }
    return samples;
}

class WatchCli : public ::testing::Test {
protected:
    CliResult Watch(const QString& device, const QStringList& args) {
        return RunCli(dir.path(),
                      QStringList{QStringLiteral("--device"), device, QStringLiteral("watch")} +
                          args);
    }
    QTemporaryDir dir;
};

// The demo's process moves the analog input and the seconds counter: every sample is read
// afresh, each a time of its own, one interval apart.
TEST_F(WatchCli, SamplesFollowTheBoardOverTime) {
    BoardSim sim({QStringLiteral("--demo")});
    ASSERT_FALSE(sim.Device().isEmpty());
    const CliResult r = Watch(sim.Device(), {QStringLiteral("W162"), QStringLiteral("W170"),
                                             QStringLiteral("--interval"), QStringLiteral("0.4"),
                                             QStringLiteral("--count"), QStringLiteral("5"),
                                             QStringLiteral("--format"), QStringLiteral("csv")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QList<Sample> samples = ParseCsv(r.out, {QStringLiteral("W162"), QStringLiteral("W170")});
    ASSERT_EQ(samples.size(), 5);
    QSet<QString> analog;
    for (qsizetype k = 0; k < samples.size(); ++k) {
        analog << samples[k].cells[0];
        EXPECT_FALSE(samples[k].cells[1].isEmpty());
        if (k > 0) {
            EXPECT_GE(samples[k - 1].time.msecsTo(samples[k].time), 390);
            EXPECT_GE(samples[k].cells[1].toInt(), samples[k - 1].cells[1].toInt());
        }
    }
    EXPECT_GT(analog.size(), 1) << "the analog input moves with time";
    EXPECT_EQ(r.err, QString());
}

// The three shapes of one sample of fixed values.
TEST_F(WatchCli, TextCsvAndJsonHoldTheSameValues) {
    BoardSim sim({QStringLiteral("--poke-word"), QStringLiteral("690=1234"),
                  QStringLiteral("--poke"), QStringLiteral("100=5")});
    const QStringList watched = {QStringLiteral("W690"), QStringLiteral("B100.2"),
                                 QStringLiteral("--count"), QStringLiteral("1")};
    const CliResult text = Watch(sim.Device(), watched);
    ASSERT_EQ(text.status, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.endsWith(QStringLiteral("  W690=1234  B100.2=1\n")))
        << text.out.toStdString();
    const CliResult json = Watch(
        sim.Device(), watched + QStringList{QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(json.status, 0);
    const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(o[QStringLiteral("version")].toInt(), 1);
    EXPECT_TRUE(
        QDateTime::fromString(o[QStringLiteral("time")].toString(), Qt::ISODateWithMs).isValid());
    EXPECT_EQ(o[QStringLiteral("values")].toObject(),
              (QJsonObject{{QStringLiteral("W690"), 1234}, {QStringLiteral("B100.2"), 1}}));
}

// A wrong echo fails one read: that cell is empty (never 0 or the value before), stderr says
// so, and the watch goes on to read the value again.
TEST_F(WatchCli, AFailedReadIsAnEmptyCellAndANote) {
    BoardSim sim({QStringLiteral("--poke-word"), QStringLiteral("690=1234"),
                  QStringLiteral("--wrong-echo-at"), QStringLiteral("8")});
    const CliResult r =
        Watch(sim.Device(), {QStringLiteral("W690"), QStringLiteral("--interval"),
                             QStringLiteral("0"), QStringLiteral("--count"), QStringLiteral("4"),
                             QStringLiteral("--format"), QStringLiteral("csv")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QList<Sample> samples = ParseCsv(r.out, {QStringLiteral("W690")});
    ASSERT_EQ(samples.size(), 4);
    QStringList cells;
    for (const Sample& s : samples)
        cells << s.cells;
    EXPECT_EQ(cells, (QStringList{QStringLiteral("1234"), QString(), QStringLiteral("1234"),
                                  QStringLiteral("1234")}));
    EXPECT_TRUE(r.err.contains(QStringLiteral("a read failed"))) << r.err.toStdString();
}

// The board goes away mid-watch: the last sample is printed with its reads failed, and the
// exit status is 1.
TEST_F(WatchCli, TheLinkFailingEndsTheWatchWithStatusOne) {
    BoardSim sim({QStringLiteral("--poke-word"), QStringLiteral("690=1234"),
                  QStringLiteral("--exit-after"), QStringLiteral("30")});
    const CliResult r = Watch(sim.Device(), {QStringLiteral("W690"), QStringLiteral("B692"),
                                             QStringLiteral("--interval"), QStringLiteral("0.05"),
                                             QStringLiteral("--format"), QStringLiteral("csv")});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    const QList<Sample> samples = ParseCsv(r.out, {QStringLiteral("W690"), QStringLiteral("B692")});
    ASSERT_GE(samples.size(), 2);
    EXPECT_EQ(samples.first().cells, (QStringList{QStringLiteral("1234"), QStringLiteral("0")}));
    EXPECT_EQ(samples.last().cells.last(), QString());
    EXPECT_TRUE(r.err.contains(QStringLiteral("the link failed"))) << r.err.toStdString();
}

// The values the board answered, sample by sample: the byte reads of the watched bytes (at
// their addresses, each byte once a sample), put together as the board holds them (low byte
// first). A read of a byte that belongs to no complete sample fails the test.
QList<QStringList> AnsweredSamples(const QList<BoardRead>& reads,
                                   const QList<std::pair<int, int>>& watched) {
    QList<int> bytes;
    for (const auto& [address, width] : watched)
        for (int b = 0; b < width; ++b)
            bytes << address + b;
    QList<BoardRead> ours;
    for (const BoardRead& r : reads)
        if (bytes.contains(r.address))
            ours << r;
    EXPECT_EQ(ours.size() % bytes.size(), 0) << "a sample was read in part";
    QList<QStringList> samples;
    for (qsizetype k = 0; k + bytes.size() <= ours.size(); k += bytes.size()) {
        QMap<int, uint8_t> data;
        for (qsizetype j = k; j < k + bytes.size(); ++j)
            data.insert(ours[j].address, ours[j].data);
        EXPECT_EQ(data.size(), bytes.size()) << "each byte once in sample " << k / bytes.size();
        QStringList values;
        for (const auto& [address, width] : watched) {
            uint64_t v = 0;
            for (int b = width - 1; b >= 0; --b)
                v = v * 256 + data.value(address + b);
            values << QString::number(v);
        }
        samples << values;
    }
    return samples;
}

// Ctrl+C: the sample in flight is completed and printed, and the watch ends with status 0.
// The board's own log of what it answered must hold exactly the samples printed, value for
// value: a stop that dropped the sample in flight would leave reads unprinted.
TEST_F(WatchCli, CtrlCEndsAfterTheSampleInFlight) {
    BoardSim sim({QStringLiteral("--demo"), QStringLiteral("--wire-speed"), QStringLiteral("9600"),
                  QStringLiteral("--log")});
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    const QStringList addresses = {QStringLiteral("W162"), QStringLiteral("W164"),
                                   QStringLiteral("W170"), QStringLiteral("D940")};
    p.start(BinPath("quarvelta-cli"),
            QStringList{QStringLiteral("--program-dir"), dir.path(), QStringLiteral("--device"),
                        sim.Device(), QStringLiteral("watch"), QStringLiteral("--interval"),
                        QStringLiteral("0"), QStringLiteral("--format"), QStringLiteral("csv")} +
                addresses);
    ASSERT_TRUE(p.waitForStarted());
    QString out, log;
    ASSERT_TRUE(PollUntil(
        [&] {
            p.waitForReadyRead(10);
            out += QString::fromLocal8Bit(p.readAllStandardOutput());
            log += sim.LogSoFar(0); // read as it comes, so that the board never waits on it
            return out.count(QStringLiteral("\r\n")) >= 3;
        },
        30000));
    // With no interval the next sample is always on the wire: the signal comes in its midst.
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    out += QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    const QList<Sample> samples = ParseCsv(out, addresses);
    ASSERT_GE(samples.size(), 2);
    for (const Sample& s : samples)
        EXPECT_FALSE(s.cells.contains(QString())) << "no read was cut off";
    EXPECT_TRUE(
        err.contains(QStringLiteral("watch stopped after %1 sample(s)").arg(samples.size())))
        << err.toStdString();

    EXPECT_EQ(sim.Stop(), 0);
    log += sim.Log();
    QList<QStringList> printed;
    for (const Sample& s : samples)
        printed << s.cells;
    const QList<QStringList> answered =
        AnsweredSamples(BoardReads(log), {{162, 2}, {164, 2}, {170, 2}, {940, 4}});
    EXPECT_EQ(answered, printed) << "the samples printed are those the board answered";
}

// What cannot be watched is refused before the port is opened (the device does not exist, so
// opening it would fail with status 1).
TEST_F(WatchCli, RefusesBadCallsBeforeOpeningThePort) {
    const QStringList calls[] = {
        {QStringLiteral("690")},
        {QStringLiteral("W112"), QStringLiteral("X31")},
        {QStringLiteral("W1298")},
        {QStringLiteral("B1299")},
        {QStringLiteral("W112"), QStringLiteral("w112")},
        {QStringLiteral("W112"), QStringLiteral("--interval"), QStringLiteral("-1")},
        {QStringLiteral("W112"), QStringLiteral("--interval"), QStringLiteral("1,5")},
        {QStringLiteral("W112"), QStringLiteral("--interval")},
        {QStringLiteral("W112"), QStringLiteral("--count"), QStringLiteral("0")},
        {QStringLiteral("W112"), QStringLiteral("--count"), QStringLiteral("2.5")},
        {QStringLiteral("W112"), QStringLiteral("--format"), QStringLiteral("xml")},
        {QStringLiteral("W112"), QStringLiteral("--every"), QStringLiteral("2")},
        {},
    };
    for (const QStringList& call : calls) {
        const CliResult r = Watch(QStringLiteral("/nonexistent/tty"), call);
        EXPECT_EQ(r.status, 2) << call.join(u' ').toStdString() << '\n' << r.err.toStdString();
        EXPECT_EQ(r.out, QString());
    }
    const CliResult passcode = Watch(QStringLiteral("/nonexistent/tty"), {QStringLiteral("W1298")});
    EXPECT_TRUE(passcode.err.contains(QStringLiteral("passcode"))) << passcode.err.toStdString();
}

} // namespace
} // namespace quarvelta::test
