// The Comm Port window of an installed program: it shows the administrator's default while the
// user has no settings of their own, and Save makes the user's file, leaving the default alone.
#include "data/modUtility.h"
#include "report/modReport.h"
#include "support/LinkFixture.h"
#include "support/ScopedConfigHome.h"
#include "support/ScriptedFileDialogs.h"
#include "support/TestShell.h"
#include "windows/frmSetupComm.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace quarvelta::test {
namespace {

// Lays out an installed program's folders in the fixture's temporary directory and drives the real
// Comm Port window over them. The administrator's file must exist before the window opens, because
// its values fill the controls. Save must then create the user's file and leave both the default
// and the program's Support folder as they were. A file that can't be opened reads as "(none)", so
// a missing one fails its comparison visibly.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

class InstalledCommPort : public LinkFixture {
protected:
    QString Under(const char* relative) const {
        return dir.path() + u'/' + QLatin1String(relative);
    }

    // Declared before the link below, so the config home already points into the test's folder
    // when that link is built.
    const ScopedConfigHome home{Under("home/.config")};
    // A second link beside the fixture's own, given the installed program's folder; the shell uses
    // this one.
    RSComm installed{prompts, clock, Under("usr/share/quarvelta")};
    modUtility u;
    modReport report;
    ScriptedFileDialogs dialogs;
    TestShell shell{installed, port, u, report, prompts, dialogs};
};

TEST_F(InstalledCommPort, ShowsTheSystemDefaultAndSavesTheUsersOwn) {
    ASSERT_TRUE(QDir().mkpath(Under("usr/share/quarvelta/Support")));
    ASSERT_TRUE(QDir().mkpath(Under("etc/quarvelta")));
    QFile system(Under("etc/quarvelta/RSPort.cfg"));
    ASSERT_TRUE(system.open(QIODevice::WriteOnly));
    system.write("7,19200\r\n");
    system.close();

    frmSetupComm window(shell);
    window.show();
    QApplication::setActiveWindow(&window);
    auto* portField = window.findChild<QLineEdit*>(QStringLiteral("txtCommPort"));
    auto* fast = window.findChild<QRadioButton*>(QStringLiteral("optPortSpeed(1)"));
    ASSERT_TRUE(portField && fast);
    EXPECT_EQ(portField->text(), QStringLiteral("7"));
    EXPECT_TRUE(fast->isChecked());
    EXPECT_TRUE(prompts.Messages().empty());

    portField->setText(QStringLiteral("5"));
    window.findChild<QPushButton*>(QStringLiteral("cmdSave"))->click();
    // Only the port was edited, so 19200 carries over from the default. The comparison is byte for
    // byte, including the blanks that Save puts around the speed.
    EXPECT_EQ(ReadFile(Under("home/.config/quarvelta/RSPort.cfg")), QByteArray("5, 19200 \r\n"));
    EXPECT_EQ(ReadFile(Under("etc/quarvelta/RSPort.cfg")), QByteArray("7,19200\r\n"));
    EXPECT_EQ(QDir(Under("usr/share/quarvelta/Support")).entryList(QDir::Files), QStringList());
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

} // namespace
} // namespace quarvelta::test
