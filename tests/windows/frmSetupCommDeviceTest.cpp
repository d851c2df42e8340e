// The comm port window's Device field: each port number's own device (a local device or a
// serial device server's network address) shown, edited, checked and kept in the tool's
// settings on Save, RSPort.cfg keeping its number-and-speed line; and Find Board greeting a
// network port typed there, through ser2net, before it is saved.
#include "data/modUtility.h"
#include "link/PortDeviceSettings.h"
#include "link/ProgramFileHelpers.h"
#include "report/modReport.h"
#include "support/LinkFixture.h"
#include "support/PtyBoard.h"
#include "support/ScriptedFileDialogs.h"
#include "support/Ser2Net.h"
#include "support/TestShell.h"
#include "windows/frmSetupComm.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace quarvelta::test {
namespace {

// Checks how the comm port window ties a device to each port number and what Save keeps of it. A
// test writes RSPort.cfg or the tool's settings file, opens the window on a test shell, changes
// the number or types a device, and then reads labels, messages and both files back. Edits live in
// the window until Save, so the order of steps matters: the number is chosen first, and the device
// typed next belongs to that number. The window is opened after the files and environment
// variables are set, because it reads them then.
class SetupCommDeviceTest : public LinkFixture {
protected:
    SetupCommDeviceTest() : shell(link, port, u, report, prompts, dialogs) {}
    ~SetupCommDeviceTest() override { window.reset(); }

