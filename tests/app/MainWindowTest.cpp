// The main window: menus, start-up, modes, window switching and shutdown.
#include "support/ShellFixture.h"

#include "data/SetupFile.h"
#include "ui/uiHelpViewer.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>

namespace quarvelta::test {
namespace {

using MainWindowTest = ShellFixture;

// One expected menu item. The name is the object name used for the lookup, the caption includes
// its & mnemonic, and an empty key means that the item has no shortcut.
struct MenuRow {
    const char* name;
    const char* caption;
    const char* key;
    bool enabled;
    bool checked;
};

// Every item with its caption, shortcut and state after start-up. Items whose windows are not
// part of the tool yet are present and disabled.
const MenuRow kMenu[] = {
    {"mnuFile", "&File", "", true, false},
    {"mnuFileNew", "&New...", "Ctrl+N", true, false},
    {"mnuFileOpen", "&Open...", "Ctrl+O", true, false},
    {"mnuFileSave", "&Save", "Ctrl+S", true, false},
    {"mnuFileSaveAs", "Save &As...", "", true, false},
    {"mnuFileExport", "Export Shift Data...", "Ctrl+X", true, false},
    {"mnuFileUpload", "&Upload (save) Data", "", true, false},
    {"mnuFileUploadData(0)", "Set-up Data", "", true, false},
    {"mnuFileUploadData(1)", "Shift Data", "", true, false},
    {"mnuFileUploadData(2)", "Label Data", "", true, false},
    {"mnuFileUploadData(4)", "All", "", true, false},
    {"mnuFileDownloadProgram", "&Download Program", "", true, false},
    {"mnuFileUploadProgram", "Upload Program...", "", true, false},
    {"mnuFileDownload", "Dow&nload (restore) Data", "", true, false},
    {"mnuFileDownloadData(0)", "Set-up Data", "", true, false},
    {"mnuFileDownloadData(1)", "Shift Data", "", true, false},
    {"mnuFileDownloadData(2)", "Label Data", "", true, false},
    {"mnuFileDownloadData(4)", "All", "", true, false},
    {"mnuFileCompare", "Co&mpare with Controller...", "", true, false},
    {"mnuFilePrintSetup", "&Report Setup", "", true, false},
    {"mnuFilePrint", "&Print Report...", "Ctrl+P", true, false},
    {"mnuFilePrintPreview", "Print Pre&view...", "", true, false},
    {"mnuFileExportPdf", "Export Report as PDF...", "", true, false},
    {"mnuFileExit", "E&xit", "", true, false},
    {"mnuEdit", "&Edit", "", true, false},
    {"mnuEditOfflineEditing", "Enable &Offline Editing", "F2", true, false},
    {"mnuEditCommPort", "Co&mm Port", "Ctrl+M", true, false},
    {"mnuEditPasscode", "Color Control Passcode", "", false, false},
    {"mnuView", "&View", "", true, false},
    {"mnuViewTargetBoardStatus", "&Target Board Interface", "", true, false},
    {"mnuViewOnline", "O&nline Data", "F3", true, false},
    {"mnuViewOffline", "O&ffline Data", "F4", true, true},
    {"mnuWindow", "&Window", "", true, false},
    {"mnuWindowForm(0)", "&1 Main Display", "", true, true},
    {"mnuWindowForm(1)", "&2 Set-up Parameters", "", true, false},
    {"mnuWindowForm(2)", "&3 Shift Data", "", true, false},
    {"mnuWindowForm(3)", "&4 Color Control", "", true, false},
    {"mnuWindowForm(4)", "&5 I/O States", "", true, false},
    {"mnuHelp", "&Help", "", true, false},
    {"mnuHelpHelpTopics", "&Help Topics", "Ctrl+H", true, false},
    {"mnuHelpAbout", "&About QUARVELTA", "", true, false},
};

// Looks up each row's action by object name and compares all its properties. An empty key gives an
// empty QKeySequence, so the comparison also fails when an item has a shortcut that the table does
// not list.
TEST_F(MainWindowTest, MenusHaveTheirCaptionsKeysAndInitialStates) {
    for (const MenuRow& r : kMenu) {
        // Adds the item's name to a failure message, since all rows fail on the same source lines.
        SCOPED_TRACE(r.name);
        QAction* a = Item(QString::fromLatin1(r.name));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromLatin1(r.caption));
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(r.key)));
        EXPECT_EQ(a->isEnabled(), r.enabled);
        EXPECT_EQ(a->isChecked(), r.checked);
    }
    // Separators have object names too. Number 3 of the upload and download groups is one of them,
    // which is why the table goes from (2) to (4) there.
    for (const char* sep :
         {"mnuFileSeparator1", "mnuFileSeparator2", "mnuFileSeparator3", "mnuFileSeparator4",
          "mnuFileUploadData(3)", "mnuFileDownloadData(3)", "mnuEditSeparator1",
          "mnuEditSeparator2", "mnuViewSep1", "mnuHelpSeparator0"})
        EXPECT_TRUE(Item(QString::fromLatin1(sep))->isSeparator()) << sep;
}

