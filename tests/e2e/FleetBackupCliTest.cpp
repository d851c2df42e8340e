// quarvelta-cli backup, history and restore against several quarvelta-boardsim on
// pseudo-terminals, the repository read back with git itself; and a backup killed (SIGKILL) at
// random moments, after which git finds the repository sound and the last commit whole.
#include "E2eSupport.h"
#include "data/ChangeJournal.h"
#include "data/SetupFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <csignal>
#include <memory>
#include <random>

namespace quarvelta::test {
namespace {

// A status of -1 means git did not end by itself in time, a value apart from the exit codes git
// reports.
struct Git {
    int status = -1;
    QString out;
};

// The -C option makes git work in the repository, whatever folder the test runs in. On a time-out
// of 30 s the result keeps its defaults, status -1 and no output, so a check for 0 fails. Git's
// stderr is not kept.
Git RunGit(const QString& repo, const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("git"), QStringList{QStringLiteral("-C"), repo} + args);
    Git g;
    if (!p.waitForFinished(30000))
        return g;
    // An exit code means something only after a normal exit, so a crash is turned into -1.
    g.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    g.out = QString::fromUtf8(p.readAllStandardOutput());
    return g;
}

// Each test gets its own fixture, and so its own temporary folder with the repository, the fleet
// file and the tool's data in it. The folder is removed with the fixture, after the boards, which
// are locals of the test body.
class FleetBackupCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Only the path is set here. The folder does not exist until the first backup creates the
        // repository in it.
        mRepo = dir.filePath(QStringLiteral("backup"));
        mEnv = QProcessEnvironment::systemEnvironment();
        // Keeps the user's own change journal out of the run. The journal test below writes to
        // this same folder.
        mEnv.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        mEnv.insert(QStringLiteral("HOME"), dir.path()); // no git identity of the user's
        // Git sets GIT_DIR for its hooks, for example. Left in place, it would take precedence
        // over the repository git finds from its folder.
        mEnv.remove(QStringLiteral("GIT_DIR"));
    }

    // Starts a new board with B1014 at 100 and B692 at 180. The extra options come last, so a
    // second poke of the same address wins: Sim with 1014=120 reads back 120. Assigning the result
    // to a pointer in use starts the new board before the old one stops, so the device path can
    // change and the fleet file must be written again.
    std::unique_ptr<BoardSim> Sim(const QStringList& extra = {}) {
        auto sim = std::make_unique<BoardSim>(
            QStringList{QStringLiteral("--poke"), QStringLiteral("1014=100"),
                        QStringLiteral("--poke"), QStringLiteral("692=180")} +
            extra);
        EXPECT_FALSE(sim->Device().isEmpty());
        return sim;
    }

    // A fleet file of name = device pairs.
    QString Fleet(const QList<QPair<QString, QString>>& controllers) {
        QString text = QStringLiteral("author = \"Maintenance <maint@example.com>\"\n");
        // The two-argument arg() fills both places in one pass, so a percent sign in a name or
        // device is not expanded again.
        for (const auto& [name, device] : controllers)
            text += QStringLiteral("[controllers.%1]\nport = \"%2\"\n").arg(name, device);
        const QString path = dir.filePath(QStringLiteral("fleet.toml"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The text is flushed when f closes on return, before a caller can start the command with
        // this path.
        f.write(text.toUtf8());
        return path;
    }

    // The exit codes the tests rely on: 0 when nothing changed, 3 when a commit was made, 4 when a
    // controller did not answer, even if others were committed, and 1 when the fleet file is
    // refused.
    CliResult Backup(const QString& fleet, const QStringList& extra = {}) {
        return RunCli(dir.path(),
                      QStringList{QStringLiteral("backup"), QStringLiteral("--fleet"), fleet,
                                  QStringLiteral("--repo"), mRepo} +
                          extra,
                      mEnv);
    }

    // Counts the commits reachable from HEAD. If git fails, the output is empty and the count is
    // 0.
    int Commits() {
        return int(RunGit(mRepo, {QStringLiteral("rev-list"), QStringLiteral("--count"),
                                  QStringLiteral("HEAD")})
                       .out.trimmed()
                       .toInt());
    }

    QTemporaryDir dir;
    QString mRepo;
    QProcessEnvironment mEnv;
};

TEST_F(FleetBackupCliTest, ProgramBacksUpWhatProgramUploadWritesWhereTheFleetFileGivesTheType) {
    const std::unique_ptr<BoardSim> a = Sim(), b = Sim();
    const QString fleet = dir.filePath(QStringLiteral("fleet.toml"));
    QFile f(fleet);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Written by hand because Fleet() gives no board-type. Only press-1 gets one, so press-2 shows
    // what happens without it.
    f.write(QStringLiteral("[controllers.press-1]\nport = \"%1\"\nboard-type = \"D\"\n"
                           "[controllers.press-2]\nport = \"%2\"\n")
                .arg(a->Device(), b->Device())
                .toUtf8());
    // Closing flushes the text, which the command reads next.
    f.close();
    const CliResult first = Backup(fleet, {QStringLiteral("--program")});
    // The 3 comes from the new commit. The program skipped for press-2 is only reported on stdout,
    // as the repeat at the end returns 0 with the same fleet file.
    EXPECT_EQ(first.status, 3) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(
        QStringLiteral("program not backed up: the fleet file gives it no board-type")))
        << first.out.toStdString();

    QFile kdx(dir.filePath(QStringLiteral("P.kdx")));
    ASSERT_TRUE(kdx.open(QIODevice::WriteOnly));
    // The same type as the fleet file gives press-1, so both commands read the same program area.
    kdx.write("D\r\n");
    kdx.close();
    const CliResult up = RunCli(
        dir.path(),
        {QStringLiteral("--device"), a->Device(), QStringLiteral("program-upload"), kdx.fileName()},
        mEnv);
    ASSERT_EQ(up.status, 0) << up.err.toStdString();
    for (const char* ext : {"rev", "hex"}) {
        QFile by(dir.filePath(QStringLiteral("P.") + QLatin1String(ext)));
        ASSERT_TRUE(by.open(QIODevice::ReadOnly));
        // Git prints the stored file as it is, so line ends are compared too.
        const Git show =
            RunGit(mRepo, {QStringLiteral("show"),
                           QStringLiteral("HEAD:press-1/program.") + QLatin1String(ext)});
        EXPECT_EQ(show.status, 0) << ext;
        EXPECT_EQ(show.out.toUtf8(), by.readAll()) << ext;
    }
    // cat-file -e exits with 0 only if the object exists.
    EXPECT_NE(RunGit(mRepo, {QStringLiteral("cat-file"), QStringLiteral("-e"),
                             QStringLiteral("HEAD:press-2/program.hex")})
                  .status,
              0);
    // An unchanged program must read back the same, or this run would commit again and return 3.
    const CliResult again = Backup(fleet, {QStringLiteral("--program")});
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
}

