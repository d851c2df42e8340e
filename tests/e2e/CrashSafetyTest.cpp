// quarvelta-cli killed (SIGKILL) while it uploads into files, against quarvelta-boardsim on a
// pseudo-terminal: every file it writes is afterwards the old one or the complete new one,
// never a part of either, and nothing is left beside it but, at worst, the temporary file of
// an atomic save cut short between its two last steps (which the next save removes). A program
// file set is replaced as one unit: after the next load it is the whole old set or the whole
// new one, and nothing else is beside it.
//
// Two ways to stop it: at random moments of the whole run (a fixed seed), and exactly before
// each file-system step of the commit, with strace's syscall fault injection, since the commit
// takes microseconds and random kills would almost never land in it.
#include "E2eSupport.h"
#include "data/DataSet.h"
#include "data/SetupFile.h"
#include "link/RSComm.h"
#include "support/ScriptedPrompts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <csignal>
#include <map>
#include <optional>
#include <random>

namespace quarvelta::test {
namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// What a file is after a run.
enum class State { Old, New, Absent, Other };

const char* Name(State s) {
    switch (s) {
    case State::Old:
        return "old";
    case State::New:
        return "new";
    case State::Absent:
        return "absent";
    default:
        return "neither old nor new (partial or foreign)";
    }
}

class CrashSafetyTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }

    // The old files, and nothing else of the command's, in place.
    void Restore(const std::map<QString, QByteArray>& old) {
        for (const QString& e : QDir(dir.path()).entryList(QDir::Files))
            if (e != u"P.kdx")
                QFile::remove(Path(e));
        for (const auto& [name, bytes] : old)
            WriteAll(Path(name), bytes);
    }

    std::map<QString, State> States(const std::map<QString, QByteArray>& old) const {
        std::map<QString, State> r;
        for (const auto& [name, bytes] : old) {
            const QString path = Path(name);
            const QByteArray now = ReadAll(path);
            r[name] = !QFile::exists(path)   ? State::Absent
                      : now == bytes         ? State::Old
                      : now == mNew.at(name) ? State::New
                                             : State::Other;
        }
        return r;
    }

    // Entries beside the files that are none of them: a cut-short atomic save may leave its
    // temporary file ("NAME.XXXXXX...") and a replacement of a program set its commit record,
    // which are counted; anything else fails.
    void ExpectNoStrayFiles(const std::map<QString, QByteArray>& old, const char* when) {
        for (const QString& e : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) {
            if (e == u"P.kdx" || old.count(e) != 0)
                continue;
            if (e == u"P.commit") {
                ++mRecords;
                continue;
            }
            const bool saveTemp = std::any_of(old.begin(), old.end(), [&](const auto& f) {
                return QRegularExpression(QRegularExpression::escape(f.first) +
                                          QStringLiteral("\\.[A-Za-z0-9]{6}"))
                    .match(e)
                    .hasMatch();
            });
            EXPECT_TRUE(saveTemp) << when << ": stray file " << e.toStdString();
            if (saveTemp)
                ++mSaveTemps;
        }
    }

    // One run to the end from the old files: the new contents, and how long it took.
    qint64 CleanRun(const QStringList& command, const std::map<QString, QByteArray>& old,
                    const QStringList& simArgs) {
        Restore(old);
        BoardSim sim(simArgs);
        QElapsedTimer t;
        t.start();
        const CliResult r = RunCli(dir.path(), Device(sim) + command);
        const qint64 ms = t.elapsed();
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        for (const auto& [name, bytes] : old) {
            mNew[name] = ReadAll(Path(name));
            EXPECT_NE(mNew[name], bytes) << name.toStdString() << " did not change";
        }
        return ms;
    }

    // Nothing beside the files but the files (after a save or load that cleaned up).
    void ExpectOnlyTheFiles(const std::map<QString, QByteArray>& old, const std::string& when) {
        for (const QString& e : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            EXPECT_TRUE(e == u"P.kdx" || old.count(e) != 0)
                << when << ": " << e.toStdString() << " is still there";
    }

    // The next start loads the set (as File > Download Program does before it asks; whether
    // the download takes it then depends on the board type alone): it finds the whole old set
    // or the whole new one, and nothing else beside it.
    void ExpectAWholeSetAtTheNextLoad(const std::map<QString, QByteArray>& old,
                                      const std::string& when) {
        {
            SteadyClock clock;
            ScriptedPrompts prompts;
            RSComm link(prompts, clock, dir.path());
            link.DownloadFile(Path(QStringLiteral("P.kdx")));
        }
        const std::map<QString, State> states = States(old);
        const State first = states.begin()->second;
        for (const auto& [name, state] : states)
            EXPECT_TRUE(state == first && (state == State::Old || state == State::New))
                << when << ", after the next load: " << name.toStdString() << " is " << Name(state)
                << ", " << states.begin()->first.toStdString() << " is " << Name(first);
        ExpectOnlyTheFiles(old, when + ", after the next load");
    }

    static QStringList Device(const BoardSim& sim) {
        return {QStringLiteral("--device"), sim.Device()};
    }

    // Runs the command and kills it after ms; false when it had finished by then.
    bool RunAndKill(const BoardSim& sim, const QStringList& command, int ms) {
        QProcess p;
        p.start(BinPath("quarvelta-cli"),
                QStringList{QStringLiteral("--program-dir"), dir.path()} + Device(sim) + command);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForStarted(10000));
        if (p.waitForFinished(ms))
            return false;
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(10000);
        RemoveStaleLock(sim.Device());
        return true;
    }

    // Kills the command at random moments of its run, from the old files each time; every
    // file must be old or new afterwards (the revision file may also be missing), and a program
    // set whole at the next load.
    void RandomKills(const QStringList& command, const std::map<QString, QByteArray>& old,
                     const QStringList& simArgs, bool programSet = false) {
        const qint64 runMs = CleanRun(command, old, simArgs);
        std::mt19937 random(20240613);
        std::uniform_int_distribution<int> moment(0, int(runMs + runMs / 10));
        int killed = 0;
        for (int i = 0; i < 15; ++i) {
            Restore(old);
            BoardSim sim(simArgs);
            const int ms = moment(random);
            killed += RunAndKill(sim, command, ms) ? 1 : 0;
            const std::string when = "killed after " + std::to_string(ms) + " ms";
            for (const auto& [name, state] : States(old))
                EXPECT_TRUE(state == State::Old || state == State::New ||
                            (state == State::Absent && name.endsWith(u".rev")))
                    << when << ": " << name.toStdString() << " is " << Name(state);
            ExpectNoStrayFiles(old, when.c_str());
            if (programSet)
                ExpectAWholeSetAtTheNextLoad(old, when);
        }
        EXPECT_GT(killed, 0); // the moments were not all after the end
    }

    QTemporaryDir dir;
    std::map<QString, QByteArray> mNew;
    int mSaveTemps = 0;
    int mRecords = 0;
};

