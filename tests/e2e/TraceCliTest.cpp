// quarvelta-cli --trace FILE against the board simulator: each run's operations appended to the
// file, the passcode masked there, and a file that cannot be one refused before any traffic.
#include "E2eSupport.h"
#include "link/ProgramFileHelpers.h"

#include <QRegularExpression>

namespace quarvelta::test {
namespace {

// Runs a write and then a read of W1298 with one trace file and compares that file, cut into
// columns, with the full list of operations expected from both. The order matters: the second run
// must add to what the first left. Masking is checked in three places: the read command's own
// output, the value column and the bytes sent and received.
TEST(TraceCli, EachRunAppendsItsOperationsWithThePasscodeMasked) {
    BoardSim sim({QStringLiteral("--log")});
    ASSERT_FALSE(sim.Device().isEmpty());
    QTemporaryDir dir;
    const QString trace = dir.path() + QStringLiteral("/support.txt");
    const QStringList options = {QStringLiteral("--device"), sim.Device(),
                                 QStringLiteral("--trace"), trace};
    const CliResult write =
        RunCli(dir.path(), options + QStringList{QStringLiteral("write"), QStringLiteral("W1298"),
                                                 QStringLiteral("4660")});
    ASSERT_EQ(write.status, 0) << write.err.toStdString();
    // W1298 is masked and B692 is not, so one run shows that the masking is tied to the address.
    const CliResult read =
        RunCli(dir.path(), options + QStringList{QStringLiteral("read"), QStringLiteral("W1298"),
                                                 QStringLiteral("B692")});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    EXPECT_EQ(read.out, QStringLiteral("****\n0\n")) << "the command hides it as well";

    const QStringList lines = QString::fromUtf8(ReadFile(trace)).split(u'\n', Qt::SkipEmptyParts);
    // The columns: time, operation, address (or port), value, as wide as they are padded.
    QStringList ops;
    // Columns are cut by position because an operation or address may hold spaces, as in "port 1
    // at 9600". A header line becomes a bare "#", since its text is not compared.
    for (const QString& line : lines)
        ops << (line.startsWith(u'#')
                    ? QStringLiteral("#")
                    : QStringList{line.mid(13, 14).trimmed(), line.mid(28, 22).trimmed(),
                                  line.mid(51, 10).trimmed()}
                          .join(u'|'));
    // Two "#" entries prove the append: had the second run replaced the file, the list would start
    // at the second one.
    EXPECT_EQ(
        ops, (QStringList{QStringLiteral("#"), QStringLiteral("greeting|port 1 at 9600|-"),
                          QStringLiteral("mode switch|write|-"), QStringLiteral("write|W1298|****"),
                          QStringLiteral("greeting|closing port 1 at 9600|-"), QStringLiteral("#"),
                          QStringLiteral("greeting|port 1 at 9600|-"),
                          QStringLiteral("mode switch|read|-"), QStringLiteral("read|W1298|****"),
                          QStringLiteral("read|B692|0"),
                          QStringLiteral("greeting|closing port 1 at 9600|-")}))
        << lines.join(u'\n').toStdString();
    // Masking the value column is not enough: 4660 is 0x1234, and its two bytes on the wire would
    // give it away. Both directions must therefore be stars throughout.
    const QRegularExpression starsOnly(
        QStringLiteral(" out (\\*\\* )+\\*\\*  in (\\*\\* )+\\*\\*  ok"));
    for (const QString& line : lines)
        if (line.contains(QStringLiteral("1298"))) {
            EXPECT_TRUE(line.contains(starsOnly)) << line.toStdString();
        }
}

TEST(TraceCli, ATraceThatCannotBeWrittenStopsTheRunBeforeAnyTraffic) {
    BoardSim sim({QStringLiteral("--log")});
    ASSERT_FALSE(sim.Device().isEmpty());
    QTemporaryDir dir;
    // The trace path is the folder itself, which cannot be opened as a file. The device is a
    // working one, so the trace alone stops the run.
    const CliResult r =
        RunCli(dir.path(), {QStringLiteral("--device"), sim.Device(), QStringLiteral("--trace"),
                            dir.path(), QStringLiteral("read"), QStringLiteral("B692")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.startsWith(
        QStringLiteral("quarvelta-cli: --trace: %1 is a directory").arg(dir.path())))
        << r.err.toStdString();
    EXPECT_EQ(r.out, QString());
    // The log is read while the simulator still runs; an entry with "> " would mean that traffic
    // had reached the board.
    EXPECT_FALSE(sim.LogSoFar().contains(QStringLiteral("> ")));
}

} // namespace
} // namespace quarvelta::test