TEST_F(FleetBackupCliTest, BacksUpTellsToolFromMachineListsHistoryAndRestores) {
    std::unique_ptr<BoardSim> p1 = Sim(), p2 = Sim(), p3 = Sim({QStringLiteral("--silent")});
    const QString all = Fleet({{QStringLiteral("press-1"), p1->Device()},
                               {QStringLiteral("press-2"), p2->Device()},
                               {QStringLiteral("press-3"), p3->Device()}});
    CliResult r = Backup(all);
    EXPECT_EQ(r.status, 4) << r.err.toStdString(); // press-3 did not answer
    EXPECT_TRUE(r.err.contains(QStringLiteral("press-3 did not answer"))) << r.err.toStdString();
    // The controllers that answered share one commit.
    EXPECT_EQ(Commits(), 1);
    EXPECT_TRUE(RunGit(mRepo, {QStringLiteral("show"), QStringLiteral("HEAD:press-2/setup.txt")})
                    .out.contains(QStringLiteral("B1014  setup  Colour gain = 100\n")));
    EXPECT_NE(RunGit(mRepo, {QStringLiteral("cat-file"), QStringLiteral("-e"),
                             QStringLiteral("HEAD:press-3")})
                  .status,
              0);

    // Nothing changed: nothing committed, exit 0.
    const QString two = Fleet(
        {{QStringLiteral("press-1"), p1->Device()}, {QStringLiteral("press-2"), p2->Device()}});
    // press-3 is left out, since its silence would give 4 again.
    r = Backup(two);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(Commits(), 1);

    // press-2 changed at the machine (the board starts again with another value); press-1
    // written through this tool, which the change journal records.
    p2 = Sim({QStringLiteral("--poke"), QStringLiteral("1014=120")});
    ASSERT_EQ(RunCli(dir.path(),
                     {QStringLiteral("--device"), p1->Device(), QStringLiteral("write"),
                      QStringLiteral("B692"), QStringLiteral("150")},
                     mEnv)
                  .status,
              0);
    // The test appends the journal entry itself, with the port, address and value of the write
    // above.
    ChangeEntry e;
    e.when = QDateTime::currentDateTimeUtc();
    e.port = p1->Device();
    e.address = QStringLiteral("B692");
    e.newValue = QStringLiteral("150");
    ASSERT_TRUE(
        ChangeJournal(dir.filePath(QStringLiteral("data/quarvelta/change-journal.txt"))).Append(e));
    r = Backup(Fleet(
        {{QStringLiteral("press-1"), p1->Device()}, {QStringLiteral("press-2"), p2->Device()}}));
    EXPECT_EQ(r.status, 3) << r.err.toStdString();
    EXPECT_EQ(Commits(), 2);
    // The format %B gives the whole message, subject and body.
    const QString message =
        RunGit(mRepo, {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B")})
            .out;
    EXPECT_TRUE(message.contains(QStringLiteral("press-2: 1 value differs: Colour gain 100 -> "
                                                "120 (changed at the machine)")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("press-1: 1 value differs: Maximum ON duration "
                                                "180 -> 150 (written by this tool)")))
        << message.toStdString();
    // The leading plus is the diff's mark for an added line: one changed value shows as one
    // changed line of setup.txt.
    EXPECT_TRUE(RunGit(mRepo, {QStringLiteral("show"), QStringLiteral("HEAD")})
                    .out.contains(QStringLiteral("+B1014  setup  Colour gain = 120")));

    r = RunCli(
        dir.path(),
        {QStringLiteral("history"), QStringLiteral("press-2"), QStringLiteral("--repo"), mRepo},
        mEnv);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // One line for each of the two commits; the run that changed nothing adds none.
    EXPECT_EQ(r.out.count(u'\n'), 2) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Colour gain 100 -> 120")));

    // Back to the first version.
    r = RunCli(dir.path(),
               {QStringLiteral("--yes"), QStringLiteral("--device"), p2->Device(),
                QStringLiteral("restore"), QStringLiteral("press-2"), QStringLiteral("--repo"),
                mRepo, QStringLiteral("--at"), QStringLiteral("HEAD~1")},
               mEnv);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("B1014 Colour gain: controller 120, backup 100")))
        << r.out.toStdString();
    // Read from the board again, so the check does not rest on what restore reports.
    r = RunCli(
        dir.path(),
        {QStringLiteral("--device"), p2->Device(), QStringLiteral("read"), QStringLiteral("B1014")},
        mEnv);
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("100")) << r.err.toStdString();
    EXPECT_EQ(RunGit(mRepo, {QStringLiteral("fsck"), QStringLiteral("--strict")}).status, 0);
}