    void Show() {
        window = std::make_unique<frmSetupComm>(shell);
        window->show();
        // Qt reports a focus widget for the active window, so the focus checks depend on this.
        QApplication::setActiveWindow(window.get());
    }
    template <class T> T* Control(const char* name) const {
        T* w = window->findChild<T*>(QLatin1String(name));
        // EXPECT records the missing name but does not end the test; the null pointer is still
        // returned.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* Number() const { return Control<QLineEdit>("txtCommPort"); }
    QLineEdit* Device() const { return Control<QLineEdit>("txtPortDevice"); }
    QString Label(const char* name) const { return Control<QLabel>(name)->text(); }
    // Types into the device field as the user does (replacing what it held).
    void TypeDevice(const QString& text) {
        // Real key presses rather than setText, which would not emit textEdited. Delete empties
        // the selected text first, so an empty string leaves the field empty.
        Device()->setFocus();
        Device()->selectAll();
        QTest::keyClick(Device(), Qt::Key_Delete);
        QTest::keyClicks(Device(), text);
    }
    QString SettingsPath() const { return PortDeviceSettingsPath(dir.path()); }
    QByteArray Settings() const {
        QFile f(SettingsPath());
        // A file that is absent reads as empty here; tests that must tell the two apart ask
        // QFile::exists.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // These come before the shell because it is built from them: members are constructed in the
    // order they are declared.
    modUtility u;
    modReport report;
    ScriptedFileDialogs dialogs;
    TestShell shell;
    std::unique_ptr<frmSetupComm> window;
};

TEST_F(SetupCommDeviceTest, EachNumberKeepsItsOwnDeviceAndSaveWritesThemBesideTheOtherSettings) {
    WriteSettings("4,9600\r\n");
    // The unrelated setting is there to show that Save carries over lines it does not own.
    WriteFile(SettingsPath(), "VerifyAfterDownload=1\r\nPortDevice4=rfc2217://ds:4001\r\n");
    Show();
    EXPECT_EQ(Device()->text(), QStringLiteral("rfc2217://ds:4001"));
    EXPECT_EQ(Label("lblPortDevice"), QStringLiteral("= rfc2217://ds:4001 (network port)"));
    EXPECT_TRUE(Label("lblPortsPresent")
                    .contains(QStringLiteral("Network ports: 4 = "
                                             "rfc2217://ds:4001")));

    Number()->setText(QStringLiteral("5"));
    EXPECT_TRUE(Device()->text().isEmpty());
    // The usual device counts from zero: port 5 is ttyS4. It is shown as a placeholder, so the
    // field itself stays empty.
    EXPECT_EQ(Device()->placeholderText(), QStringLiteral("/dev/ttyS4")) << "the usual device";
    TypeDevice(QStringLiteral("tcp://10.1.2.30:4002"));
    EXPECT_EQ(Label("lblPortDevice"), QStringLiteral("= tcp://10.1.2.30:4002 (network port)"));
    Number()->setText(QStringLiteral("4"));
    EXPECT_EQ(Device()->text(), QStringLiteral("rfc2217://ds:4001"));
    Number()->setText(QStringLiteral("x"));
    EXPECT_FALSE(Device()->isEnabled()) << "no number, no device";
    Number()->setText(QStringLiteral("5"));
    // The device typed for 5 has survived a change to 4 and an unreadable number, with nothing
    // saved yet.
    EXPECT_EQ(Device()->text(), QStringLiteral("tcp://10.1.2.30:4002"));

    window->Save();
    // The streamed text is evaluated only when the check fails, so Last() is not called on an
    // empty list.
    EXPECT_TRUE(prompts.Messages().empty()) << prompts.Last().text.toStdString();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ReadSettings(), QByteArray("5, 9600 \r\n")) << "RSPort.cfg as it always was";
    // The lines come out sorted by name, not in the order of the old file, and the unrelated
    // setting is still there.
    EXPECT_EQ(Settings(), QByteArray("PortDevice4=rfc2217://ds:4001\r\n"
                                     "PortDevice5=tcp://10.1.2.30:4002\r\n"
                                     "VerifyAfterDownload=1\r\n"));
    // Emptied, a number stands for its usual device again.
    Show();
    // The reopened window starts on port 5, the number just saved, so it is that number's device
    // which is emptied.
    TypeDevice(QString());
    window->Save();
    // An empty device removes its line instead of leaving an empty entry; port 4 keeps its own.
    EXPECT_EQ(Settings(), QByteArray("PortDevice4=rfc2217://ds:4001\r\n"
                                     "VerifyAfterDownload=1\r\n"));
}

TEST_F(SetupCommDeviceTest, ADeviceThatCannotBeUsedIsRefusedOnSaveWithTheFocusInItsField) {
    Show();
    Number()->setText(QStringLiteral("3"));
    TypeDevice(QStringLiteral("tcp://ds"));
    // The number is moved away from the bad device before saving, so Save has to check the devices
    // of numbers not on show as well.
    Number()->setText(QStringLiteral("1"));
    window->Save();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Comm Port"));
    EXPECT_EQ(prompts.Last().text,
              QStringLiteral("\"tcp://ds\" is not a network address the tool can use: the port "
                             "number is missing (HOST:PORT). Write tcp://HOST:PORT or "
                             "rfc2217://HOST:PORT."));
    // Save has put number 3 back, so that the field with the focus shows the device the message is
    // about.
    EXPECT_EQ(Number()->text(), QStringLiteral("3")) << "the number whose device it is";
    EXPECT_EQ(QApplication::focusWidget(), Device());
    EXPECT_TRUE(window->isVisible());
    // The check comes before either file is written: the port number, good in itself, is not saved
    // either.
    EXPECT_FALSE(QFile::exists(SettingsPath()));
    EXPECT_TRUE(ReadSettings().isEmpty()) << "nothing written";
}

TEST_F(SetupCommDeviceTest, ASaveWithoutADeviceMakesNoSettingsFileAndAltDTakesTheField) {
    Show();
    QTest::keyClick(window.get(), Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), Device());
    window->Save();
    // Port 1 at 9600 are the defaults, as no settings file was there to read.
    EXPECT_EQ(ReadSettings(), QByteArray("1, 9600 \r\n"));
    EXPECT_FALSE(QFile::exists(SettingsPath()));
}

TEST_F(SetupCommDeviceTest, TheEnvironmentsDeviceWinsAndTheLabelSaysSo) {
    // The test's own folder serves as the device. It exists, which is enough for the label to say
    // present.
    qputenv("QUARVELTA_COM4", dir.path().toLocal8Bit());
    WriteSettings("4,9600\r\n");
    WriteFile(SettingsPath(), "PortDevice4=tcp://ds:4001\r\n");
    Show();
    // Both sources name a device for port 4; the one from the environment is shown, with the name
    // of the variable.
    EXPECT_EQ(Label("lblPortDevice"),
              QStringLiteral("= %1 (present; QUARVELTA_COM4 sets it in place of the device given "
                             "below)")
                  .arg(dir.path()));
    // The environment belongs to the whole process, so a variable left set would reach later
    // tests.
    qunsetenv("QUARVELTA_COM4");
}

// The simulated board on a pseudo-terminal, served by ser2net: typed into the field and not
// saved, the network port is greeted by Find Board, and only Save keeps it.
TEST_F(SetupCommDeviceTest, FindBoardGreetsANetworkPortTypedInTheField) {
    QV_SER2NET_OR_SKIP();
    PtyBoard board9600;
    // The server is given the pseudo-terminal's device, so the board has to exist before it.
    Ser2Net server({{board9600.Device(), Ser2Net::Kind::Rfc2217}});
    ASSERT_TRUE(server.Started()) << server.Output().toStdString();
    Show();
    // Limits the search to port 6, so real ports of the machine running the test are not greeted.
    window->SetProbePorts({6});
    Number()->setText(QStringLiteral("6"));
    TypeDevice(server.Address(0));
    prompts.Answer(PromptAnswer::Yes);
    window->FindBoard();
    // ASSERT, because front() on an empty list is undefined.
    ASSERT_FALSE(prompts.Messages().empty());
    EXPECT_TRUE(
        prompts.Messages().front().text.contains(QStringLiteral("every network port given here")));
    const QString found = Label("lblFindBoard");
    EXPECT_TRUE(found.startsWith(
        QStringLiteral("1 board found: port 6 (%1) at 9600 bit/s.\n").arg(server.Address(0))))
        << found.toStdString();
    // The search used the typed address without storing it, so there is still no settings file.
    EXPECT_FALSE(QFile::exists(SettingsPath())) << "only Save writes";
    window->Save();
    EXPECT_EQ(Settings(), QStringLiteral("PortDevice6=%1\r\n").arg(server.Address(0)).toLatin1());
}

} // namespace
} // namespace quarvelta::test