const QByteArray kOldRev = "OLD1<0:\r\n";
const QByteArray kOldLcf = "old configuration\r\n";
const QByteArray kOldHex = ":0100000001FE\r\n:00000001FF\r\n";

// The set-up file the upload starts from (an existing file keeps the items the upload does not
// read): the program's default data set, whose set-up values differ from the board's.
QByteArray OldSetupFile() {
    return SerializeSetupFile(DefaultDataSet(VersionKey()));
}

TEST_F(CrashSafetyTest, KilledDuringUploadAllTheSetupFileIsOldOrNew) {
    RandomKills({QStringLiteral("upload"), QStringLiteral("all"), Path("x.sdt")},
                {{QStringLiteral("x.sdt"), OldSetupFile()}}, {});
}

TEST_F(CrashSafetyTest, KilledDuringProgramUploadEachFileIsOldOrNew) {
    WriteAll(Path("P.kdx"), "8,KALDEX PROGRAM\r\n"); // a configuration board: .lcf too
    RandomKills({QStringLiteral("program-upload"), Path("P.kdx")},
                {{QStringLiteral("P.hex"), kOldHex},
                 {QStringLiteral("P.lcf"), kOldLcf},
                 {QStringLiteral("P.rev"), kOldRev}},
                {QStringLiteral("--board-type"), QStringLiteral("8")}, true);
}

