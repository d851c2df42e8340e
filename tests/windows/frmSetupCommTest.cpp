// The comm port settings window on a simulated board: what it shows, Save offline and online,
// Cancel, the port field's check, files it cannot write, and the port devices.
#include "windows/frmSetupComm.h"
#include "data/modUtility.h"
#include "link/ProgramFileHelpers.h"
#include "report/modReport.h"
#include "support/LinkFixture.h"
#include "support/PtyBoard.h"
#include "support/RunPass.h"
#include "support/ScriptedFileDialogs.h"
#include "support/SpecialFiles.h"
#include "support/TestShell.h"
#include "ui/uiUpDown.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace quarvelta::test {
namespace {

// Drives the comm port window as a user would, by its fields and buttons, and compares what it
// shows with the settings file, the folders, the link and the board. Most tests write the files
// first, open the window with Show, edit, press Save or Cancel, and then read everything back.
// Whether the window was opened online decides what Save does: it reconnects if so, and otherwise
// leaves the board alone. Find Board works on its own pseudo-terminal boards, apart from the
// simulated board behind the tool's link, and fills the fields without saving.
class SetupCommTest : public LinkFixture {
protected:
    SetupCommTest() : shell(link, port, u, report, prompts, dialogs) {}
    // Closes the window while the shell and the link it was built on still exist.
    ~SetupCommTest() override { window.reset(); }

    frmSetupComm& Show() {
        window = std::make_unique<frmSetupComm>(shell);
        window->show();
        // Without an active window Qt reports no focus widget, and the port field's focus checks
        // would fail.
        QApplication::setActiveWindow(window.get());
        return *window;
    }
    template <class T> T* Control(const QString& name) const {
        T* w = window->findChild<T*>(name);
        // A wrong name is reported here, but EXPECT does not end the test and the null pointer is
        // returned.
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QLineEdit* Port() const { return Control<QLineEdit>(QStringLiteral("txtCommPort")); }
    QRadioButton* Speed(int i) const {
        // Index 0 is 9600 and index 1 is 19200.
        return Control<QRadioButton>(QStringLiteral("optPortSpeed(%1)").arg(i));
    }
    // click() does nothing on a disabled button, so a press also relies on the button being
    // enabled.
    void Press(const char* button) { Control<QPushButton>(QLatin1String(button))->click(); }
    QString Path(const char* relative) const { return dir.path() + u'/' + QLatin1String(relative); }
    void MakeFolder(const char* name) { QDir().mkpath(Path(name)); }

    // Declared ahead of the shell, which is constructed from them, and the window comes last
    // because it needs the shell.
    modUtility u;
    modReport report;
    ScriptedFileDialogs dialogs;
    TestShell shell;
    std::unique_ptr<frmSetupComm> window;
};

TEST_F(SetupCommTest, ShowsTheSettingsFile) {
    struct Case {
        QByteArray file;
        const char* port;
        int speed; // index of the option checked
    };
    // Numbers out of range move to the nearest limit (150 to 99, 0 to 1), and a speed that is not
    // offered falls back to 9600. A byte order mark is skipped; its literal is split because the 7
    // after it would otherwise be read as part of the hex escape. An empty file gives port 1 at
    // 9600.
    const std::vector<Case> cases = {
        {"4,19200\r\n", "4", 1},
        {"4, 19200 \r\n", "4", 1},
        {"150,19200", "99", 1},
        {"0,9600", "1", 0},
        {"3,4800", "3", 0},
        {"\xEF\xBB\xBF"
         "7,19200",
         "7", 1},
        {"", "1", 0},
    };
    for (const Case& c : cases) {
        WriteSettings(c.file);
        Show();
        EXPECT_EQ(Port()->text(), QLatin1String(c.port)) << c.file.toStdString();
        EXPECT_TRUE(Speed(c.speed)->isChecked()) << c.file.toStdString();
        // With two options, 1 - speed is the other one.
        EXPECT_FALSE(Speed(1 - c.speed)->isChecked());
    }
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Comm Port Settings"));
    // Opening the window sends nothing to the board.
    EXPECT_EQ(board.BytesReceived(), 0);
}

TEST_F(SetupCommTest, NoSettingsFileShowsPort1At9600AndCreatesNothing) {
    Show();
    EXPECT_EQ(Port()->text(), QStringLiteral("1"));
    EXPECT_TRUE(Speed(0)->isChecked());
    // Showing the defaults does not write them; that is left to Save.
    EXPECT_FALSE(QFileInfo::exists(link.CommSettingsFile()));
}

TEST_F(SetupCommTest, ADamagedSettingsFileIsReportedAndNotRepaired) {
    WriteSettings("x,19200\r\n");
    Show();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("SetupComm CurrentSettings"));
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Information);
    EXPECT_TRUE(prompts.Last().text.startsWith(QStringLiteral("Error Number = 13\r\n\r\n")));
    EXPECT_EQ(Port()->text(), QStringLiteral("1"));
    // The file keeps its damaged text, so opening the window does not overwrite what somebody may
    // want to correct by hand.
    EXPECT_EQ(ReadSettings(), QByteArray("x,19200\r\n"));
}