TEST_F(FleetBackupCliTest, RestoreWithoutYesDownloadsNothing) {
    std::unique_ptr<BoardSim> p1 = Sim();
    ASSERT_EQ(Backup(Fleet({{QStringLiteral("press-1"), p1->Device()}})).status, 3);
    // The backup holds 100 and the board now 120, so a download would show as 100 in the last
    // check.
    p1 = Sim({QStringLiteral("--poke"), QStringLiteral("1014=120")});
    const CliResult r = RunCli(dir.path(),
                               {QStringLiteral("--device"), p1->Device(), QStringLiteral("restore"),
                                QStringLiteral("press-1"), QStringLiteral("--repo"), mRepo,
                                QStringLiteral("--at"), QStringLiteral("HEAD")},
                               mEnv);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("nothing was downloaded"))) << r.err.toStdString();
    EXPECT_EQ(RunCli(dir.path(),
                     {QStringLiteral("--device"), p1->Device(), QStringLiteral("read"),
                      QStringLiteral("B1014")},
                     mEnv)
                  .out.trimmed(),
              QStringLiteral("120"));
}

TEST_F(FleetBackupCliTest, ANameThatWouldLeaveTheRepositoryIsRefused) {
    // The names are quoted because a bare TOML key can hold neither a dot nor a slash. Joined to
    // the repository's path, the first would end up beside it as x, the second in a subfolder a.
    for (const char* name : {"\"../x\"", "\"a/b\""}) {
        const QString path = dir.filePath(QStringLiteral("bad.toml"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("[controllers.") + name + "]\nport = 3\n");
        f.close();
        const CliResult r = Backup(path);
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_TRUE(r.err.contains(QStringLiteral("bad.toml:1: controllers.")))
            << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("x"))));
        EXPECT_FALSE(QFileInfo::exists(mRepo + QStringLiteral("/a")));
    }
}

