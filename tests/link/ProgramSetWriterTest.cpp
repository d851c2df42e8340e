// Replacing a program file set: stopped at any rename, the set left behind is one the download
// refuses, and no temporary file stays.
#include "link/ProgramSetWriter.h"
#include "link/ProgramFileHelpers.h"
#include "support/LinkFixture.h"

namespace quarvelta::test {
namespace {

enum class Fault {
    None,
    Interrupted,       // the process stops just before this rename
    DirectoryInTheWay, // the rename itself fails: a directory took the file's place
};

struct CommitCase {
    const char* name;
    Fault fault;
    const char* at; // extension of the file whose rename fails
};

void PrintTo(const CommitCase& c, std::ostream* os) {
    *os << c.name;
}

class CommitOrder : public LinkFixture, public ::testing::WithParamInterface<CommitCase> {
protected:
    CommitOrder() { files.base = dir.path() + QStringLiteral("/set/P"); }

    std::vector<ProgramSetFile> NewSet() const {
        return {{files.Path("hex"), "new hex"},
                {files.Path("lcf"), "new lcf"},
                {files.Path("rev"), "NEW1<0:\r\n"}};
    }
    QStringList Entries() const {
        return QDir(dir.path() + QStringLiteral("/set"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    FileSet files;
};

TEST_P(CommitOrder, AnInterruptedReplacementLeavesASetTheDownloadRefuses) {
    const CommitCase& c = GetParam();
    files.Write(':', QByteArray("OLD1<0:\r\n"), QByteArray("old lcf"));
    WriteFile(files.Path("hex"), "old hex");
    const QString failing = c.at ? files.Path(c.at) : QString();
    QString error;
    const bool ok = CommitProgramSet(NewSet(), error, [&](const QString& path) {
        if (path != failing)
            return true;
        if (c.fault == Fault::Interrupted)
            return false;
        QFile::remove(path);
        WriteFile(path + QStringLiteral("/inside"), "x");
        return true;
    });

    EXPECT_EQ(ok, c.fault == Fault::None) << error.toStdString();
    // No temporary file stays; the old revision file went first.
    QStringList expected = {QStringLiteral("P.hex"), QStringLiteral("P.kdx"),
                            QStringLiteral("P.lcf")};
    if (c.fault == Fault::None || (c.fault == Fault::DirectoryInTheWay && failing.endsWith("rev")))
        expected << QStringLiteral("P.rev");
    EXPECT_EQ(Entries(), expected);
    if (c.fault == Fault::None) {
        EXPECT_EQ(ReadFile(files.Path("rev")), QByteArray("NEW1<0:\r\n"));
        EXPECT_EQ(ReadFile(files.Path("hex")), QByteArray("new hex"));
        return;
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo(files.Path("rev")).isFile());
    // Each file before the failing one is new, the others as they were.
    bool reached = false;
    for (const char* ext : {"hex", "lcf"}) {
        reached = reached || QLatin1String(ext) == QLatin1String(c.at);
        if (!QFileInfo(files.Path(ext)).isFile())
            continue;
        EXPECT_EQ(ReadFile(files.Path(ext)), QByteArray(reached ? "old " : "new ") + ext) << ext;
    }
    link.DownloadFile(files.Kdx());
    EXPECT_FALSE(link.ValidProgram());
    // (A directory in the revision file's place is first refused by the reader with its reason.)
    ASSERT_FALSE(prompts.Messages().empty());
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("Revision File is Not Valid")));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommitOrder,
    ::testing::Values(CommitCase{"AllRenamed", Fault::None, nullptr},
                      CommitCase{"InterruptedBeforeTheImage", Fault::Interrupted, "hex"},
                      CommitCase{"InterruptedBeforeTheConfiguration", Fault::Interrupted, "lcf"},
                      CommitCase{"InterruptedBeforeTheRevision", Fault::Interrupted, "rev"},
                      CommitCase{"ImageRenameFails", Fault::DirectoryInTheWay, "hex"},
                      CommitCase{"RevisionRenameFails", Fault::DirectoryInTheWay, "rev"}),
    [](const auto& info) { return std::string(info.param.name); });

// A revision file reached through a symbolic link is replaced where the link points.
TEST_F(CommitOrder, SymbolicLinkToTheRevisionFileStays) {
    WriteFile(dir.path() + QStringLiteral("/elsewhere/P.rev"), "OLD1<0:\r\n");
    QDir().mkpath(dir.path() + QStringLiteral("/set"));
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/elsewhere/P.rev"), files.Path("rev")));
    QString error;
    ASSERT_TRUE(CommitProgramSet(NewSet(), error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(files.Path("rev")).isSymLink());
    EXPECT_EQ(ReadFile(dir.path() + QStringLiteral("/elsewhere/P.rev")), QByteArray("NEW1<0:\r\n"));
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/elsewhere")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("P.rev")});
}

} // namespace
} // namespace quarvelta::test