// Checks the state right after start-up, then lets the cycles run and checks that the link was
// left alone.
TEST_F(MainWindowTest, StartsOfflineUnnamedAndSendsNothing) {
    EXPECT_EQ(main->Caption(), QStringLiteral("QUARVELTA - [unnamed]"));
    EXPECT_TRUE(main->windowTitle().startsWith(main->Caption()));
    EXPECT_EQ(Mode(), QStringLiteral("OFFLINE"));
    // Just the label so far; the text behind it comes with the updates further down.
    EXPECT_EQ(Status(), QStringLiteral("System Message:"));
    EXPECT_FALSE(main->Panel(3)->text().isEmpty());
    EXPECT_FALSE(main->Panel(4)->text().isEmpty());
    EXPECT_EQ(main->findChild<QStatusBar*>(QStringLiteral("sbrMain")), main->statusBar());
    EXPECT_EQ(main->findChild<QTimer*>(QStringLiteral("tmrBackgroungUpdate")),
              &main->BackgroundTimer());
    EXPECT_EQ(main->BackgroundTimer().interval(), 500);
    ASSERT_NE(MainDisplay(), nullptr);
    EXPECT_EQ(main->Area()->subWindowList().size(), 1);
    EXPECT_TRUE(u.gFileUntitled);
    EXPECT_TRUE(report.gReportSetup && report.gReportShift && report.gReportLabels);
    EXPECT_TRUE(report.gReportAllLabels);
    // While the file is untitled the path holds a pattern in the test's folder, not the name of a
    // file.
    EXPECT_EQ(u.gFileNamePath, QDir(dir.path()).absoluteFilePath(QStringLiteral("*.sdt")));

    // The window's own cycles and the timer run for a while: still nothing is sent.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        RefreshTurn();
        main->BackgroundUpdate();
    }
    // Two separate proofs: the board got no byte, and the port was not even opened.
    EXPECT_EQ(board.BytesReceived(), 0);
    EXPECT_EQ(port.OpenCount(), 0);
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_EQ(Status(), QStringLiteral("System Message:  Program is Currently OFFLINE"));
}

// The ways in which a user can switch the mode; ModeSwitch runs its test once for each.
enum class Way { Menu, Key, Panel };

class ModeSwitch : public MainWindowTest, public ::testing::WithParamInterface<Way> {};

