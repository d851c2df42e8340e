// The main window's commands of the Set-up and Shift Data windows, the export, the passcode and
// the About box, through its menus and keys.
#include "support/ShellFixture.h"

#include "data/ShiftExport.h"
#include "support/BoardWrites.h"
#include "windows/frmAbout.h"
#include "windows/frmData.h"
#include "windows/frmSetup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>

namespace quarvelta::test {
namespace {

using ShellCommandsTest = ShellFixture;

TEST_F(ShellCommandsTest, WindowMenuOpensSetUpParametersAndShiftData) {
    Item(QStringLiteral("mnuWindowForm(1)"))->trigger();
    // Closed child windows are deleted later, and an ordinary round of events may leave such
    // deletions waiting. Sending them here makes sure that the old window is gone before the new
    // one is examined.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* setup = qobject_cast<frmSetup*>(main->CurrentChild());
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(setup->parentWidget()->isMaximized());
    EXPECT_TRUE(setup->Refresh().Active());
    QCoreApplication::processEvents();
    // Lets the refresh go through one pass. A field in editing state is not to be overwritten by
    // it, so the loop checks that none is.
    RunPass(setup->Refresh());
    // The window opens with no field being edited, so the refresh fills every one.
    for (int i = 0; i < frmSetup::kFieldCount; ++i)
        EXPECT_FALSE(setup->Fields().State().Editing(i)) << i;
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);

    Item(QStringLiteral("mnuWindowForm(2)"))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* data = qobject_cast<frmData*>(main->CurrentChild());
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->Refresh().Active());
    // Opening Shift Data has replaced Set-up Parameters; the area holds one child at a time.
    EXPECT_EQ(main->Area()->subWindowList().size(), 1);
    EXPECT_EQ(main->Caption(), QStringLiteral("QUARVELTA - [unnamed]"));
}

TEST_F(ShellCommandsTest, PasscodeItemFollowsTheModeAndWritesTheWordOnline) {
    EXPECT_FALSE(Item(QStringLiteral("mnuEditPasscode"))->isEnabled());
    GoOnline();
    EXPECT_TRUE(Item(QStringLiteral("mnuEditPasscode"))->isEnabled());
    // Queued before the trigger because the passcode is asked for while trigger() runs.
    prompts.AnswerInput(QStringLiteral("1234"));
    Item(QStringLiteral("mnuEditPasscode"))->trigger();
    // The passcode was asked for once, through the input that hides what is typed.
    EXPECT_EQ(prompts.SecretInputs(), 1);
    // The word lies low byte first: 1234 is 210 + 256 * 4, so byte 1298 holds 210 and byte 1299
    // holds 4.
    EXPECT_EQ(board.Peek(1298) + 256 * board.Peek(1299), 1234);
    Item(QStringLiteral("mnuViewOffline"))->trigger();
    EXPECT_FALSE(Item(QStringLiteral("mnuEditPasscode"))->isEnabled());
}

TEST_F(ShellCommandsTest, ExportShortcutWritesTheWorkingDataSetsCounts) {
    // A value that can be recognised in the text; the last check needs it to show that the export
    // carries the working data and not just a layout.
    u.gDataSet.Value[ShiftItem(2)] = 42;
    const QString path = dir.path() + QStringLiteral("/counts.txt");
    dialogs.Answer(path);
    EXPECT_TRUE(PressKey(Qt::Key_X, Qt::ControlModifier));
    QFile f(path);
    // Opened without text mode so that the CR LF line ends are compared as they are in the file.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), ShiftExportText(u));
    EXPECT_TRUE(ShiftExportText(u).contains(" 42\r\n"));
}

