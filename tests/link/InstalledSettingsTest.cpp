// The link of an installed program (its folder <prefix>/share/quarvelta): the comm settings
// come from the user's file, else the administrator's default in the system folder, and
// whatever the link writes (defaults, a repair) goes to the user's file, never to the system
// folder or below the program's.
#include "link/ProgramPaths.h"
#include "support/LinkFixture.h"
#include "support/ScopedConfigHome.h"

#include <QDirIterator>

namespace quarvelta::test {
namespace {

// A file that cannot be opened reads as "(none)" and an existing empty one as "", so the
// expectations below can tell a file that was never made from one made empty.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

// The folders above the file are made first, since a case starts from an emptied tree. A failed
// ASSERT ends only this helper, not the test that called it.
void WriteFile(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Folders themselves are not listed, so the empty Support folder that a case makes below the
// program does not count as something written there.
QStringList FilesBelow(const QString& folder) {
    QStringList files;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        files << it.next();
    return files;
}

class InstalledSettings : public LinkFixture {
protected:
    QString Under(const char* relative) const {
        return dir.path() + u'/' + QLatin1String(relative);
    }

    const QString program = Under("usr/share/quarvelta");
    const QString system = Under("etc/quarvelta/RSPort.cfg");
    const QString user = Under("home/.config/quarvelta/RSPort.cfg");
};

TEST_F(InstalledSettings, TheUsersFileOrElseTheSystemDefaultAndWritesOnlyTheUsers) {
    const struct {
        const char* name;
        const char* systemFile; // nullptr: none
        const char* userFile;   // nullptr: none
        PromptAnswer answer;    // to a settings error
        int port;
        const char* settings;
        const char* userAfter; // "(none)": not made
    } cases[] = {
        {"neither: the defaults in the user's file", nullptr, nullptr, PromptAnswer::Cancel, 1,
         "9600,n,8,1", "1,9600\r\n"},
        {"the system default, read only", "7, 19200 \r\n", nullptr, PromptAnswer::Cancel, 7,
         "19200,n,8,1", "(none)"},
        {"the user's file over the default", "7,19200", "3,9600", PromptAnswer::Cancel, 3,
         "9600,n,8,1", "3,9600"},
        {"an empty default: the defaults in the user's file", "", nullptr, PromptAnswer::Cancel, 1,
         "9600,n,8,1", "1,9600\r\n"},
        {"a broken default repaired in the user's file", "COM7,19200", nullptr, PromptAnswer::Retry,
         1, "9600,n,8,1", "1,9600\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one temporary folder. A user's file left by the case before would hide
        // this case's system default.
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/Support")));
        const ScopedConfigHome home(Under("home/.config"));
        // The pointer is tested, not the text: "" writes an empty file, which is a different case
        // from no file at all.
        if (c.systemFile != nullptr)
            WriteFile(system, c.systemFile);
        if (c.userFile != nullptr)
            WriteFile(user, c.userFile);
        prompts.Clear();
        // Only Retry is queued. Cancel in the table marks a case that must raise no question,
        // which the message count below checks.
        if (c.answer == PromptAnswer::Retry)
            prompts.Answer(c.answer);
        RSComm installed(prompts, clock, program);
        installed.OpenRSComm(port);
        EXPECT_TRUE(installed.OnlineMode);
        EXPECT_EQ(port.PortNumber(), c.port);
        EXPECT_EQ(port.Settings(), QString::fromLatin1(c.settings));
        EXPECT_EQ(prompts.Messages().size(), c.answer == PromptAnswer::Retry ? 1u : 0u);
        EXPECT_EQ(ReadFile(user), QByteArray(c.userAfter));
        // The bytes must be those written, spaces and line end included: "7, 19200 \r\n" is read
        // as port 7 at 19200 but is not tidied in place.
        EXPECT_EQ(ReadFile(system), c.systemFile ? QByteArray(c.systemFile) : "(none)");
        EXPECT_EQ(FilesBelow(Under("usr")), QStringList());
        // The user's file is named even when the settings came from the system default and no
        // user's file exists.
        EXPECT_EQ(installed.CommSettingsFile(), user);
        installed.CloseRSComm();
    }
}

} // namespace
} // namespace quarvelta::test