TEST_P(ModeSwitch, GoesOnlineAndOffline) {
    // The menu and the keys have a separate command for each direction. The panel has one click
    // for both, so that case ignores the argument and depends on the order of the calls: the first
    // click goes online, the second goes back.
    const auto toggle = [&](bool online) {
        switch (GetParam()) {
        case Way::Menu:
            Item(online ? QStringLiteral("mnuViewOnline") : QStringLiteral("mnuViewOffline"))
                ->trigger();
            break;
        case Way::Key:
            EXPECT_TRUE(PressKey(online ? Qt::Key_F3 : Qt::Key_F4));
            break;
        case Way::Panel:
            Click(main->Panel(2));
            break;
        }
    };
    toggle(true);
    EXPECT_EQ(Mode(), QStringLiteral("ONLINE"));
    EXPECT_TRUE(main->Link().OnlineMode);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_TRUE(Item(QStringLiteral("mnuViewOnline"))->isChecked());
    EXPECT_FALSE(Item(QStringLiteral("mnuViewOffline"))->isChecked());
    // An assertion that stops the test, because at(0) on an empty array is not allowed.
    ASSERT_FALSE(board.SentBytes().isEmpty());
    // The cast matters: QByteArray holds char, and where char is signed the byte 0xFF would read
    // as -1 and not equal 255.
    EXPECT_EQ(uint8_t(board.SentBytes().at(0)), 0xFF); // the greeting

    toggle(false);
    EXPECT_EQ(Mode(), QStringLiteral("OFFLINE"));
    EXPECT_FALSE(main->Link().OnlineMode);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(Item(QStringLiteral("mnuViewOnline"))->isChecked());
    EXPECT_TRUE(Item(QStringLiteral("mnuViewOffline"))->isChecked());
    // The passcode item starts disabled and has to be disabled again after an online period.
    EXPECT_FALSE(Item(QStringLiteral("mnuEditPasscode"))->isEnabled());
    EXPECT_TRUE(prompts.Messages().empty());
}

// The function names each run after its way, as in Ways/ModeSwitch.GoesOnlineAndOffline/F3F4.
// GoogleTest needs these names to be unique and made of letters, digits and underscores, hence
// F3F4 without a slash.
INSTANTIATE_TEST_SUITE_P(Ways, ModeSwitch, ::testing::Values(Way::Menu, Way::Key, Way::Panel),
                         [](const auto& info) {
                             switch (info.param) {
                             case Way::Menu:
                                 return std::string("Menu");
                             case Way::Key:
                                 return std::string("F3F4");
                             case Way::Panel:
                                 return std::string("ModePanel");
                             }
                             // Not reached for the three values above; it gives the function a
                             // result on every path.
                             return std::string();
                         });

// Between two panels there is one line, and nothing else: no frame of a panel's own, no gap.
TEST_F(MainWindowTest, StatusPanelsAreSeparatedBySingleLines) {
    // The layout settles when the resize events are handled, so the geometry is read after
    // processEvents().
    main->resize(1024, 720);
    QCoreApplication::processEvents();
    QList<QFrame*> lines;
    // The search finds every frame in the status bar, at any depth, so the shape picks out the
    // dividing lines.
    for (QFrame* f : main->statusBar()->findChildren<QFrame*>())
        if (f->frameShape() == QFrame::VLine)
            lines << f;
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(main->Panel(i)->frameShape(), QFrame::NoFrame) << i;
    ASSERT_EQ(lines.size(), 3);
    // findChildren() promises no order from left to right, so the lines are sorted by position to
    // pair each with its gap.
    std::sort(lines.begin(), lines.end(),
              [](QFrame* a, QFrame* b) { return a->geometry().x() < b->geometry().x(); });
    for (int i = 0; i < 3; ++i) {
        const QRect left = main->Panel(i + 1)->geometry();
        const QRect right = main->Panel(i + 2)->geometry();
        // QRect::right() is left + width - 1, the last column inside the rectangle. A panel at x =
        // 0 with a width of 100 has right() = 99, so the line next to it must start at 100; a
        // larger number would be a gap, a smaller one an overlap.
        EXPECT_EQ(lines[i]->geometry().left(), left.right() + 1) << i;
        EXPECT_EQ(right.left(), lines[i]->geometry().right() + 1) << i;
    }
}