TEST_F(SetupCommTest, SaveOfflineWritesTheSettingsAndEachExistingDevelopmentFolder) {
    // Two of the development folders exist and KDX96 does not, to tell writing into a folder from
    // creating one.
    MakeFolder("KDX51");
    MakeFolder("pls51"); // found whatever its case
    Show();
    Port()->setText(QStringLiteral("4"));
    Speed(1)->click();
    Press("cmdSave");
    EXPECT_EQ(ReadSettings(), QByteArray("4, 19200 \r\n"));
    // These files hold the port number counted from zero: port 4 is written as 3.
    EXPECT_EQ(ReadFile(Path("KDX51/KALDEX.SFG")), QByteArray("3\r\n"));
    EXPECT_EQ(ReadFile(Path("pls51/KALDEX.SFG")), QByteArray("3\r\n"));
    EXPECT_FALSE(QFileInfo::exists(Path("KDX96")));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Accepted);
    // The window was opened offline, so Save writes the files and does not try to connect.
    EXPECT_FALSE(link.OnlineMode);
    EXPECT_EQ(board.BytesReceived(), 0);
    EXPECT_TRUE(prompts.Messages().empty());
    // The link reads what the window wrote.
    link.OnlineMode = true;
    shell.SetCommMode();
    EXPECT_EQ(link.PortNumber(), 4);
    EXPECT_EQ(link.PortSpeed(), QStringLiteral("19200"));
}

TEST_F(SetupCommTest, SaveOnlineReconnectsWithTheNewSettings) {
    Open();
    Show();
    // The window remembers the state it was opened in, and Save goes by that.
    EXPECT_TRUE(window->WasOnline());
    Port()->setText(QStringLiteral("2"));
    Press("cmdSave");
    EXPECT_EQ(ReadSettings(), QByteArray("2, 9600 \r\n"));
    EXPECT_TRUE(link.OnlineMode);
    EXPECT_EQ(link.PortNumber(), 2);
    EXPECT_FALSE(window->isVisible());
    // The goodbye of the old connection, the greeting of the new one.
    EXPECT_EQ(board.SentBytes(), Bytes({0xFF, 0xFF}));
}

