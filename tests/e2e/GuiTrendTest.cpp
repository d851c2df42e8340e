// View > Trend in the real GUI on a virtual display, worked by keyboard against the demo's
// process on a simulated board: a value picked by name and one typed as an address, sampled
// online, saved as CSV and read back against what the board answered.
#include "GuiTest.h"
#include "link/ProgramFileHelpers.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace quarvelta::test {
namespace {

// The words the board answered for the address: two byte reads in a row, low byte first.
QSet<int> WordsAnswered(const QList<BoardRead>& reads, int address) {
    QSet<int> words;
    for (qsizetype i = 0; i + 1 < reads.size(); ++i)
        if (reads[i].address == address && reads[i + 1].address == address + 1)
            words << reads[i].data + 256 * reads[i + 1].data;
    return words;
}

using GuiTrend = GuiTest;

TEST_F(GuiTrend, TwoValuesSampledOnlineAreSavedAsTheBoardAnsweredThem) {
    // W690 is held at 1234; the demo moves Analog Input 0 (W162) between 548 and 3548.
    const QString log = programDir.filePath(QStringLiteral("board.log"));
    BoardSim sim({QStringLiteral("--demo"), QStringLiteral("--poke-word"),
                  QStringLiteral("690=1234"), QStringLiteral("--log")},
                 log);
    const QString trace = programDir.filePath(QStringLiteral("trace.txt"));
    const QString csv = programDir.filePath(QStringLiteral("trend.csv"));
    ASSERT_NO_FATAL_FAILURE(StartGuiOn(sim, {QStringLiteral("--trace"), trace}));

    gui.MenuItem(QStringLiteral("alt+v"), QStringLiteral("r"));
    const QString trend = gui.WaitForWindow(QStringLiteral("^Trend$"));
    ASSERT_FALSE(trend.isEmpty()) << gui.Output();
    ASSERT_TRUE(gui.WaitForPainted(trend));
    // By name: the list opens at Machine speed; IN0 and IN1 come before Analog Input 0.
    gui.KeysTo(trend, {QStringLiteral("alt+v"), QStringLiteral("Down"), QStringLiteral("Down"),
                       QStringLiteral("Down"), QStringLiteral("alt+a")});
    // By address, taken with Enter.
    gui.KeysTo(trend, {QStringLiteral("alt+d")});
    gui.TypeTo(trend, QStringLiteral("W690"));
    gui.KeysTo(trend, {QStringLiteral("Return")});

    gui.Keys({QStringLiteral("F3")}); // online, from the main window
    // Several samples: the trace shows each read of W690 (no other window reads it).
    const QRegularExpression readOf690(QStringLiteral(" read +W690 +1234 "));
    ASSERT_TRUE(
        PollUntil([&] { return QString::fromUtf8(ReadFile(trace)).count(readOf690) >= 5; }, 30000))
        << "the trend did not sample\n"
        << gui.Output();

    gui.KeysTo(trend, {QStringLiteral("alt+s")});
    ASSERT_NO_FATAL_FAILURE(gui.ChooseFile(QStringLiteral("^Save Trend$"), csv));
    ASSERT_TRUE(PollUntil([&] { return QFileInfo(csv).size() > 0; }, 10000)) << gui.Output();

    QStringList lines = QString::fromUtf8(ReadFile(csv)).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeLast(), QString()) << "every line ends in CRLF";
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.takeFirst(), QStringLiteral("time,W162,W690"));
    ASSERT_GE(lines.size(), 5) << lines.join(u'\n').toStdString();

    gui.Keys({QStringLiteral("F4")}); // offline, so that the board's log is complete
    gui.KeysTo(trend, {QStringLiteral("Escape")});
    EXPECT_TRUE(gui.WaitForWindowGone(QStringLiteral("^Trend$"), trend));
    gui.MenuItem(QStringLiteral("alt+f"), QStringLiteral("x"));
    EXPECT_EQ(gui.WaitForExit(10000), 0) << gui.Output();
    EXPECT_EQ(sim.Stop(), 0);
    const QSet<int> answered = WordsAnswered(BoardReads(QString::fromLatin1(ReadFile(log))), 162);

    QDateTime last;
    QSet<int> analog;
    for (const QString& line : lines) {
        const QStringList cells = line.split(u',');
        ASSERT_EQ(cells.size(), 3) << line.toStdString();
        const QDateTime t = QDateTime::fromString(cells[0], Qt::ISODateWithMs);
        ASSERT_TRUE(t.isValid()) << line.toStdString();
        if (last.isValid()) {
            EXPECT_LT(last, t) << "times increase";
        }
        last = t;
        EXPECT_EQ(cells[2], QStringLiteral("1234")) << line.toStdString();
        bool number = false;
        const int v = cells[1].toInt(&number);
        ASSERT_TRUE(number) << line.toStdString();
        EXPECT_TRUE(v >= 548 && v <= 3548) << line.toStdString();
        EXPECT_TRUE(answered.contains(v)) << v << " is not a value the board answered";
        analog << v;
    }
    EXPECT_GT(analog.size(), 1) << "the analog input moves with time";
}

// --trend (for benchmarks and demonstrations): the Trend window opens at start following the
// addresses, and samples them once online.
TEST_F(GuiTrend, TheTrendOptionOpensTheWindowFollowingItsAddresses) {
    BoardSim sim({QStringLiteral("--poke-word"), QStringLiteral("690=1234")});
    const QString trace = programDir.filePath(QStringLiteral("trace.txt"));
    ASSERT_NO_FATAL_FAILURE(
        StartGuiOn(sim, {QStringLiteral("--trace"), trace, QStringLiteral("--online"),
                         QStringLiteral("--trend"), QStringLiteral("W690,B692")}));
    EXPECT_FALSE(gui.WaitForWindow(QStringLiteral("^Trend$")).isEmpty()) << gui.Output();
    const QRegularExpression read(QStringLiteral(" read +(W690 +1234|B692 +0) "));
    EXPECT_TRUE(
        PollUntil([&] { return QString::fromUtf8(ReadFile(trace)).count(read) >= 4; }, 30000))
        << gui.Output();
}

} // namespace
} // namespace quarvelta::test