// A board that does not answer: the window goes on painting during the link's wait, with the
// busy cursor and a word in the status panel, and both go when the wait ends.
TEST_F(MainWindowTest, LongWaitForTheBoardKeepsTheWindowAliveAndSaysSo) {
    // The simulated board now gives no answer, so going online runs into the link's wait.
    board.Faults().silent = true;
    QString statusDuringWait;
    bool busyCursor = false;
    int clockTicks = 0;
    QTimer during;
    during.setInterval(0);
    // A timer with interval 0 fires on each turn of the event loop. The test does not turn the
    // loop itself between start() and stop(), so the ticks come from inside trigger(), while the
    // link handles events during its wait.
    QObject::connect(&during, &QTimer::timeout, [&] {
        ++clockTicks;
        // Keeps the first status seen and the cursor that went with it; later ticks are just
        // counted.
        if (!statusDuringWait.isEmpty())
            return;
        statusDuringWait = Status();
        busyCursor = QApplication::overrideCursor() != nullptr &&
                     QApplication::overrideCursor()->shape() == Qt::BusyCursor;
    });
    during.start();
    const QString before = Status();
    Item(QStringLiteral("mnuViewOnline"))->trigger(); // the retry question is answered Cancel
    during.stop();
    EXPECT_EQ(statusDuringWait, QStringLiteral("Waiting for the target board ..."));
    EXPECT_TRUE(busyCursor);
    EXPECT_GT(clockTicks, 1); // timers ran while the link waited
    // The waiting text was temporary: the status must be what it was before the attempt.
    EXPECT_EQ(Status(), before);
    // Override cursors form a stack, so a null result shows that the busy cursor was taken off as
    // often as it was set.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Mode(), QStringLiteral("OFFLINE"));
}

// Panel 2 is the one that switches the mode; the other three must neither change it nor open the
// port.
TEST_F(MainWindowTest, ClicksOnOtherPanelsDoNothing) {
    for (int i : {1, 3, 4})
        Click(main->Panel(i));
    EXPECT_EQ(Mode(), QStringLiteral("OFFLINE"));
    EXPECT_EQ(port.OpenCount(), 0);
}

// An open error must leave every sign of the mode at offline: the panel, both check marks, the
// passcode item and the link's own flag.
TEST_F(MainWindowTest, FailedOpenLeavesOffline) {
    // Makes the next attempt to open the port fail with this error.
    port.SetOpenError(PortError{8002, QStringLiteral("QUARVELTA.SerialPort"),
                                QStringLiteral("/dev/ttyS0: no such device")});
    Item(QStringLiteral("mnuViewOnline"))->trigger();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Comm Port Error"));
    EXPECT_EQ(Mode(), QStringLiteral("OFFLINE"));
    EXPECT_TRUE(Item(QStringLiteral("mnuViewOffline"))->isChecked());
    EXPECT_FALSE(Item(QStringLiteral("mnuViewOnline"))->isChecked());
    EXPECT_FALSE(Item(QStringLiteral("mnuEditPasscode"))->isEnabled());
    EXPECT_FALSE(main->Link().OnlineMode);

    main->BackgroundUpdate();
    // After a failed attempt the status names the fault, where a tool that has not tried to go
    // online says that it is offline.
    EXPECT_EQ(Status(), QStringLiteral("System Message:  Comm Fault with R2600"));
    // The refresh keeps the tool offline without asking again.
    RefreshTurn(3);
    EXPECT_EQ(Mode(), QStringLiteral("OFFLINE"));
    // Still the one message from the failed open: the refresh turns added none.
    EXPECT_EQ(prompts.Messages().size(), 1u);
}

// Goes through the three outcomes in turn: No returns false, Yes returns true, and when already
// online the result is true without a question.
TEST_F(MainWindowTest, SwitchToOnlinePromptAsksOnlyWhileOffline) {
    EXPECT_FALSE(main->SwitchToOnline()); // unanswered: No
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Program is Currently OFFLINE\r\n\r\n"
                                                  "Do You Wish to Switch to ONLINE MODE to "
                                                  "Continue?"));
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Program Offline"));
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Question);
    EXPECT_EQ(prompts.Last().buttons, PromptButtons::YesNo);
    EXPECT_EQ(port.OpenCount(), 0);

    // Yes goes online; the caller continues even when the link did not open.
    port.SetOpenError(PortError{8002, QStringLiteral("QUARVELTA.SerialPort"),
                                QStringLiteral("/dev/ttyS0: no such device")});
    prompts.Answer(PromptAnswer::Yes);
    // True tells the caller that the user agreed, not that the link is up: the open fails here and
    // the mode stays OFFLINE.
    EXPECT_TRUE(main->SwitchToOnline());
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Comm Port Error"));
    EXPECT_EQ(Mode(), QStringLiteral("OFFLINE"));

    // Takes the open error away again, so that the port can be opened.
    port.SetOpenError(std::nullopt);
    GoOnline();
    EXPECT_TRUE(main->SwitchToOnline());
    EXPECT_TRUE(prompts.Messages().empty());
}