TEST_F(SetupCommTest, SaveOnlineWithNoBoardKeepsTheWindowOpen) {
    Open();
    Show();
    board.Faults().silent = true; // the link's communication prompt is answered Cancel
    Port()->setText(QStringLiteral("5"));
    Press("cmdSave");
    // The settings are written before the reconnection is tried, so they stay saved although no
    // board answered.
    EXPECT_EQ(ReadSettings(), QByteArray("5, 9600 \r\n"));
    EXPECT_FALSE(link.OnlineMode);
    EXPECT_TRUE(window->isVisible());
    ASSERT_FALSE(prompts.Messages().empty());
    EXPECT_EQ(prompts.Last().title, QStringLiteral("WARNING - Communication Error!"));
    EXPECT_EQ(Port()->text(), QStringLiteral("5"));
    // Another port, the board back: the second Save reconnects and closes.
    board.Faults().silent = false;
    Port()->setText(QStringLiteral("6"));
    Press("cmdSave");
    // The link was already offline at this second Save. It still connects, because what counts is
    // that the window was opened online.
    EXPECT_TRUE(link.OnlineMode);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(SetupCommTest, CancelAfterEditingChangesNothing) {
    // With this folder present a Save would leave a KALDEX.SFG in it, so its absence below shows
    // that Cancel wrote nothing.
    MakeFolder("KDX96");
    WriteSettings("3,9600\r\n");
    Open();
    Show();
    Port()->setText(QStringLiteral("8"));
    Speed(1)->click();
    Press("cmdCancel");
    EXPECT_EQ(ReadSettings(), QByteArray("3,9600\r\n"));
    EXPECT_FALSE(QFileInfo::exists(Path("KDX96/KALDEX.SFG")));
    EXPECT_TRUE(link.OnlineMode);
    EXPECT_EQ(board.BytesReceived(), 1); // the greeting only
    EXPECT_EQ(window->result(), QDialog::Rejected);
    EXPECT_TRUE(prompts.Messages().empty());
    // Esc does the same, even with a refused number in the field.
    Show();
    Port()->setText(QStringLiteral("x"));
    QTest::keyClick(Port(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    // Esc leaves by way of the port field, yet the unreadable number raises no message.
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_EQ(ReadSettings(), QByteArray("3,9600\r\n"));
}

TEST_F(SetupCommTest, PortFieldAcceptsOnly1To99) {
    // Blanks around a number and a decimal fraction are accepted; trailing letters, an empty field
    // and numbers outside 1 to 99 are not.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"0", false},  {"100", false}, {"x", false}, {"", false},   {"4x", false},
        {"-1", false}, {"1", true},    {"99", true}, {" 7 ", true}, {"12.5", true}};
    for (const auto& [text, valid] : cases) {
        WriteSettings("3,9600\r\n");
        Show();
        // Each case counts its own messages: none if valid, one on leaving the field, two after
        // Save.
        prompts.Clear();
        Port()->setText(QLatin1String(text));
        // Leaving the field by Tab checks it.
        Port()->setFocus();
        QTest::keyClick(Port(), Qt::Key_Tab);
        const bool expectRefusal = !valid; // (a structured binding cannot be captured in C++17)
        // The refusal may come in a later turn of the event loop, so a bad value waits for it. A
        // good value passes at once.
        RunUntil([&] { return !expectRefusal || !prompts.Messages().empty(); });
        // One more round, so that a message wrongly raised for a good value, or a second one for a
        // bad value, would be seen.
        QCoreApplication::processEvents();
        if (valid) {
            EXPECT_TRUE(prompts.Messages().empty()) << text;
            continue;
        }
        ASSERT_EQ(prompts.Messages().size(), 1u) << text;
        EXPECT_EQ(prompts.Last().text,
                  QStringLiteral("Only a Number Between 1 and 99 can be Entered"));
        EXPECT_EQ(prompts.Last().title, QStringLiteral("Comm Port"));
        EXPECT_EQ(prompts.Last().icon, PromptIcon::Information);
        // The focus is back in the field after Tab had moved it on.
        EXPECT_EQ(QApplication::focusWidget(), Port()) << text;
        // Save refuses it too, and writes nothing.
        Press("cmdSave");
        EXPECT_EQ(prompts.Messages().size(), 2u) << text;
        EXPECT_EQ(ReadSettings(), QByteArray("3,9600\r\n")) << text;
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(SetupCommTest, TheSpinnerStepsWithinItsRange) {
    Show();
    auto* upd = Control<UpDownSpinner>(QStringLiteral("updCommPort"));
    EXPECT_EQ(upd->Minimum(), 1);
    EXPECT_EQ(upd->Maximum(), 99);
    Port()->setText(QStringLiteral("98"));
    upd->UpButton()->click();
    EXPECT_EQ(Port()->text(), QStringLiteral("99"));
    upd->UpButton()->click();
    // At the limit the value stays put; it does not wrap round to 1.
    EXPECT_EQ(Port()->text(), QStringLiteral("99"));
    Port()->setText(QStringLiteral("2"));
    QTest::keyClick(Port(), Qt::Key_Down); // the arrow keys in the field step it too
    EXPECT_EQ(Port()->text(), QStringLiteral("1"));
    upd->DownButton()->click();
    EXPECT_EQ(Port()->text(), QStringLiteral("1"));
    Port()->setText(QStringLiteral("x"));
    upd->UpButton()->click();
    // An unreadable text counts as 1, so one step up gives 2.
    EXPECT_EQ(Port()->text(), QStringLiteral("2"));
    // It starts from the number the port field's check reads, not from leading digits.
    Port()->setText(QStringLiteral("12abc"));
    upd->UpButton()->click();
    // Leading digits would have given 13. The field's check cannot read 12abc, so it counts as 1
    // and steps to 2.
    EXPECT_EQ(Port()->text(), QStringLiteral("2"));
}

// An arrow that cannot step any further is greyed out, whether the limit was typed or stepped
// to.
TEST_F(SetupCommTest, AnArrowAtItsLimitIsGreyedOut) {
    Show();
    auto* upd = Control<UpDownSpinner>(QStringLiteral("updCommPort"));
    // A text is judged by the number it stands for: 150 counts as 99, so up is off and down is on,
    // and x counts as 1, so it is the other way round.
    const struct {
        const char* text;
        bool up, down;
    } cases[] = {{"1", true, false},
                 {"2", true, true},
                 {"99", false, true},
                 {"150", false, true},
                 {"x", true, false}};
    for (const auto& c : cases) {
        // Setting the text is enough to update both arrows; neither has been clicked yet.
        Port()->setText(QLatin1String(c.text));
        EXPECT_EQ(upd->UpButton()->isEnabled(), c.up) << c.text;
        EXPECT_EQ(upd->DownButton()->isEnabled(), c.down) << c.text;
    }
    Port()->setText(QStringLiteral("98"));
    // Stepping to 99 turns the up arrow off, and stepping back to 98 turns it on again.
    upd->UpButton()->click();
    EXPECT_FALSE(upd->UpButton()->isEnabled());
    upd->DownButton()->click();
    EXPECT_TRUE(upd->UpButton()->isEnabled());
}

TEST_F(SetupCommTest, ASaveThatCannotWriteSaysSoAndKeepsTheOldFile) {
    WriteSettings("3,9600\r\n");
    const QString support = Path("Support");
    // Taking away write permission on the folder prevents new files in it, though the old file's
    // own permissions are unchanged. That Save then fails shows that it needs to create a file
    // there and does not write over the old one.
    QFile::setPermissions(support, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(support + QStringLiteral("/probe"));
    // If the probe file can be created, the permission has no effect for this user and the test
    // would prove nothing. It is removed and the permission restored before skipping.
    if (probe.open(QIODevice::WriteOnly)) { // root writes into read-only folders
        probe.remove();
        QFile::setPermissions(support, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
        GTEST_SKIP() << "a read-only folder does not stop this user";
    }
    Show();
    Port()->setText(QStringLiteral("4"));
    Press("cmdSave");
    // Restored ahead of the checks: a failed ASSERT leaves the test at once, and the folder would
    // stay read-only.
    QFile::setPermissions(support,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("SetupComm"));
    EXPECT_TRUE(prompts.Last().text.startsWith(QStringLiteral("Error Number = 75\r\n\r\n")));
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("RSPort.cfg")));
    EXPECT_EQ(ReadSettings(), QByteArray("3,9600\r\n"));
    EXPECT_TRUE(window->isVisible());
    // No partly written or temporary file is left beside the settings.
    EXPECT_EQ(QDir(support).entryList(QDir::Files), QStringList{QStringLiteral("RSPort.cfg")});
}

TEST_F(SetupCommTest, FilesThatCannotBeWrittenAreReportedAndTheWindowStays) {
    // A file where the settings folder belongs: nothing is written anywhere.
    MakeFolder("KDX51");
    Open();
    Show();
    QDir(Path("Support")).removeRecursively();
    // An ordinary file now has the folder's name, so the folder can be neither used nor created.
    WriteFile(Path("Support"), "not a folder");
    Press("cmdSave");
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("SetupComm"));
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("Support")));
    // KDX51 exists and could have been written, but the settings come first and their failure ends
    // the Save.
    EXPECT_FALSE(QFileInfo::exists(Path("KDX51/KALDEX.SFG")));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(link.OnlineMode); // the link stays closed, and the tool shows it
    EXPECT_GE(shell.setCommModeCalls, 1);

    // A folder where KALDEX.SFG belongs: the settings are written, the failure named.
    QFile::remove(Path("Support"));
    // Creates KDX96 with a folder named KALDEX.SFG inside, which cannot be opened for writing as a
    // file.
    MakeFolder("KDX96/KALDEX.SFG");
    prompts.Clear();
    Press("cmdSave");
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("SetupComm"));
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("KALDEX.SFG")));
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("KDX96")));
    // The Support folder no longer existed at this point, so Save created it. The settings stay
    // written although the later step failed.
    EXPECT_EQ(ReadSettings(), QByteArray("1, 9600 \r\n"));
    EXPECT_TRUE(window->isVisible());
}

