// Where the programs find their folder and keep the comm settings: the build tree, a copied
// folder, the installed layout (bin/ beside share/quarvelta/), and a folder the user may not
// write.
#include "link/ProgramPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace quarvelta {
namespace {

class ProgramPaths : public testing::Test {
protected:
    QString Make(const QString& relative) {
        const QString path = mRoot.filePath(relative);
        EXPECT_TRUE(QDir().mkpath(path));
        return QDir::cleanPath(path);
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
        QTemporaryDir root;
        for (const QString& f : c.folders)
            ASSERT_TRUE(QDir().mkpath(root.filePath(f)));
        EXPECT_EQ(DefaultProgramDir(root.filePath(c.app)),
                  QDir::cleanPath(root.filePath(c.expected)));
    }
}

TEST_F(ProgramPaths, SettingsStayBesideTheProgramWhereTheUserMayWrite) {
    const QString dir = Make(QStringLiteral("tool"));
    EXPECT_EQ(CommSettingsPath(dir), dir + QStringLiteral("/Support/RSPort.cfg")); // made later
    const QString support = Make(QStringLiteral("tool/support"));
    QFile f(support + QStringLiteral("/rsport.cfg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(CommSettingsPath(dir), support + QStringLiteral("/rsport.cfg"));
}

TEST_F(ProgramPaths, SettingsGoToTheUsersConfigurationFolderWhenTheProgramsFolderIsReadOnly) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere (the package test runs this as another user)";
    const QString dir = Make(QStringLiteral("usr/share/quarvelta/Support"));
    const QString config = Make(QStringLiteral("home/.config"));
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    const QString program = QDir::cleanPath(dir + QStringLiteral("/.."));
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(CommSettingsPath(program), config + QStringLiteral("/quarvelta/RSPort.cfg"));
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(CommSettingsPath(program), dir + QStringLiteral("/RSPort.cfg"));
    qputenv("XDG_CONFIG_HOME", saved);
}

} // namespace
} // namespace quarvelta