// Turns the option on with the key and off through the menu, which shows that both work on the
// same state.
TEST_F(MainWindowTest, OfflineEditingTogglesItsCheckAndTheFlag) {
    EXPECT_TRUE(PressKey(Qt::Key_F2));
    EXPECT_TRUE(Item(QStringLiteral("mnuEditOfflineEditing"))->isChecked());
    EXPECT_TRUE(u.gOfflineEditing);
    Item(QStringLiteral("mnuEditOfflineEditing"))->trigger();
    EXPECT_FALSE(u.gOfflineEditing);
}

TEST_F(MainWindowTest, WindowSwitchingKeepsExactlyOneChildOpen) {
    // Counts how often the factory below runs, to tell a window that was kept from one that was
    // built again.
    int made = 0;
    // Puts a plain widget in place of child window 2, so the test covers the switching and not the
    // contents of that window.
    main->SetChildWindow(2, [&made](ShellContext&) {
        ++made;
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("frmData"));
        return w;
    });
    // Reads the check marks of all five window items at once. Comparing the whole list shows that
    // the right item is checked and that no other one stayed checked.
    const auto checks = [&] {
        std::vector<bool> c;
        for (int i = 0; i < 5; ++i)
            c.push_back(Item(QStringLiteral("mnuWindowForm(%1)").arg(i))->isChecked());
        return c;
    };
    // Becomes null when the window is destroyed, which tells a deleted child from one that is
    // merely hidden.
    QPointer<QWidget> first = main->CurrentChild();

    // The item of the window already shown does nothing.
    Item(QStringLiteral("mnuWindowForm(0)"))->trigger();
    EXPECT_EQ(main->CurrentChild(), first.data());
    EXPECT_EQ(checks(), (std::vector<bool>{true, false, false, false, false}));

    Item(QStringLiteral("mnuWindowForm(2)"))->trigger();
    // A window given to deleteLater() lives on until its deferred delete is handled. Sending these
    // events now makes the checks below see the final state.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(main->CurrentChildIndex(), 2);
    EXPECT_EQ(main->CurrentChild()->objectName(), QStringLiteral("frmData"));
    EXPECT_EQ(main->Area()->subWindowList().size(), 1);
    EXPECT_EQ(checks(), (std::vector<bool>{false, false, true, false, false}));

    Item(QStringLiteral("mnuWindowForm(2)"))->trigger();
    // Choosing the window that is already shown did not call the factory a second time.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(checks(), (std::vector<bool>{false, false, true, false, false}));

    // Back to the Main Display: a new window, which refreshes itself.
    Item(QStringLiteral("mnuWindowForm(0)"))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(MainDisplay(), nullptr);
    EXPECT_NE(MainDisplay(), first.data());
    EXPECT_TRUE(MainDisplay()->Refresh().Active());
    EXPECT_EQ(main->Area()->subWindowList().size(), 1);
    EXPECT_EQ(checks(), (std::vector<bool>{true, false, false, false, false}));
}

// Covers both ways out: the title bar has no close button, and a close() from code is refused.
TEST_F(MainWindowTest, ChildWindowCannotBeClosedByItself) {
    QMdiSubWindow* sub = main->Area()->subWindowList().at(0);
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowCloseButtonHint);
    // close() returns false when the widget does not accept the close event.
    EXPECT_FALSE(sub->close());
    // Carries out any delete that the refused close may have scheduled, so that the window is not
    // found merely because its end was still pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(MainDisplay(), nullptr);
    EXPECT_TRUE(MainDisplay()->isVisible());
}

TEST_F(MainWindowTest, HelpTopicsShowsTheManualInsideTheTool) {
    // QFile::copy() does not create folders, so the target folder has to exist first.
    QDir().mkpath(dir.path() + QStringLiteral("/Help"));
    // The manual comes from the source tree. QUARVELTA_SOURCE_DIR must be a string literal,
    // because it is joined with the path by placing the two side by side.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUARVELTA_SOURCE_DIR "/Help/QUARVELTA.html"),
                            dir.path() + QStringLiteral("/Help/QUARVELTA.html")));
    EXPECT_TRUE(PressKey(Qt::Key_H, Qt::ControlModifier));
    ASSERT_NE(main->Help(), nullptr);
    EXPECT_TRUE(main->Help()->isVisible());
    EXPECT_TRUE(main->Help()->findChild<QWidget*>(QStringLiteral("txtHelp")) != nullptr);
    EXPECT_TRUE(prompts.Messages().empty());
}