// A FIFO in the settings file's place: the window does not wait for a writer, says why, and
// Save leaves the FIFO as it was.
TEST_F(SetupCommTest, AFifoInTheSettingsFilesPlaceIsNeitherOpenedNorReplaced) {
    MakeFolder("Support");
    const QString fifo = Path("Support/RSPort.cfg");
    ASSERT_TRUE(MakeFifo(fifo));
    // Opening a FIFO for reading blocks until something opens it for writing, so a window that
    // tried would hang the test; the watchdog is there for that case.
    WithFifoWatchdog({fifo}, [&] { Show(); });
    ASSERT_FALSE(prompts.Messages().empty());
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("is a FIFO")))
        << prompts.Last().text.toStdString();
    prompts.Clear();
    Port()->setText(QStringLiteral("4"));
    WithFifoWatchdog({fifo}, [&] { Press("cmdSave"); });
    ASSERT_FALSE(prompts.Messages().empty());
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("is a FIFO")));
    // Replacing the settings by renaming a new file over them would have left a regular file here.
    EXPECT_EQ(NodeKind(fifo), mode_t(S_IFIFO));
}

TEST_F(SetupCommTest, ShowsTheDeviceOfThePortNumberAndWhichArePresent) {
    const QString present = Path("adapter");
    // An empty ordinary file is enough, because present means that the path exists.
    WriteFile(present, "");
    qputenv("QUARVELTA_COM4", present.toLocal8Bit());
    qputenv("QUARVELTA_COM5", Path("unplugged").toLocal8Bit());
    WriteSettings("4,9600");
    Show();
    auto* device = Control<QLabel>(QStringLiteral("lblPortDevice"));
    auto* list = Control<QLabel>(QStringLiteral("lblPortsPresent"));
    EXPECT_EQ(device->text(), QStringLiteral("= %1 (present)").arg(present));
    EXPECT_TRUE(list->text().contains(QStringLiteral("4 = %1").arg(present)));
    Port()->setText(QStringLiteral("5"));
    EXPECT_EQ(device->text(), QStringLiteral("= %1 (not present)").arg(Path("unplugged")));
    Port()->setText(QStringLiteral("x"));
    // Without a readable number there is no device to name, so the label is empty.
    EXPECT_TRUE(device->text().isEmpty());
    // Plugged in while the window is open.
    WriteFile(Path("unplugged"), "");
    // The number goes from x back to 5, and that change looks the device up afresh: the path that
    // was absent a moment ago now counts as present.
    Port()->setText(QStringLiteral("5"));
    EXPECT_EQ(device->text(), QStringLiteral("= %1 (present)").arg(Path("unplugged")));
    // The variables belong to the process and would otherwise change what later tests see for
    // ports 4 and 5.
    qunsetenv("QUARVELTA_COM4");
    qunsetenv("QUARVELTA_COM5");
}