// Killed at random moments of a backup that changes two controllers: git fsck finds the
// repository sound, and HEAD is the last commit before or the new one, whole.
TEST_F(FleetBackupCliTest, AKilledBackupLeavesTheRepositorySoundAndTheLastCommitWhole) {
    std::unique_ptr<BoardSim> p1 = Sim(), p2 = Sim();
    // A whole first backup gives every round a HEAD to check, even if the first kill comes before
    // any new commit.
    ASSERT_EQ(Backup(Fleet({{QStringLiteral("press-1"), p1->Device()},
                            {QStringLiteral("press-2"), p2->Device()}}))
                  .status,
              3);
    const QString before = RunGit(mRepo, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).out;
    // The fixed seed repeats the same delays with the same standard library, though what the
    // backup is doing at that moment still depends on the machine.
    std::mt19937 random(20240702);
    int killed = 0;
    for (int i = 0; i < 12; ++i) {
        // The values run from 101 to 112, so they differ from the first backup's 100 and 180 and
        // from every earlier round: there is always something to commit for both controllers.
        p1 = Sim({QStringLiteral("--poke"), QStringLiteral("1014=%1").arg(101 + i)});
        p2 = Sim({QStringLiteral("--poke"), QStringLiteral("692=%1").arg(101 + i)});
        const QString fleet = Fleet(
            {{QStringLiteral("press-1"), p1->Device()}, {QStringLiteral("press-2"), p2->Device()}});
        QProcess p;
        p.setProcessEnvironment(mEnv);
        // A question would meet the end of input instead of waiting for an answer.
        p.setStandardInputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        // Started directly, because the test needs the process id to kill it midway.
        p.start(BinPath("quarvelta-cli"),
                {QStringLiteral("--program-dir"), dir.path(), QStringLiteral("backup"),
                 QStringLiteral("--fleet"), fleet, QStringLiteral("--repo"), mRepo});
        ASSERT_TRUE(p.waitForStarted(10000));
        const int ms = std::uniform_int_distribution<int>(0, 1500)(random);
        // False means the backup still runs after the delay. SIGKILL cannot be caught, so the
        // command gets no chance to tidy up. A backup that ended sooner is checked in the same way
        // but not counted.
        if (!p.waitForFinished(ms)) {
            ::kill(pid_t(p.processId()), SIGKILL);
            // Git must not look at the repository until the process is gone.
            p.waitForFinished(10000);
            ++killed;
        }
        // A killed command cannot release its port locks itself.
        RemoveStaleLock(p1->Device());
        RemoveStaleLock(p2->Device());
        const std::string when = "killed after " + std::to_string(ms) + " ms";
        // Objects left without a reference by a broken-off commit are no error to fsck.
        EXPECT_EQ(RunGit(mRepo, {QStringLiteral("fsck"), QStringLiteral("--strict")}).status, 0)
            << when;
        for (const char* name : {"press-1", "press-2"}) {
            const Git show =
                RunGit(mRepo, {QStringLiteral("show"),
                               QStringLiteral("HEAD:%1/setup.txt").arg(QLatin1String(name))});
            EXPECT_EQ(show.status, 0) << when;
            // setup.txt has one line per data item, so a file cut short would have fewer.
            EXPECT_EQ(show.out.count(u'\n'), kDataItemCount) << when;
        }
    }
    // At least one backup must have been cut off, or the rounds proved nothing about kills.
    EXPECT_GT(killed, 0);
    // At least one round must also have got as far as a new commit.
    EXPECT_NE(RunGit(mRepo, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).out, before);
}

} // namespace
} // namespace quarvelta::test