// No manual is copied into the test's folder here, so the same command ends in a message that
// names the file.
TEST_F(MainWindowTest, MissingHelpFileIsReported) {
    Item(QStringLiteral("mnuHelpHelpTopics"))->trigger();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("QUARVELTA.html")));
}

// --- File commands through the window ---

TEST_F(MainWindowTest, SaveAsNamesTheFileInTheCaption) {
    const QString path = dir.path() + QStringLiteral("/line3.sdt");
    // The answer is queued before the key is pressed, because the dialog is asked for and answered
    // within that one call.
    dialogs.Answer(path);
    EXPECT_TRUE(PressKey(Qt::Key_S, Qt::ControlModifier)); // untitled: Save runs Save As
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_TRUE(dialogs.calls[0].save);
    // Description and pattern are separated by bars, with one more bar at the end.
    EXPECT_EQ(dialogs.calls[0].filter, QStringLiteral("Setup Files(*.sdt)|*.sdt|"));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(main->Caption(), QStringLiteral("QUARVELTA - [line3.sdt]"));
    EXPECT_TRUE(main->windowTitle().startsWith(main->Caption()));
}

// Goes to another child and back, since each switch replaces the child window and must leave the
// file name in the title.
TEST_F(MainWindowTest, CaptionOfASavedFileSurvivesWindowSwitching) {
    main->SetChildWindow(2, [](ShellContext&) { return new QWidget; });
    dialogs.Answer(dir.path() + QStringLiteral("/line3.sdt"));
    Item(QStringLiteral("mnuFileSaveAs"))->trigger();
    for (int i : {2, 0}) {
        Item(QStringLiteral("mnuWindowForm(%1)").arg(i))->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(main->windowTitle().startsWith(QStringLiteral("QUARVELTA - [line3.sdt]")))
            << main->windowTitle().toStdString();
    }
}

// One form of the caption, from start-up on: base caption + file caption, whichever child window
// is open and maximized.
TEST_F(MainWindowTest, CaptionHasOneFormAtStartUpAndAfterEveryFileCommand) {
    // This child has a title of its own. Qt adds the title of a maximized MDI child to that of the
    // main window, which would give a second form of the caption; the title is therefore compared
    // as a whole and not by its beginning.
    main->SetChildWindow(2, [](ShellContext&) {
        auto* w = new QWidget;
        w->setWindowTitle(QStringLiteral("Shift Data"));
        return w;
    });
    // Pending deletes are carried out first, so that a child on its way out has no more influence
    // on the title.
    const auto title = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return main->windowTitle().toStdString();
    };
    EXPECT_EQ(title(), "QUARVELTA - [unnamed]");
    Item(QStringLiteral("mnuWindowForm(2)"))->trigger();
    // The child widget sits inside its QMdiSubWindow, and it is this parent that has to be
    // maximized.
    main->CurrentChild()->parentWidget()->showMaximized();
    EXPECT_EQ(title(), "QUARVELTA - [unnamed]");
    dialogs.Answer(dir.path() + QStringLiteral("/line3.sdt"));
    Item(QStringLiteral("mnuFileSaveAs"))->trigger();
    EXPECT_EQ(title(), "QUARVELTA - [line3.sdt]");
    Item(QStringLiteral("mnuWindowForm(0)"))->trigger();
    EXPECT_EQ(title(), "QUARVELTA - [line3.sdt]");
    Item(QStringLiteral("mnuFileNew"))->trigger();
    EXPECT_EQ(title(), "QUARVELTA - [unnamed]");
}