// Find Board: boards simulated on pseudo-terminals, their port numbers mapped to them, and
// only those port numbers looked at.
TEST_F(SetupCommTest, FindBoardAsksFirstAndNoSendsNothing) {
    PtyBoard pty;
    ScopedPortMapping mapped({{1, pty.Device()}});
    Show();
    window->SetProbePorts({1});
    Press("cmdFindBoard"); // answered No
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Find Board"));
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Question);
    EXPECT_EQ(prompts.Last().buttons, PromptButtons::YesNo);
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("attention byte (FF)")));
    // No byte reached the board: the question comes before any port is greeted.
    EXPECT_EQ(pty.StopAndCountReceived(), 0);
    EXPECT_FALSE(Control<QLabel>(QStringLiteral("lblFindBoard"))->isVisible());
}

TEST_F(SetupCommTest, FindBoardFillsInThePortAndSpeedOfTheOneBoardThatAnswered) {
    // One board answers at 19200 and the other takes bytes without answering. With the missing
    // device of port 5 that gives three outcomes: found, no answer and absent.
    PtyBoard at19200(19200), silent(0, true);
    ScopedPortMapping mapped(
        {{3, at19200.Device()}, {4, silent.Device()}, {5, Path("no-such-device")}});
    WriteSettings("1,9600\r\n");
    Show();
    window->SetProbePorts({3, 4, 5});
    prompts.Answer(PromptAnswer::Yes);
    QTest::keyClick(window.get(), Qt::Key_F, Qt::AltModifier);
    // The search has to wait for silent ports, so the test allows it up to ten seconds and takes
    // the result label's appearance as the end.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Control<QLabel>(QStringLiteral("lblFindBoard"))->isVisible(); }, 10000));
    // The window opened with port 1 at 9600, so both values were changed by the search.
    EXPECT_EQ(Port()->text(), QStringLiteral("3"));
    EXPECT_TRUE(Speed(1)->isChecked());
    const QString found = Control<QLabel>(QStringLiteral("lblFindBoard"))->text();
    EXPECT_TRUE(found.startsWith(
        QStringLiteral("1 board found: port 3 (%1) at 19200 bit/s.\n").arg(at19200.Device())))
        << found.toStdString();
    EXPECT_TRUE(found.contains(
        QStringLiteral("Port 4 (%1): no answer at 9600 or 19200 bit/s").arg(silent.Device())));
    EXPECT_FALSE(found.contains(QStringLiteral("Port 5"))) << "absent ports are not listed";
    EXPECT_EQ(ReadSettings(), QByteArray("1,9600\r\n")) << "only Save writes";
    EXPECT_EQ(silent.StopAndCountReceived(), 2); // the greeting at each speed, nothing else
    Press("cmdSave");
    EXPECT_EQ(ReadSettings(), QByteArray("3, 19200 \r\n"));
    // This is the fixture's own board, behind the tool's link, not one of the two on
    // pseudo-terminals.
    EXPECT_EQ(board.BytesReceived(), 0); // the tool's own link was not used
}

