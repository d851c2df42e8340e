// Where the programs find their folder and keep their settings: the build tree, a copied
// folder, the installed layout (bin/ beside share/quarvelta/, settings in the user's
// configuration folder, defaults in the system folder), and a folder the user may not write.
#include "link/ProgramPaths.h"
#include "support/ScopedConfigHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace quarvelta {
namespace {

using test::ScopedConfigHome;

// Each test gets its own fixture object and so its own empty mRoot; the paths made by the helpers
// lie under that root.
class ProgramPaths : public testing::Test {
protected:
    QString Make(const QString& relative) {
        const QString path = mRoot.filePath(relative);
        EXPECT_TRUE(QDir().mkpath(path));
        return QDir::cleanPath(path);
    }
    // Makes an empty file with the folders above it. An assertion that fails in here ends only
    // this helper, not the test that called it.
    void Touch(const QString& relative) {
        const QString path = mRoot.filePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QTemporaryDir mRoot;
};

TEST_F(ProgramPaths, TheProgramDirectoryIsTheProgramsFolderOrTheInstalledDataFolder) {
    const struct {
        const char* name;
        QStringList folders; // made under the root
        QString app;         // the executable's folder
        QString expected;
    } cases[] = {
        {"build tree", {"build/bin/Support"}, "build/bin", "build/bin"},
        {"copied folder, names in another case", {"tool/support"}, "tool", "tool"},
        {"only the manual beside it", {"tool/Help"}, "tool", "tool"},
        {"installed", {"usr/bin", "usr/share/quarvelta/Support"}, "usr/bin", "usr/share/quarvelta"},
        {"nothing anywhere", {"lone"}, "lone", "lone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A root of its own for each row: with mRoot the folders of one row, such as tool/support,
        // would still be there for the next, which also uses tool.
        QTemporaryDir root;
        for (const QString& f : c.folders)
            ASSERT_TRUE(QDir().mkpath(root.filePath(f)));
        EXPECT_EQ(DefaultProgramDir(root.filePath(c.app)),
                  QDir::cleanPath(root.filePath(c.expected)));
    }
}

// The folder must end in share/quarvelta, and what stands before it is the prefix. An empty prefix
// or /usr gives /etc/quarvelta, /opt/ductor gives /etc/opt/ductor/quarvelta, and /usr/local gives
// /usr/local/etc/quarvelta. A staged tree keeps its front: /tmp/stage/usr loses only usr and
// becomes /tmp/stage/etc/quarvelta. A trailing slash or a .. makes no difference, and a folder
// below the data folder does not count as installed.
TEST_F(ProgramPaths, TheSystemFolderFollowsThePrefixOfTheInstalledDataFolder) {
    const struct {
        const char* programDir;
        const char* expected; // "": not installed
    } cases[] = {
        {"/usr/share/quarvelta", "/etc/quarvelta"},
        {"/usr/share/quarvelta/", "/etc/quarvelta"},
        {"/usr/bin/../share/quarvelta", "/etc/quarvelta"},
        {"/share/quarvelta", "/etc/quarvelta"},
        {"/usr/local/share/quarvelta", "/usr/local/etc/quarvelta"},
        {"/opt/ductor/share/quarvelta", "/etc/opt/ductor/quarvelta"},
        {"/home/me/.local/share/quarvelta", "/home/me/.local/etc/quarvelta"},
        {"/tmp/stage/usr/share/quarvelta", "/tmp/stage/etc/quarvelta"},
        {"/home/me/quarvelta/build/bin", ""},
        {"/usr/share/quarvelta/Support", ""},
        {"/usr/share/other", ""},
        {"/usr/share/xquarvelta", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.programDir);
        const QString dir = QString::fromLatin1(c.programDir);
        EXPECT_EQ(SystemSettingsFolder(dir), QString::fromLatin1(c.expected));
        // Both functions must agree: the first gives an empty text exactly where the second says
        // no.
        EXPECT_EQ(IsInstalledDataFolder(dir), *c.expected != '\0');
    }
}

TEST_F(ProgramPaths, SettingsStayBesideTheProgramWhereTheUserMayWrite) {
    const ScopedConfigHome home(Make(QStringLiteral("home/.config")));
    const QString dir = Make(QStringLiteral("tool"));
    EXPECT_EQ(CommSettingsPath(dir), dir + QStringLiteral("/Support/RSPort.cfg")); // made later
    EXPECT_EQ(CommSettingsReadPath(dir), dir + QStringLiteral("/Support/RSPort.cfg"));
    // Names already on the disk win over the default spelling: the folder support and the file
    // rsport.cfg are found in another case. Settings.cfg does not exist, so it keeps the case
    // asked for but goes into the folder found.
    const QString support = Make(QStringLiteral("tool/support"));
    QFile f(support + QStringLiteral("/rsport.cfg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(CommSettingsPath(dir), support + QStringLiteral("/rsport.cfg"));
    EXPECT_EQ(CommSettingsReadPath(dir), support + QStringLiteral("/rsport.cfg"));
    EXPECT_EQ(SettingsFilePath(dir, QStringLiteral("Settings.cfg")),
              support + QStringLiteral("/Settings.cfg"));
}

TEST_F(ProgramPaths, SettingsGoToTheUsersConfigurationFolderWhenTheProgramsFolderIsReadOnly) {
    // Permission bits do not stop root, so the folder would still be writable.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    const QString dir = Make(QStringLiteral("tool/Support"));
    const QString config = Make(QStringLiteral("home/.config"));
    const ScopedConfigHome home(config);
    const QString program = QDir::cleanPath(dir + QStringLiteral("/.."));
    // Only Support loses its write permission; tool itself stays writable, so it is the settings
    // folder that decides.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(CommSettingsPath(program), config + QStringLiteral("/quarvelta/RSPort.cfg"));
    // With the permission back the same call names the program's folder again, so the answer may
    // not be kept from the first call.
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(CommSettingsPath(program), dir + QStringLiteral("/RSPort.cfg"));
}

// Whoever runs it, root included, and however writable its folder: an installed program keeps
// its settings in the user's configuration folder and reads the administrator's default in the
// system folder while the user has none.
TEST_F(ProgramPaths, AnInstalledProgramKeepsTheUsersFileAndFallsBackToTheSystemDefault) {
    const struct {
        const char* name;
        QStringList files; // made under the root
        const char* read;  // expected read path, under the root
    } cases[] = {
        {"neither", {}, "home/.config/quarvelta/NAME"},
        {"only the system default", {"etc/quarvelta/NAME"}, "etc/quarvelta/NAME"},
        {"only the user's", {"home/.config/quarvelta/NAME"}, "home/.config/quarvelta/NAME"},
        {"both",
         {"etc/quarvelta/NAME", "home/.config/quarvelta/NAME"},
         "home/.config/quarvelta/NAME"},
        {"one beside the program is not looked at",
         {"usr/share/quarvelta/Support/NAME"},
         "home/.config/quarvelta/NAME"},
        {"the system default of another name is not taken",
         {"etc/quarvelta/Other.cfg"},
         "home/.config/quarvelta/NAME"},
    };
    for (const char* name : {"RSPort.cfg", "Settings.cfg"}) {
        const QString n = QString::fromLatin1(name);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.name);
            QTemporaryDir root;
            // Takes the path by value because replace changes the string in place, and the row is
            // used again for the next name.
            const auto under = [&](QString relative) {
                return QDir::cleanPath(root.filePath(relative.replace(QStringLiteral("NAME"), n)));
            };
            // Support exists in each row, so the user's folder is chosen because the program is
            // installed and not for want of a place beside it.
            ASSERT_TRUE(QDir().mkpath(under(QStringLiteral("usr/share/quarvelta/Support"))));
            for (const QString& f : c.files) {
                ASSERT_TRUE(QDir().mkpath(QFileInfo(under(f)).absolutePath()));
                QFile file(under(f));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }
            const ScopedConfigHome home(under(QStringLiteral("home/.config")));
            const QString programDir = under(QStringLiteral("usr/share/quarvelta"));
            // The path for writing is the same in each row; the system default changes only the
            // path for reading.
            EXPECT_EQ(SettingsFilePath(programDir, n),
                      under(QStringLiteral("home/.config/quarvelta/NAME")));
            EXPECT_EQ(SettingsReadPath(programDir, n), under(QString::fromLatin1(c.read)));
        }
    }
}

// A folder copied as a whole has no system folder: only its own file is read.
TEST_F(ProgramPaths, AProgramNotInstalledReadsOnlyItsOwnFile) {
    const QString program = Make(QStringLiteral("usr/bin/Support"));
    const ScopedConfigHome home(Make(QStringLiteral("home/.config")));
    // Both files lie where a system folder for the prefix usr could be sought, yet neither is
    // taken, because usr/bin is not a share/quarvelta folder. The file in Support does not exist,
    // and its path is returned all the same.
    Touch(QStringLiteral("etc/quarvelta/RSPort.cfg"));
    Touch(QStringLiteral("usr/etc/quarvelta/RSPort.cfg"));
    const QString dir = QDir::cleanPath(program + QStringLiteral("/.."));
    EXPECT_EQ(CommSettingsReadPath(dir), program + QStringLiteral("/RSPort.cfg"));
}

} // namespace
} // namespace quarvelta