// A file named on the command line: loaded and in the caption as after File > Open; a file that
// cannot be read gets File > Open's message and the window goes on unnamed.
TEST_F(MainWindowTest, FileNamedAtStartOpensAsFileOpenDoes) {
    DataSet edited = u.gDefaultDataSet;
    // A single value that differs from the defaults tells the loaded file from an untouched data
    // set.
    edited.Value[20] = 77;
    const QString good = dir.path() + QStringLiteral("/line3.sdt");
    ASSERT_TRUE(WriteSetupFile(good, edited));
    main->OpenFileAtStart(good);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("QUARVELTA - [line3.sdt]"));
    EXPECT_EQ(u.gDataSet.Value[20], 77);
    EXPECT_EQ(u.gFileNamePath, good);
    EXPECT_TRUE(prompts.Messages().empty());
    // The path was given, so no file dialog may come up.
    EXPECT_TRUE(dialogs.calls.empty());

    // Back to an unnamed file with default values, a known state against which the failed open is
    // checked.
    Item(QStringLiteral("mnuFileNew"))->trigger();
    const QString missing = dir.path() + QStringLiteral("/gone.sdt");
    main->OpenFileAtStart(missing);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    // Just the beginning and the path are compared; text that follows the path is left open.
    EXPECT_TRUE(prompts.Last().text.startsWith(
        QStringLiteral("The set-up file could not be opened:\r\n") + missing));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("QUARVELTA - [unnamed]"));
    // The failed open left the defaults in place: no 77 from the file opened before, and nothing
    // half loaded.
    EXPECT_EQ(u.gDataSet.Value[20], u.gDefaultDataSet.Value[20]);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(dialogs.calls.empty());
}

// The button is there to receive the focus from code, so it must be able to hold it while staying
// out of the user's sight and reach.
TEST_F(MainWindowTest, FocusSinkTakesTheFocusWithoutBeingSeenOrTabbedTo) {
    auto* sink = Control<QPushButton>(QStringLiteral("cmdDefault"));
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(sink->text(), QStringLiteral("-"));
    // Asks for the area that can really be seen; isVisible() would not do, as it can be true for a
    // widget that is completely covered or clipped.
    EXPECT_TRUE(sink->visibleRegion().isEmpty());
    // Qt::NoFocus shuts out Tab and mouse clicks, but setFocus() from code still works, as the end
    // of the test shows.
    EXPECT_EQ(sink->focusPolicy(), Qt::NoFocus);
    auto* reset = Control<QPushButton>(QStringLiteral("cmdAlarmReset"));
    // A disabled widget cannot take the focus, so the button is enabled before it serves as the
    // place the focus is moved from.
    reset->setEnabled(true);
    reset->setFocus();
    sink->setFocus();
    EXPECT_TRUE(sink->hasFocus());
}

// Saying Yes and then cancelling Save As must stop the whole command, or the unsaved change would
// be lost.
TEST_F(MainWindowTest, YesThenCancelledSaveAsAbandonsOpenAndNew) {
    // The unsaved change makes both commands ask. The second round relies on the first having left
    // it in place.
    u.gDataSet.Value[20] = 9;
    for (const char* item : {"mnuFileOpen", "mnuFileNew"}) {
        SCOPED_TRACE(item);
        // Emptied in each round, so that the count below belongs to the current item.
        dialogs.calls.clear();
        prompts.Answer(PromptAnswer::Yes);
        // An empty optional stands for a dialog that the user cancelled.
        dialogs.Answer(std::nullopt);
        Item(QString::fromLatin1(item))->trigger();
        ASSERT_EQ(dialogs.calls.size(), 1u); // only the Save As dialog, never the Open one
        EXPECT_TRUE(dialogs.calls[0].save);
        // Neither command went on: Open would have loaded other values, and New would have set the
        // defaults.
        EXPECT_EQ(u.gDataSet.Value[20], 9);
        EXPECT_EQ(main->Caption(), QStringLiteral("QUARVELTA - [unnamed]"));
    }
}

// --- Shutdown ---

class ShutdownTest : public MainWindowTest {
protected:
    // Every shutdown test starts online with an unsaved change, so closing has both a question to
    // ask and a link to end. The base class goes first, because it sets up the window and the
    // board used here.
    void SetUp() override {
        MainWindowTest::SetUp();
        GoOnline();
        u.gDataSet.Value[8] = 321; // an unsaved change
    }
    // Whether a set-up file lies directly in the test's folder; folders below it are not searched.
    bool FilesIn() const {
        return !QDir(dir.path()).entryList({QStringLiteral("*.sdt")}, QDir::Files).isEmpty();
    }
};