// A program killed while it opened the port leaves an empty lock file (it was killed before it
// wrote its process number into it): the next start removes it and gets the port.
TEST_F(CrashSafetyTest, AnEmptyLockFileLeftByAKilledStartDoesNotRefuseTheNextStart) {
    BoardSim sim({QStringLiteral("--board-type"), QStringLiteral("8")});
    QString name = sim.Device().mid(5);
    const QString lock = QStringLiteral("/var/lock/LCK..") + name.replace(u'/', u'_');
    QFile f(lock);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        GTEST_SKIP() << "the lock folder /var/lock cannot be written here";
    f.close();
    const CliResult r = RunCli(dir.path(), Device(sim) + QStringList{QStringLiteral("board")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("lock file"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(lock)); // gone with the run that held it
    RemoveStaleLock(sim.Device());
}

// --- Kills at each step of the commit ---

// One traced system call that changes a name in the folder: its name and its ordinal among
// the calls of that name (strace counts each call's invocations apart).
struct Step {
    QString call;
    int nth = 0;
    QString line;
};

const char* const kCommitCalls = "linkat,rename,renameat,renameat2,unlink,unlinkat";

class CommitStepTest : public CrashSafetyTest {
protected:
    void SetUp() override {
        mStrace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (mStrace.isEmpty())
            GTEST_SKIP() << "strace is not installed (scripts/setup installs it)";
        QProcess probe;
        probe.start(mStrace, {QStringLiteral("-qq"), QStringLiteral("-o"),
                              QStringLiteral("/dev/null"), QStringLiteral("true")});
        if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
            GTEST_SKIP() << "strace cannot trace here (no ptrace permission)";
    }

    // The command under strace; kill (optional) injects SIGKILL at the entry of that call, so
    // that it never happens. The calls traced, in order.
    std::vector<Step> Traced(const BoardSim& sim, const QStringList& command,
                             const std::optional<Step>& kill) {
        const QString log = Path(QStringLiteral("strace.log.txt"));
        QStringList args = {
            QStringLiteral("-f"), QStringLiteral("-qq"),
            QStringLiteral("-o"), log,
            QStringLiteral("-e"), QStringLiteral("trace=") + QLatin1String(kCommitCalls)};
        if (kill)
            args << QStringLiteral("-e")
                 << QStringLiteral("inject=%1:signal=KILL:when=%2").arg(kill->call).arg(kill->nth);
        args << BinPath("quarvelta-cli") << QStringLiteral("--program-dir") << dir.path()
             << Device(sim) << command;
        QProcess p;
        // The leak checker of a sanitizer build cannot run under ptrace; the rest of it can.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                           QStringLiteral(":detect_leaks=0"));
        p.setProcessEnvironment(env);
        p.start(mStrace, args);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        if (kill)
            RemoveStaleLock(sim.Device());
        std::vector<Step> steps;
        std::map<QString, int> counts;
        static const QRegularExpression call(QStringLiteral("^\\d+ +(\\w+)\\("));
        for (const QByteArray& l : ReadAll(log).split('\n')) {
            const QString line = QString::fromLocal8Bit(l);
            const QRegularExpressionMatch m = call.match(line);
            if (!m.hasMatch())
                continue;
            const int nth = ++counts[m.captured(1)];
            if (line.contains(dir.path())) // not the lock file's
                steps.push_back({m.captured(1), nth, line});
        }
        QFile::remove(log);
        return steps;
    }

    // For each step of a clean run's commit: the states of the files after a kill there.
    std::vector<std::pair<Step, std::map<QString, State>>>
    KillAtEachStep(const QStringList& command, const std::map<QString, QByteArray>& old,
                   const QStringList& simArgs) {
        CleanRun(command, old, simArgs);
        Restore(old);
        std::vector<Step> plan;
        {
            BoardSim sim(simArgs);
            plan = Traced(sim, command, std::nullopt);
        }
        EXPECT_GE(plan.size(), old.size());
        std::vector<std::pair<Step, std::map<QString, State>>> r;
        for (const Step& step : plan) {
            Restore(old);
            BoardSim sim(simArgs);
            Traced(sim, command, step);
            r.push_back({step, States(old)});
            const std::string when = ("killed before " + step.line).toStdString();
            ExpectNoStrayFiles(old, when.c_str());
            NextStart(sim, command, old, when);
        }
        return r;
    }

    // After the kill: a program set is whole at the next load; a plain save cut short leaves
    // nothing once the file is saved again.
    void NextStart(const BoardSim& sim, const QStringList& command,
                   const std::map<QString, QByteArray>& old, const std::string& when) {
        if (old.count(QStringLiteral("P.rev")) != 0)
            return ExpectAWholeSetAtTheNextLoad(old, when);
        const CliResult again = RunCli(dir.path(), Device(sim) + command);
        EXPECT_EQ(again.status, 0) << when << ", run again: " << again.err.toStdString();
        ExpectOnlyTheFiles(old, when + ", run again");
    }

    QString mStrace;
};

std::string Describe(const Step& step, const std::map<QString, State>& states) {
    // Built in a QString: GCC 12 at -O3 reports a false -Wrestrict for "literal" + std::string.
    QString s = QStringLiteral("killed before ") + step.line + u':';
    for (const auto& [name, state] : states)
        s += u' ' + name + u' ' + QLatin1String(Name(state)) + u';';
    return s.toStdString();
}

TEST_F(CommitStepTest, TheSetupFileIsOldOrNewAtEveryStep) {
    const std::map<QString, QByteArray> old = {{QStringLiteral("x.sdt"), OldSetupFile()}};
    for (const auto& [step, states] : KillAtEachStep(
             {QStringLiteral("upload"), QStringLiteral("setup"), Path("x.sdt")}, old, {})) {
        const State s = states.at(QStringLiteral("x.sdt"));
        EXPECT_TRUE(s == State::Old || s == State::New) << Describe(step, states);
    }
    // The save's last step renames its temporary file over the old one: a kill just before
    // it leaves that file beside the old one, and only then.
    EXPECT_LE(mSaveTemps, 1);
}

// A configuration board whose program area is empty: the upload writes all three files (the
// HEX file holds the end record only) after a handful of reads, so each traced run is short.
const QStringList kShortProgramBoard = {QStringLiteral("--board-type"), QStringLiteral("9")};

std::map<QString, QByteArray> OldProgramSet() {
    return {{QStringLiteral("P.hex"), kOldHex},
            {QStringLiteral("P.lcf"), kOldLcf},
            {QStringLiteral("P.rev"), kOldRev}};
}

// Each file is old or new right after the kill (the revision file may be missing meanwhile),
// and the next load finds the whole old or the whole new set (KillAtEachStep checks that).
TEST_F(CommitStepTest, EachProgramFileIsOldOrNewAtEveryStep) {
    WriteAll(Path("P.kdx"), "9,KALDEX PROGRAM\r\n");
    for (const auto& [step, states] :
         KillAtEachStep({QStringLiteral("program-upload"), Path("P.kdx")}, OldProgramSet(),
                        kShortProgramBoard))
        for (const auto& [name, state] : states)
            EXPECT_TRUE(state == State::Old || state == State::New ||
                        (state == State::Absent && name.endsWith(u".rev")))
                << Describe(step, states);
    EXPECT_GT(mRecords, 0); // some kills came while the commit record was there
}

// The download takes the revision file for the identity of the HEX file beside it: a set
// whose HEX or configuration file is new while its revision file is old would load one
// program and record another's identity. A missing revision file is safe (the set is
// refused until it is there).
TEST_F(CommitStepTest, ANewProgramIsNeverPairedWithTheOldRevisionFile) {
    WriteAll(Path("P.kdx"), "9,KALDEX PROGRAM\r\n");
    for (const auto& [step, states] :
         KillAtEachStep({QStringLiteral("program-upload"), Path("P.kdx")}, OldProgramSet(),
                        kShortProgramBoard)) {
        const State rev = states.at(QStringLiteral("P.rev"));
        const State hex = states.at(QStringLiteral("P.hex"));
        const State lcf = states.at(QStringLiteral("P.lcf"));
        EXPECT_TRUE(rev == State::Absent || (hex == rev && lcf == rev)) << Describe(step, states);
    }
}

} // namespace
} // namespace quarvelta::test
