// The tool's atomic save and its temporaries: a stale temporary of the tool beside a file goes
// before the file is written again; one that its writer still holds stays, and so does every
// file that is not one of the tool's temporaries of that file.
#include "link/AtomicSave.h"
#include "link/ProgramFileHelpers.h"

#include <QTemporaryDir>

#include <sys/file.h>
#include <sys/stat.h>

namespace quarvelta::test {
namespace {

// A temporary that a running writer holds: open, under its lock.
class HeldTemporary {
public:
    explicit HeldTemporary(const QString& path) : mFile(path) {
        WriteFile(path, "being written");
        EXPECT_TRUE(mFile.open(QIODevice::ReadWrite));
        EXPECT_EQ(::flock(mFile.handle(), LOCK_EX | LOCK_NB), 0);
    }

private:
    QFile mFile;
};

TEST(OwnTemporaries, OnlyTheToolsOwnNamesBesideTheFileAreTheirs) {
    const std::pair<const char*, bool> cases[] = {
        {"f.sdt.AbC123.quarvelta-tmp", true},
        {"f.sdt.000000.quarvelta-tmp", true},
        {"f.sdt.AbC12.quarvelta-tmp", false},
        {"f.sdt.AbC1234.quarvelta-tmp", false},
        {"f.sdt.AbC-23.quarvelta-tmp", false},
        {"f.sdt.AbC123", false},
        {"f.sdt.backup", false},
        {"g.sdt.AbC123.quarvelta-tmp", false},
        {"f.sdtx.AbC12.quarvelta-tmp", false},
        {"f.sdt.AbC123.quarvelta-tmp~", false},
        {"f.sdt", false},
    };
    for (const auto& [name, own] : cases)
        EXPECT_EQ(IsOwnTemporaryOf(QLatin1String(name), QStringLiteral("f.sdt")), own) << name;
}

TEST(OwnTemporaries, AStaleOneGoesBeforeTheFileIsSavedAgainAndAHeldOneStays) {
    QTemporaryDir dir;
    const auto path = [&](const char* name) { return dir.filePath(QLatin1String(name)); };
    WriteFile(path("f.sdt"), "old");
    // Not the tool's temporaries of f.sdt: never touched.
    const char* const others[] = {"f.sdt.AbC123", "f.sdt.backup", "f.sdt.AbC12.quarvelta-tmp",
                                  "g.sdt.AbC123.quarvelta-tmp", "elsewhere"};
    for (const char* name : others)
        WriteFile(path(name), "someone's");
    // A symbolic link of a temporary's name is not followed, and not removed either.
    ASSERT_TRUE(QFile::link(path("elsewhere"), path("f.sdt.Link00.quarvelta-tmp")));
    // Left by saves that were killed: removed.
    WriteFile(path("f.sdt.Stale1.quarvelta-tmp"), "left by a killed save");
    WriteFile(path("f.sdt.Stale2.quarvelta-tmp"), "");
    HeldTemporary held(path("f.sdt.Held00.quarvelta-tmp")); // another instance is saving

    EXPECT_EQ(SaveAtomically(path("f.sdt"), "new"), std::nullopt);

    EXPECT_EQ(ReadFile(path("f.sdt")), QByteArray("new"));
    QStringList expected = {QStringLiteral("f.sdt"), QStringLiteral("f.sdt.Held00.quarvelta-tmp"),
                            QStringLiteral("f.sdt.Link00.quarvelta-tmp")};
    for (const char* name : others)
        expected << QLatin1String(name);
    expected.sort();
    QStringList entries = QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    entries.sort();
    EXPECT_EQ(entries.join(u' ').toStdString(), expected.join(u' ').toStdString());
    for (const char* name : others)
        EXPECT_EQ(ReadFile(path(name)), QByteArray("someone's")) << name;
}

TEST(OwnTemporaries, ASaveKeepsThePermissionsOfTheFileItReplaces) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("RSPort.cfg"));
    WriteFile(path, "1,9600\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    EXPECT_EQ(SaveAtomically(path, "2,9600\r\n"), std::nullopt);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(path), QByteArray("2,9600\r\n"));
}

} // namespace
} // namespace quarvelta::test