// Cancel must be decided before anything is taken down: the window, the child, the port and the
// online mode are all still there afterwards.
TEST_F(ShutdownTest, CancelKeepsEverything) {
    prompts.Answer(PromptAnswer::Cancel);
    EXPECT_FALSE(main->close());
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Save Changes to File?"));
    EXPECT_EQ(prompts.Last().buttons, PromptButtons::YesNoCancel);
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(main->IsShutDown());
    EXPECT_EQ(Mode(), QStringLiteral("ONLINE"));
    EXPECT_TRUE(port.IsOpen());
    EXPECT_NE(MainDisplay(), nullptr);
    EXPECT_EQ(u.gDataSet.Value[8], 321);
}

// Without saving, the shutdown still runs in full: the link is ended, the port closed and the
// child window removed, with no file dialog on the way.
TEST_F(ShutdownTest, NoEndsWithoutWritingAFile) {
    prompts.Answer(PromptAnswer::No);
    EXPECT_TRUE(main->close());
    EXPECT_TRUE(main->IsShutDown());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(main->Link().OnlineMode);
    EXPECT_TRUE(main->Area()->subWindowList().isEmpty());
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_FALSE(FilesIn());
    // The link said goodbye before closing.
    ASSERT_FALSE(board.SentBytes().isEmpty());
    // The same byte that greets the board on going online is also the last one sent; the cast is
    // needed here for the same reason as there.
    EXPECT_EQ(uint8_t(board.SentBytes().back()), 0xFF);
}

// Reads the file back from disk, which shows that the change was written before the program ended
// and not just kept in memory.
TEST_F(ShutdownTest, YesSavesThenEnds) {
    const QString path = dir.path() + QStringLiteral("/kept.sdt");
    prompts.Answer(PromptAnswer::Yes);
    dialogs.Answer(path);
    EXPECT_TRUE(main->close());
    EXPECT_TRUE(main->IsShutDown());
    const SdtReadResult r = ReadSetupFile(path);
    ASSERT_EQ(r.status, SdtStatus::Valid);
    EXPECT_EQ(r.data.Value[8], 321);
}

// A cancelled Save As counts as a cancelled shutdown. The link stays open, and the data set still
// counts as changed, so a later close can ask again.
TEST_F(ShutdownTest, YesThenCancelledSaveAsAbandonsTheShutdown) {
    prompts.Answer(PromptAnswer::Yes);
    dialogs.Answer(std::nullopt);
    EXPECT_FALSE(main->close());
    EXPECT_FALSE(main->IsShutDown());
    EXPECT_EQ(Mode(), QStringLiteral("ONLINE"));
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(u.gDataSet.Value[8], 321);
    EXPECT_TRUE(u.DataSetChanged());
    EXPECT_EQ(main->Caption(), QStringLiteral("QUARVELTA - [unnamed]"));
    EXPECT_TRUE(main->windowTitle().startsWith(main->Caption()));
}

TEST_F(ShutdownTest, YesThenFailedSaveTellsTheUserAndAbandonsTheShutdown) {
    prompts.Answer(PromptAnswer::Yes);
    // The folders do not exist, so the dialog gives a path but the write fails.
    dialogs.Answer(dir.path() + QStringLiteral("/no/such/folder/x.sdt"));
    EXPECT_FALSE(main->close());
    // The question about saving comes first, the warning about the failed write second.
    ASSERT_EQ(prompts.Messages().size(), 2u);
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Warning);
    EXPECT_FALSE(main->IsShutDown());
    EXPECT_TRUE(u.DataSetChanged());
    // The path that could not be written has not become the name of the file.
    EXPECT_TRUE(u.gFileUntitled);
}

// trigger() gives no result as close() does, so the outcome is read from the window itself.
TEST_F(ShutdownTest, ExitRunsTheSameSequence) {
    prompts.Answer(PromptAnswer::No);
    Item(QStringLiteral("mnuFileExit"))->trigger();
    EXPECT_TRUE(main->IsShutDown());
    EXPECT_FALSE(main->isVisible());
}

} // namespace
} // namespace quarvelta::test
