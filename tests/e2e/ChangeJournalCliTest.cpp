// quarvelta-cli's writes in the change journal of the user's data folder (XDG_DATA_HOME of the
// test's own): `write` and a data download append their entries, a failed write none, and a
// journal that cannot be written is told on stderr while the value is written all the same.
#include "E2eSupport.h"

#include "data/ChangeJournal.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace quarvelta::test {
namespace {

// Each test starts a simulated board, runs the CLI against it as a separate process and then reads
// the journal file back through ChangeJournal. The constructor points the child's environment at a
// fresh data folder and a fixed user name, so the user's own journal stays untouched and the
// entries can be compared exactly. Cli() passes that environment on; a run started without it
// would write elsewhere and leave Entries() looking at the wrong place.
class ChangeJournalCliTest : public ::testing::Test {
protected:
    ChangeJournalCliTest() {
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        env.insert(QStringLiteral("USER"), QStringLiteral("maint"));
    }
    QString JournalPath() const {
        return data.path() + QStringLiteral("/quarvelta/change-journal.txt");
    }
    std::vector<ChangeEntry> Entries() const { return ChangeJournal(JournalPath()).Read(); }
    CliResult Cli(const QStringList& args) const { return RunCli(dir.path(), args, env); }

    QTemporaryDir dir;
    QTemporaryDir data;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
};

TEST_F(ChangeJournalCliTest, WriteAppendsOneEntry) {
    BoardSim sim({});
    const QStringList dev = {QStringLiteral("--device"), sim.Device()};
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // Two separate runs, so the second has to add to the file the first one left; entries[0] is
    // then the older write, B692.
    CliResult r = Cli(
        dev + QStringList{QStringLiteral("write"), QStringLiteral("B692"), QStringLiteral("150")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    r = Cli(dev +
            QStringList{QStringLiteral("write"), QStringLiteral("W690"), QStringLiteral("480")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const std::vector<ChangeEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    const ChangeEntry& e = entries[0];
    EXPECT_EQ(e.address, QStringLiteral("B692"));
    EXPECT_EQ(e.meaning, QStringLiteral("Maximum ON duration"));
    EXPECT_EQ(e.newValue, QStringLiteral("150"));
    EXPECT_EQ(e.port, sim.Device());
    EXPECT_EQ(e.user, QStringLiteral("maint"));
    EXPECT_FALSE(e.host.isEmpty());
    // The second taken off above leaves room for a time stored without its fraction: 12:00:05.7
    // kept as 12:00:05 still passes.
    EXPECT_GE(e.when, before);
    EXPECT_EQ(entries[1].meaning, QStringLiteral("Maximum cycle duration"));
    EXPECT_EQ(sim.Stop(), 0);
}

TEST_F(ChangeJournalCliTest, FailedWriteAppendsNothing) {
    BoardSim sim({QStringLiteral("--silent")});
    const CliResult r = Cli({QStringLiteral("--device"), sim.Device(), QStringLiteral("write"),
                             QStringLiteral("B692"), QStringLiteral("150")});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(Entries().empty());
}

TEST_F(ChangeJournalCliTest, UnwritableJournalIsToldAndTheValueWritten) {
    // Unlike a read-only mode, this stops root as well.
    ASSERT_TRUE(QDir().mkpath(JournalPath())); // a folder in the file's place
    BoardSim sim({});
    const QStringList dev = {QStringLiteral("--device"), sim.Device()};
    CliResult r = Cli(
        dev + QStringList{QStringLiteral("write"), QStringLiteral("B692"), QStringLiteral("150")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // Exactly one notice for one write, and the exit status stays 0.
    EXPECT_EQ(r.err.count(QStringLiteral("the change journal")), 1) << r.err.toStdString();
    // A new process asks the same board, so 150 comes from the board's memory.
    r = Cli(dev + QStringList{QStringLiteral("read"), QStringLiteral("B692")});
    EXPECT_EQ(r.out, QStringLiteral("150\n"));
    EXPECT_EQ(sim.Stop(), 0);
}

} // namespace
} // namespace quarvelta::test