TEST_F(ShellCommandsTest, AboutBoxIsModelessAndNamesTheProgramAndItsVersion) {
    Item(QStringLiteral("mnuHelpAbout"))->trigger();
    auto* about = qobject_cast<frmAbout*>(main->AboutBox());
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    // A modal box would block the main window, and this test could not choose the menu item a
    // second time.
    EXPECT_FALSE(about->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About QUARVELTA"));
    EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("lblTitle"))->text(),
              QStringLiteral("Ductor ZOR Set-up Utility"));
    // The project's version: major.minor.revision.
    EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("lblVersion"))->text(),
              QStringLiteral("Version %1.%2.%3")
                  .arg(QUARVELTA_VERSION_MAJOR)
                  .arg(QUARVELTA_VERSION_MINOR)
                  .arg(QUARVELTA_VERSION_PATCH));
    for (const char* name : {"picIcon", "lblDescription", "lblTechSupport"})
        EXPECT_NE(about->findChild<QLabel*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(about->findChild<QPushButton*>(QStringLiteral("cmdSysInfo"))->text(),
              QStringLiteral("&System Info..."));

    // The main window goes on while the box is open; a second choice shows the same box.
    Item(QStringLiteral("mnuHelpAbout"))->trigger();
    // The same pointer shows that the open box is brought back rather than a second one made.
    EXPECT_EQ(main->AboutBox(), about);
    // Becomes null when the box is deleted, whereas about would be left dangling; after the click
    // only gone may be looked at.
    QPointer<frmAbout> gone(about);
    about->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    // Carries out the deletion that closing the box has put off, without which gone would still be
    // set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

// Every page the manual's contents name is there, and each window has one.
TEST(ManualTest, ContentsNameOnlyPagesThatAreThereAndOneForEachWindow) {
    // The pages are read from the source tree, so the test needs that tree at the place where it
    // was built.
    const QString help = QStringLiteral(QUARVELTA_SOURCE_DIR "/Help/");
    QFile contents(help + QStringLiteral("QUARVELTA.html"));
    ASSERT_TRUE(contents.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(contents.readAll());
    // Takes links such as href="shift-data.html". A # or a colon rules a link out, which leaves
    // aside places within a page and full web addresses.
    const QRegularExpression link(QStringLiteral("href=\"([^\"#:]+\\.html)\""));
    QStringList pages;
    for (const QRegularExpressionMatch& m : link.globalMatch(html)) {
        pages.push_back(m.captured(1));
        EXPECT_TRUE(QFileInfo(help + m.captured(1)).isFile()) << m.captured(1).toStdString();
    }
    // Also catches an expression that matches nothing, with which the loop above would pass
    // without checking a page.
    for (const char* page : {"setup-parameters.html", "shift-data.html", "about-and-passcode.html"})
        EXPECT_TRUE(pages.contains(QLatin1String(page))) << page;
}

class SystemInfoTest : public ShellFixture {
protected:
    // Writes the list of tools, one command with its arguments per line, where the About box looks
    // for it. Call it before ClickSystemInfo.
    void Settings(const QByteArray& lines) {
        QDir().mkpath(dir.path() + QStringLiteral("/Support"));
        QFile f(dir.path() + QStringLiteral("/Support/SysInfo.cfg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines);
    }
    void ClickSystemInfo() {
        Item(QStringLiteral("mnuHelpAbout"))->trigger();
        ASSERT_NE(main->AboutBox(), nullptr);
        main->AboutBox()->findChild<QPushButton*>(QStringLiteral("cmdSysInfo"))->click();
    }
};

TEST_F(SystemInfoTest, NoToolFoundSaysSo) {
    // A comment line, a bare name to be searched for and a full path: none leads to a tool, so the
    // message has to follow.
    Settings("# none of these is installed\nquarvelta-no-such-tool --all\n/no/such/tool\n");
    ClickSystemInfo();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().text,
              QStringLiteral("System Information Is Unavailable At This Time"));
    EXPECT_EQ(prompts.Last().buttons, PromptButtons::Ok);
}

TEST_F(SystemInfoTest, TheFirstToolThatIsThereIsStartedWithItsArguments) {
    const QString marker = dir.path() + QStringLiteral("/started");
    const QString tool = dir.path() + QStringLiteral("/sysinfo-tool");
    {
        // The inner block closes the file before the tool is started; the script must be
        // completely written, and a system may refuse to run a file still open for writing.
        QFile f(tool);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes its first argument to the file named by its second, which leaves proof
        // both of the start and of the arguments.
        f.write("#!/bin/sh\necho \"$1\" > \"$2\"\n");
    }
    // Without the owner's execute right the script could not be started as a program.
    QFile::setPermissions(tool,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The first line names a tool that does not exist, so the search has to go on to the second.
    Settings("quarvelta-no-such-tool\n" + tool.toUtf8() + " --summary " + marker.toUtf8() + "\n");
    ClickSystemInfo();
    EXPECT_TRUE(prompts.Messages().empty());
    QElapsedTimer t;
    t.start();
    // The tool runs as a process of its own and the click does not wait for it, so its file is
    // awaited for up to ten seconds.
    while (!QFile::exists(marker) && t.elapsed() < 10000)
        QThread::msleep(20);
    QFile f(marker);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().trimmed(), QByteArray("--summary"));
}

} // namespace
} // namespace quarvelta::test