TEST_F(SetupCommTest, FindBoardWhileOnlineClosesTheLinkFirstAndFillsNothingForTwoBoards) {
    PtyBoard first, second;
    ScopedPortMapping mapped({{7, first.Device()}, {8, second.Device()}});
    Open();
    Show();
    window->SetProbePorts({7, 8});
    prompts.Answer(PromptAnswer::Yes);
    // Remembered because opening the link and the window may already have counted; the check below
    // compares the difference.
    const int modeCalls = shell.setCommModeCalls;
    Press("cmdFindBoard");
    EXPECT_TRUE(prompts.Messages().front().text.startsWith(
        QStringLiteral("The link to the board on port 1 is closed first.\r\r")));
    EXPECT_FALSE(link.OnlineMode);
    EXPECT_EQ(shell.setCommModeCalls, modeCalls + 1); // the tool shows it is offline
    EXPECT_EQ(board.SentBytes(), Bytes({0xFF}));      // the goodbye on the tool's link
    // With two answers there is no single right port, so the field keeps what it had and the label
    // lists the boards.
    EXPECT_EQ(Port()->text(), QStringLiteral("1"));
    EXPECT_TRUE(Control<QLabel>(QStringLiteral("lblFindBoard"))
                    ->text()
                    .startsWith(QStringLiteral("2 boards found: port 7")));
    // Save reconnects, as after any change made while online.
    Press("cmdSave");
    // The search closed the link, but the window was opened online, so Save connects again.
    EXPECT_TRUE(link.OnlineMode);
}

} // namespace
} // namespace quarvelta::test
