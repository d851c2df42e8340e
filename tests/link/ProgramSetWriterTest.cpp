// Replacing a program file set as one unit: stopped at any step of the commit (as a killed
// program stops), failing at any step, or with its record cut short, the next load finds the
// whole old set or the whole new one, and nothing else beside it.
#include "link/ProgramSetWriter.h"
#include "link/AtomicSave.h"
#include "link/ProgramFileHelpers.h"
#include "support/LinkFixture.h"

#include <map>

#include <sys/file.h>

namespace quarvelta::test {
namespace {

const QByteArray kOldRev = "OLD1<0:\r\n";
const QByteArray kNewRev = "NEW1<0:\r\n";

class SetReplacement : public LinkFixture {
protected:
    SetReplacement() { files.base = dir.path() + QStringLiteral("/set/P"); }

    QString Record() const { return files.base + QStringLiteral(".commit"); }
    std::vector<ProgramSetFile> NewSet() const {
        return {{files.Path("hex"), "new hex"},
                {files.Path("lcf"), "new lcf"},
                {files.Path("rev"), kNewRev}};
    }
    void WriteOldSet() const {
        files.Write(':', kOldRev, QByteArray("old lcf"));
        WriteFile(files.Path("hex"), "old hex");
    }
    QStringList Entries() const {
        return QDir(dir.path() + QStringLiteral("/set"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // The set's three files: "old", "new", "absent" or "other" each.
    QString State(const char* ext) const {
        const QString path = files.Path(ext);
        if (!QFileInfo(path).isFile())
            return QFileInfo::exists(path) ? QStringLiteral("other") : QStringLiteral("absent");
        const QByteArray now = ReadFile(path);
        const QByteArray oldContent = QByteArray(ext) == "rev" ? kOldRev : "old " + QByteArray(ext);
        const QByteArray newContent = QByteArray(ext) == "rev" ? kNewRev : "new " + QByteArray(ext);
        return now == oldContent   ? QStringLiteral("old")
               : now == newContent ? QStringLiteral("new")
                                   : QStringLiteral("other");
    }
    QString SetState() const { return State("hex") + u' ' + State("lcf") + u' ' + State("rev"); }
    // The next load: the download's check of the set.
    void Load() {
        prompts.Clear();
        link.DownloadFile(files.Kdx());
    }
    // Commits the new set with `step` at the n-th change of a name (0-based); the paths seen.
    QStringList CommitWith(int n, CommitStep step, bool* ok = nullptr) {
        QStringList seen;
        QString error;
        const bool done = CommitProgramSet(Record(), NewSet(), error, [&](const QString& path) {
            seen << QFileInfo(path).suffix();
            return seen.size() - 1 == n ? step : CommitStep::Go;
        });
        EXPECT_EQ(done, n < 0 || n >= seen.size()) << error.toStdString();
        if (ok)
            *ok = done;
        return seen;
    }

    FileSet files;
    const QStringList kSetFiles = {QStringLiteral("P.hex"), QStringLiteral("P.kdx"),
                                   QStringLiteral("P.lcf"), QStringLiteral("P.rev")};
};

// Killed before each step, with and without an old set there: after the next load the whole
// new set is in place (the record was complete), and nothing else.
TEST_F(SetReplacement, StoppedAtEveryStepTheNextLoadFindsTheWholeNewSet) {
    for (const bool oldSet : {true, false}) {
        const int steps = oldSet ? 4 : 3; // the old revision file's removal, three renames
        for (int n = 0; n < steps; ++n) {
            QDir(dir.path() + QStringLiteral("/set")).removeRecursively();
            if (oldSet)
                WriteOldSet();
            else
                files.Write(':', std::nullopt, std::nullopt);
            const QStringList seen = CommitWith(n, CommitStep::Stop);
            const std::string at = (oldSet ? "old set, " : "no old set, ") +
                                   std::string("stopped before step ") + std::to_string(n);
            EXPECT_EQ(seen.size(), n + 1) << at;
            EXPECT_TRUE(QFileInfo::exists(Record())) << at;
            Load();
            EXPECT_EQ(SetState(), QStringLiteral("new new new")) << at;
            EXPECT_TRUE(link.ValidProgram()) << at;
            EXPECT_EQ(Entries(), kSetFiles) << at;
        }
    }
}

// A kill while the record itself is being written: nothing was renamed yet, so every record
// cut short leaves the whole old set; only the whole record carries the new one in.
TEST_F(SetReplacement, ARecordCutShortAtEveryLengthLeavesTheWholeOldSet) {
    WriteOldSet();
    CommitWith(0, CommitStep::Stop); // the record complete, nothing moved yet
    const QString folder = dir.path() + QStringLiteral("/set/");
    std::map<QString, QByteArray> moment; // the folder at the kill
    for (const QString& e : Entries())
        moment[e] = ReadFile(folder + e);
    const QByteArray record = ReadFile(Record());
    ASSERT_GT(record.size(), 20);
    ASSERT_EQ(moment.size(), kSetFiles.size() + 7u); // three new files, three copies, the record
    for (qsizetype cut = 0; cut <= record.size(); ++cut) {
        QDir(folder).removeRecursively();
        for (const auto& [name, content] : moment)
            WriteFile(folder + name,
                      name == QStringLiteral("P.commit") ? record.left(cut) : content);
        Load();
        const QString expected =
            cut == record.size() ? QStringLiteral("new new new") : QStringLiteral("old old old");
        EXPECT_EQ(SetState(), expected) << "record cut at " << cut;
        EXPECT_EQ(Entries(), kSetFiles) << "record cut at " << cut;
    }
}

// A step that fails while the program runs (a full disk, a directory in the way): the commit
// fails and puts the old files back.
TEST_F(SetReplacement, AFailingStepLeavesTheWholeOldSet) {
    for (int n = 0; n < 4; ++n) {
        QDir(dir.path() + QStringLiteral("/set")).removeRecursively();
        WriteOldSet();
        bool ok = true;
        CommitWith(n, CommitStep::Fail, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(SetState(), QStringLiteral("old old old")) << "failing at step " << n;
        EXPECT_EQ(Entries(), kSetFiles) << "failing at step " << n;
        Load();
        EXPECT_TRUE(link.ValidProgram());
    }
}

TEST_F(SetReplacement, ADirectoryInTheWayOfANewFileLeavesTheWholeOldSet) {
    files.Write(':', kOldRev, std::nullopt);
    WriteFile(files.Path("hex"), "old hex");
    WriteFile(files.Path("lcf") + QStringLiteral("/inside"), "x");
    QString error;
    EXPECT_FALSE(CommitProgramSet(Record(), NewSet(), error));
    EXPECT_TRUE(error.contains(QStringLiteral("P.lcf"))) << error.toStdString();
    EXPECT_EQ(SetState(), QStringLiteral("old other old"));
    EXPECT_EQ(Entries(), kSetFiles);
}

// Another program's record: settled by nobody but its writer while that one holds it; a
// record that is not one of this set's is never carried out.
TEST_F(SetReplacement, ARecordHeldOrForeignIsLeftAlone) {
    WriteOldSet();
    CommitWith(1, CommitStep::Stop); // the old revision file is gone, nothing renamed
    const QStringList before = Entries();
    {
        QFile held(Record());
        ASSERT_TRUE(held.open(QIODevice::ReadOnly));
        ASSERT_EQ(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
        QString error;
        EXPECT_FALSE(SettleProgramSet(
            Record(), {files.Path("hex"), files.Path("lcf"), files.Path("rev")}, error));
        EXPECT_TRUE(error.contains(QStringLiteral("another program"))) << error.toStdString();
        EXPECT_EQ(Entries(), before);
    }
    const QByteArray record = ReadFile(Record());
    const QByteArray foreign[] = {
        "not a record\n",
        // the same record naming a file outside the set, or a temporary not of the tool's
        QByteArray(record).replace(" P.rev\n", " Q.rev\n"),
        QByteArray(record).replace(" P.hex\n", " ..%2Fother.hex\n"),
        QByteArray(record).replace(".quarvelta-tmp ", ".tmp "),
    };
    for (const QByteArray& text : foreign) {
        WriteFile(Record(), text);
        Load();
        EXPECT_FALSE(link.ValidProgram());
        ASSERT_FALSE(prompts.Messages().empty());
        EXPECT_TRUE(prompts.Messages().front().text.contains(QStringLiteral("not a record")))
            << prompts.Messages().front().text.toStdString();
        EXPECT_EQ(Entries(), before) << text.toStdString();
    }
    WriteFile(Record(), record);
    Load();
    EXPECT_EQ(SetState(), QStringLiteral("new new new"));
    EXPECT_EQ(Entries(), kSetFiles);
}

// A revision file reached through a symbolic link is replaced where the link points.
TEST_F(SetReplacement, SymbolicLinkToTheRevisionFileStays) {
    WriteFile(dir.path() + QStringLiteral("/elsewhere/P.rev"), kOldRev);
    QDir().mkpath(dir.path() + QStringLiteral("/set"));
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/elsewhere/P.rev"), files.Path("rev")));
    QString error;
    ASSERT_TRUE(CommitProgramSet(Record(), NewSet(), error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(files.Path("rev")).isSymLink());
    EXPECT_EQ(ReadFile(dir.path() + QStringLiteral("/elsewhere/P.rev")), kNewRev);
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/elsewhere")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("P.rev")});
}

} // namespace
} // namespace quarvelta::test
