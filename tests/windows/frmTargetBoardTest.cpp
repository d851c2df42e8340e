// The Target Board Interface window on a simulated board: what each board type shows, the
// program identity on disk (hostile revision files included), going online by itself and back
// offline, the fields, the clock buttons and the fault reset.
#include "windows/frmTargetBoard.h"
#include "data/modUtility.h"
#include "link/BoardTables.h"
#include "link/ProgramFileHelpers.h"
#include "report/modReport.h"
#include "support/BoardWrites.h"
#include "support/LinkFixture.h"
#include "support/RunPass.h"
#include "support/ScriptedFileDialogs.h"
#include "support/TestShell.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace quarvelta::test {
namespace {

// Shown in the text boxes in place of board data while the tool is offline.
constexpr const char* kNoBoard = "Cannot Communicate with Target Board.";

// Keeps a window, its program files on disk and a settable clock together. A test pokes the board
// and sets its faults first, then calls Show(), because opening the window already goes online and
// reads.
class TargetBoardWindowTest : public LinkFixture {
protected:
    TargetBoardWindowTest() : shell(link, port, u, report, prompts, dialogs) {
        u.InitDataSets();
        program.base = dir.path() + QStringLiteral("/PROG1");
    }
    // The window goes while the shell and the data it refers to are still alive. Objects queued
    // for deferred deletion are then destroyed here too, not at some later event loop.
    ~TargetBoardWindowTest() override {
        delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The window on the program file as InitializeForm prepares it, shown (not modally: the
    // test drives it), with its first pass over.
    void Show(char boardChar = 'A', std::optional<QByteArray> rev = QByteArray("PROG1;12?\r\n")) {
        // The files must exist before Prepare() reads them. In the default revision text the last
        // four characters are the digits and PROG1 is the name.
        program.Write(boardChar, rev, std::nullopt);
        window = new frmTargetBoard(shell);
        shell.window = window;
        // The window asks this function for the time, so a test moves the clock by assigning to
        // now.
        window->SetClock([this] { return now; });
        ASSERT_TRUE(window->Prepare(program.Kdx()));
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // Going online and the first reads run through the event loop. Without this wait a test
        // would look at labels that are not filled yet.
        FirstPassOver();
    }
    // Waits for three things: the first pass, a refusal still being dealt with, and fields still
    // holding something back. It therefore serves after a click or an entry as well as after
    // opening.
    void FirstPassOver() {
        RunUntil([this] {
            return !window->FirstPassRunning() && !window->Fields().RefusalPending() &&
                   !window->Fields().Holding();
        });
    }
    // A refresh pass; one that prepares the window for online mode waits for its first pass.
    void Pass() {
        // Each Turn() does one part of a pass, and the pass is over when the refresh is back at
        // its start. If a first pass has begun by then, the loop goes round again. The limit turns
        // a refresh that never ends into a failure instead of a hang.
        for (int i = 0; i < 1000; ++i) {
            FirstPassOver();
            window->Refresh().Turn();
            if (window->Refresh().AtPassStart() && !window->FirstPassRunning())
                return;
        }
        ADD_FAILURE() << "the refresh pass did not end";
    }

    // findChild matches the class as well as the object name, so a control of the wrong type is
    // reported as missing.
    template <class T> T* Control(const QString& name) const {
        T* w = window->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Members of a control array are named like "txtSetup(3)"; this builds that name from its two
    // parts.
    template <class T> T* Control(const char* name, int i) const {
        return Control<T>(QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i));
    }
    QLineEdit* Field(int i) const { return Control<QLineEdit>("txtSetup", i); }
    QPushButton* Button(const char* name) const {
        return Control<QPushButton>(QLatin1String(name));
    }
    QString Text(int k) const {
        return Control<QPlainTextEdit>("txtTargetBoard", k)->toPlainText();
    }
    QString Caption(int k) const { return Control<QLabel>("lblTargetBoard", k)->text(); }
    // Controls on a tab page that is not in front are not on screen, so a test brings the page up
    // before it clicks a field there.
    void ShowPage(int k) {
        Control<QTabWidget>(QStringLiteral("tabTargetBoard"))->setCurrentIndex(k);
    }

    // Order matters: members are constructed in the order declared, and shell takes references to
    // u, report and dialogs, so it comes after them.
    modUtility u;
    modReport report;
    ScriptedFileDialogs dialogs;
    TestShell shell;
    FileSet program;
    // Month, day, hour, minute and second are all below ten and the month differs from the day, so
    // missing zeros or swapped parts would show in the labels.
    QDateTime now = QDateTime(QDate(2021, 1, 4), QTime(9, 5, 7));
    // Becomes null when the window is deleted, so deleting through it again in the destructor does
    // no harm.
    QPointer<frmTargetBoard> window;
};

// --- Board types ---

struct BoardCase {
    // The board type character, which is also the suffix of the test's name. The flags tell which
    // optional controls that board has.
    char code;
    bool secondAddress, clock, slot;
};
// GoogleTest finds this by its name and uses it to print a failing parameter; otherwise it would
// dump the bytes of the struct.
void PrintTo(const BoardCase& c, std::ostream* os) {
    *os << c.code;
}

class BoardCodeTest : public TargetBoardWindowTest,
                      public ::testing::WithParamInterface<BoardCase> {};

TEST_P(BoardCodeTest, ShowsAndEnablesTheControlsOfItsBoard) {
    const BoardCase c = GetParam();
    Show(c.code);
    ASSERT_TRUE(link.OnlineMode);
    EXPECT_EQ(window->BoardCode(), int(c.code));
    EXPECT_FALSE(Control<QLabel>("lblSetupDesc", 0)->isHidden());
    EXPECT_TRUE(Field(0)->isEnabled());
    // isHidden() is used and not isVisible(), because a control on a tab page that is not in front
    // is invisible without having been hidden itself.
    EXPECT_EQ(!Control<QLabel>("lblSetupDesc", 1)->isHidden(), c.secondAddress);
    EXPECT_EQ(!Field(1)->parentWidget()->isHidden(), c.secondAddress);
    EXPECT_EQ(!Control<QLabel>("lblTargetBoard", 2)->isHidden(), c.slot);
    // Fields 2 to 7 are the clock's. Without a clock they are greyed out but stay in place, while
    // the second address and the slot label are hidden.
    for (int i = 2; i < 8; ++i) {
        EXPECT_EQ(Field(i)->isEnabled(), c.clock) << i;
        EXPECT_EQ(Control<QWidget>("updSetup", i)->isEnabled(), c.clock) << i;
        EXPECT_EQ(Control<QLabel>("lblSetupDesc", i)->isEnabled(), c.clock) << i;
    }
    EXPECT_EQ(Control<QLabel>(QStringLiteral("lblTargetBoardTime"))->isEnabled(), c.clock);
    EXPECT_EQ(Control<QLabel>(QStringLiteral("lblTargetBoardDate"))->isEnabled(), c.clock);
    EXPECT_EQ(Button("cmdSetToCurrTime")->isEnabled(), c.clock);
    EXPECT_EQ(Button("cmdSetToCurrDate")->isEnabled(), c.clock);
    EXPECT_TRUE(Button("cmdGoOnline")->isHidden());
}

// 'A' is the one case with a second address and '2' the one with a slot, so each flag is seen both
// on and off.
INSTANTIATE_TEST_SUITE_P(Codes, BoardCodeTest,
                         ::testing::Values(BoardCase{'A', true, true, false},
                                           BoardCase{'6', false, true, false},
                                           BoardCase{'2', false, false, true},
                                           BoardCase{'D', false, false, false},
                                           BoardCase{'9', false, false, false}),
                         [](const auto& info) { return std::string(1, info.param.code); });

// --- Program identity on disk ---

TEST_F(TargetBoardWindowTest, OnDiskValuesComeFromTheRevisionAndHexFiles) {
    // Holds nothing but the end record of an Intel HEX file. Together with the name PROG1 in the
    // revision field, that is enough for label 4 to show something other than "-".
    WriteFile(program.Path("hex"), ":00000001FF\r\n");
    Show('6');
    // ";1" is B1 (177), "2?" is 2F (47).
    EXPECT_EQ(Control<QLabel>("lblRevIdentOnDisk", 0)->text(), QStringLiteral("PROG1"));
    EXPECT_EQ(Control<QLabel>("lblRevIdentOnDisk", 1)->text(), QStringLiteral("47"));
    EXPECT_EQ(Control<QLabel>("lblRevIdentOnDisk", 2)->text(), QStringLiteral("177"));
    EXPECT_EQ(Control<QLabel>("lblRevIdentOnDisk", 3)->text(), BoardTypeName('6'));
    EXPECT_NE(Control<QLabel>("lblRevIdentOnDisk", 4)->text(), QStringLiteral("-"));
}

TEST_F(TargetBoardWindowTest, TheRevisionFileReadsAsTheProgramDownloadReadsIt) {
    // The last four characters are two digit pairs, checksum first and then revision; what stands
    // before them is the name.
    struct Case {
        const char* field;
        const char* name;
        int checksum, revision;
    };
    // Mark-hex and plain hexadecimal digits of either case, as the download takes them.
    const Case cases[] = {
        {"TBB1<0A", "TBB", 28, 10}, {"ABCD1<0:", "ABCD", 28, 10}, {"P1c0a", "P", 28, 10},
        {"Q?F00", "Q", 255, 0},     {"R:;=>", "R", 171, 222},
    };
    // Mark-hex writes the digits A to F as ":" to "?". So "R:;=>" is the name R, checksum AB (171)
    // and revision DE (222), and "1<" in the first case is 1C (28).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Show() makes a new window each round, so the last one goes first. The messages are
        // cleared so that the check for none is about this case alone.
        delete window.data();
        prompts.Clear();
        // An ASSERT inside Show() only returns from Show(); this wrapper makes it end the test as
        // well.
        ASSERT_NO_FATAL_FAILURE(Show('D', QByteArray(c.field) + "\r\n"));
        EXPECT_TRUE(prompts.Messages().empty());
        EXPECT_EQ(Control<QLabel>("lblRevIdentOnDisk", 0)->text(), QLatin1String(c.name));
        EXPECT_EQ(Control<QLabel>("lblRevIdentOnDisk", 1)->text(), QString::number(c.revision));
        EXPECT_EQ(Control<QLabel>("lblRevIdentOnDisk", 2)->text(), QString::number(c.checksum));
        // File > Download Program on the same set.
        link.DownloadFile(program.Kdx());
        EXPECT_TRUE(link.ValidProgram());
        EXPECT_EQ(link.ProgramIdentOnDisk(), QLatin1String(c.name));
        // The link keeps these two numbers as text with a leading space, which has to be part of
        // the comparison.
        EXPECT_EQ(link.ProgramChecksumOnDisk(), u' ' + QString::number(c.checksum));
        EXPECT_EQ(link.ProgramRevisionOnDisk(), u' ' + QString::number(c.revision));
    }
}

TEST_F(TargetBoardWindowTest, WithoutARevisionFileTheOnDiskValuesStayEmpty) {
    WriteFile(program.Path("hex"), ":00000001FF\r\n"); // no revision field names it
    Show('D', std::nullopt);
    // A missing revision file is no error. The name stays "-", the two numbers stay 0, and the
    // board type is still known because it does not come from that file.
    EXPECT_EQ(Control<QLabel>("lblRevIdentOnDisk", 0)->text(), QStringLiteral("-"));
    EXPECT_EQ(Control<QLabel>("lblRevIdentOnDisk", 1)->text(), QStringLiteral("0"));
    EXPECT_EQ(Control<QLabel>("lblRevIdentOnDisk", 2)->text(), QStringLiteral("0"));
    EXPECT_EQ(Control<QLabel>("lblRevIdentOnDisk", 3)->text(), BoardTypeName('D'));
    EXPECT_EQ(Control<QLabel>("lblRevIdentOnDisk", 4)->text(), QStringLiteral("-"));
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(TargetBoardWindowTest, AnUnusableRevisionFileGivesTheInitializeFormMessageAndNoWindow) {
    struct Case {
        const char* what;
        std::function<void(const QString& rev)> make;
        int number;
    };
    // "AB1" is too short for four digits and "XYZW" has four characters that are no digits. A
    // folder stands where the file should be, and the last file is ten bytes over the limit.
    const Case cases[] = {
        {"short field", [](const QString& p) { WriteFile(p, "AB1\r\n"); }, kErrRevisionShort},
        {"not mark-hex", [](const QString& p) { WriteFile(p, "PROG1XYZW\r\n"); },
         kErrRevisionNotMarkHex},
        {"folder", [](const QString& p) { QDir().mkpath(p); }, kErrRevisionNotAFile},
        {"huge",
         [](const QString& p) { WriteFile(p, QByteArray(kMaxRevisionFileBytes + 10, 'A')); },
         kErrRevisionTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that what one case left at the revision path cannot be
        // found by the next.
        QTemporaryDir folder;
        FileSet set{folder.path() + QStringLiteral("/P")};
        // Written without a revision file, which leaves that path free for the case to make its
        // own.
        set.Write('A', std::nullopt, std::nullopt);
        c.make(set.Path("rev"));
        prompts.Clear();
        // The static entry point is called here and not Prepare(), since it turns the error into a
        // message and a false result.
        EXPECT_FALSE(frmTargetBoard::InitializeForm(shell, set.Kdx()));
        ASSERT_EQ(prompts.Messages().size(), 1u);
        EXPECT_EQ(prompts.Last().title, QStringLiteral("InitializeForm"));
        EXPECT_EQ(prompts.Last().icon, PromptIcon::Information);
        EXPECT_TRUE(prompts.Last().text.startsWith(
            QStringLiteral("Error Number = %1\r\n\r\n").arg(c.number)))
            << prompts.Last().text.toStdString();
        EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("P.rev")));
        EXPECT_FALSE(link.OnlineMode); // the window never opened
    }
}

// --- Modes ---

TEST_F(TargetBoardWindowTest, OpeningOfflineBringsTheLinkOnlineAndReadsTheBoard) {
    board.Poke(8177, 0x45);
    // The name takes the eight bytes from 61424 to 61431. The checksum follows at 61432 and the
    // revision at 61433.
    for (int n = 0; n < 8; ++n)
        board.Poke(61424 + n, uint8_t("PROG1234"[n]));
    board.Poke(61432, 177);
    board.Poke(61433, 47);
    ASSERT_FALSE(link.OnlineMode);
    Show('A');
    EXPECT_TRUE(link.OnlineMode);
    EXPECT_EQ(Caption(0), QStringLiteral("Current Fault: Code = 00H"));
    EXPECT_EQ(Caption(1), QStringLiteral("Last Fault: Code = 45H"));
    EXPECT_TRUE(Text(3).startsWith(QStringLiteral("User program executed an sfunc09()")));
    // The last fault alone is enough to enable the reset, although the current code is 00H.
    EXPECT_TRUE(Button("cmdResetFaults")->isEnabled());
    EXPECT_EQ(Control<QLabel>("lblRevIdentInPLC", 0)->text(), QStringLiteral("PROG1234"));
    EXPECT_EQ(Control<QLabel>("lblRevIdentInPLC", 1)->text(), QStringLiteral("47"));
    EXPECT_EQ(Control<QLabel>("lblRevIdentInPLC", 2)->text(), QStringLiteral("177"));
}

// The focus sink takes the focus, out of sight: no "-" button beside Go Online and Ok.
TEST_F(TargetBoardWindowTest, TheFocusSinkIsNotSeen) {
    Show('A');
    QPushButton* sink = Button("cmdDefault");
    ASSERT_NE(sink, nullptr);
    // The region is empty when nothing of the button can be seen, while the button itself is not
    // hidden. That matters because Qt gives no keyboard focus to a hidden widget.
    EXPECT_TRUE(sink->visibleRegion().isEmpty());
}

TEST_F(TargetBoardWindowTest, ANameShorterThanEightCharactersShowsWithoutItsPadding) {
    // The length of 8 is given because the text alone would end at its first zero byte. The six
    // zeros are the padding that must not reach the label.
    for (int n = 0; n < 8; ++n)
        board.Poke(61424 + n, uint8_t(QByteArray("QV\0\0\0\0\0\0", 8)[n]));
    Show('A');
    EXPECT_EQ(Control<QLabel>("lblRevIdentInPLC", 0)->text(), QStringLiteral("QV"));
}

TEST_F(TargetBoardWindowTest, ASilentBoardTakesTheToolOfflineAndOffersGoOnline) {
    // Set before the window opens, so its very first attempt to go online already gets no answer.
    board.Faults().silent = true;
    Show('A');
    Pass();
    EXPECT_FALSE(link.OnlineMode);
    // Box 2 is left out: its label is shown only on the board with a slot, and this is board 'A'.
    for (int k : {0, 1, 3, 4, 5})
        EXPECT_EQ(Text(k), QLatin1String(kNoBoard)) << k;
    EXPECT_FALSE(Button("cmdGoOnline")->isHidden());
    EXPECT_FALSE(Button("cmdResetFaults")->isEnabled());
    EXPECT_FALSE(Field(0)->isEnabled());
    EXPECT_FALSE(Control<QLabel>("lblRevIdentInPLC", 0)->isEnabled());

    // The board answers again: Go Online reads it.
    board.Faults().silent = false;
    QTest::mouseClick(Button("cmdGoOnline"), Qt::LeftButton);
    Pass();
    FirstPassOver();
    EXPECT_TRUE(link.OnlineMode);
    EXPECT_TRUE(Button("cmdGoOnline")->isHidden());
    EXPECT_EQ(Caption(0), QStringLiteral("Current Fault: Code = 00H"));
    EXPECT_TRUE(Field(0)->isEnabled());
}

// --- Fields ---

TEST_F(TargetBoardWindowTest, FieldsShowTwoDigits) {
    // 7 gets a leading zero, and of 123 the last two digits remain.
    board.Poke(8180, 7);
    board.Poke(43012, 123);
    Show('A');
    Pass();
    EXPECT_EQ(Field(0)->text(), QStringLiteral("07"));
    EXPECT_EQ(Field(2)->text(), QStringLiteral("23"));
}

TEST_F(TargetBoardWindowTest, AnAddressAbove32IsRefusedUnderTheFieldsTitle) {
    board.Poke(8180, 7);
    Show('A');
    Pass();
    ShowPage(2);
    // Only traffic from here on is counted, so writes made earlier cannot hide or fake one for the
    // refused address.
    board.ClearTraffic();
    QTest::mouseClick(Field(0), Qt::LeftButton);
    // One above the upper limit of 32.
    QTest::keyClicks(Field(0), QStringLiteral("33"));
    QTest::keyClick(Field(0), Qt::Key_Return);
    FirstPassOver();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    // The title is "Set-up" joined directly to the field's label, with no space between them.
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Set-upCurrent Network Address 1:"));
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Only a Number Between 1 and 32 can be Entered"));
    EXPECT_EQ(WritesTo(board, 8180), 0);
    EXPECT_EQ(board.Peek(8180), 7);

    // An accepted address is written.
    QTest::keyClicks(Field(0), QStringLiteral("12"));
    QTest::keyClick(Field(0), Qt::Key_Return);
    FirstPassOver();
    EXPECT_EQ(board.Peek(8180), 12);
}

TEST_F(TargetBoardWindowTest, AFieldBeingEditedIsNotOverwrittenAndASpinnerStepIsWritten) {
    board.Poke(8180, 7);
    Show('A');
    Pass();
    ShowPage(2);
    QTest::mouseClick(Field(0), Qt::LeftButton);
    QTest::keyClicks(Field(0), QStringLiteral("2"));
    // The board's value changes in the middle of the edit. Two passes then have the chance to
    // overwrite the typed "2".
    board.Poke(8180, 9);
    Pass();
    Pass();
    EXPECT_EQ(Field(0)->text(), QStringLiteral("2"));
    EXPECT_TRUE(window->Fields().State().Editing(0));
    QTest::keyClick(Field(0), Qt::Key_Escape);
    QTest::keyClick(Field(0), Qt::Key_Escape);
    // The second Esc leaves the field with its entry value, which is committed on the way.
    FirstPassOver();
    Pass();
    // The entry value 7 is written over the 9 that was poked during the edit, so the board and the
    // field agree on the older number.
    EXPECT_EQ(board.Peek(8180), 7);
    EXPECT_EQ(Field(0)->text(), QStringLiteral("07"));

    Control<UpDownSpinner>("updSetup", 0)->StepBy(1);
    FirstPassOver();
    EXPECT_EQ(board.Peek(8180), 8);
}

TEST_F(TargetBoardWindowTest, ClosingDuringTheFirstPassStopsIt) {
    // Repeats the steps of Show() without its wait, because the first pass has to be still running
    // when the window is deleted.
    program.Write('A', QByteArray("PROG1;12?\r\n"), std::nullopt);
    window = new frmTargetBoard(shell);
    ASSERT_TRUE(window->Prepare(program.Kdx()));
    window->show();
    ASSERT_TRUE(window->FirstPassRunning());
    QCoreApplication::processEvents(); // a step or two
    delete window.data();
    // Taken after the window is gone. The event rounds that follow would run any step still
    // queued, and one more byte received would show that the pass had outlived its window.
    const int64_t received = board.BytesReceived();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(board.BytesReceived(), received);
}

// --- Clock ---

TEST_F(TargetBoardWindowTest, ClockLabelsFollowTheComputersClock) {
    Show('A');
    Pass();
    EXPECT_EQ(Control<QLabel>(QStringLiteral("lblCurrTime"))->text(),
              QStringLiteral("09 : 05 : 07"));
    EXPECT_EQ(Control<QLabel>(QStringLiteral("lblCurrDate"))->text(),
              QStringLiteral("01 - 04 - 2021"));
    // The board is not touched; the label changes because the next pass asks the clock function
    // again.
    now = now.addSecs(1);
    Pass();
    EXPECT_EQ(Control<QLabel>(QStringLiteral("lblCurrTime"))->text(),
              QStringLiteral("09 : 05 : 08"));
}

TEST_F(TargetBoardWindowTest, SetToCurrentDateAndTimeWriteThePlainNumbers) {
    Show('A');
    Pass();
    now = QDateTime(QDate(2005, 1, 5), QTime(7, 8, 9));
    board.ClearTraffic();
    QTest::mouseClick(Button("cmdSetToCurrDate"), Qt::LeftButton);
    // The click writes at once, so there is no wait before this check. Month goes to 43016, and
    // the year is sent as two digits, 5 for 2005. Comparing the whole list fixes the order and
    // rules out extra writes.
    EXPECT_EQ(ByteWrites(board), (std::vector<ByteWrite>{{43016, 1}, {43015, 5}, {43017, 5}}));
    // Whatever the first button set going is finished before the traffic is cleared, so the next
    // list holds the time alone.
    FirstPassOver();
    Pass();
    board.ClearTraffic();
    QTest::mouseClick(Button("cmdSetToCurrTime"), Qt::LeftButton);
    // Hour, minute and second, in that order.
    EXPECT_EQ(ByteWrites(board), (std::vector<ByteWrite>{{43012, 7}, {43010, 8}, {43008, 9}}));
}

// --- Fault reset ---

TEST_F(TargetBoardWindowTest, ResetFaultsClearsTheCodesInOrderAndReadsThemAgain) {
    // All four codes are non-zero, so each of the four clearing writes has something to change.
    board.Poke(8176, 0x0A);
    board.Poke(8177, 0x05);
    board.Poke(8179, 0x21);
    board.Poke(8178, 0x22);
    Show('2');
    Pass();
    ASSERT_TRUE(Button("cmdResetFaults")->isEnabled());
    EXPECT_EQ(Caption(0), QStringLiteral("Current Fault: Code = 0AH"));

    // With No the current fault stays as it is. The same button is then pressed again and answered
    // with Yes.
    prompts.Answer(PromptAnswer::No);
    QTest::mouseClick(Button("cmdResetFaults"), Qt::LeftButton);
    FirstPassOver();
    EXPECT_EQ(board.Peek(8176), 0x0A);

    board.ClearTraffic();
    prompts.Answer(PromptAnswer::Yes);
    QTest::mouseClick(Button("cmdResetFaults"), Qt::LeftButton);
    FirstPassOver();
    EXPECT_EQ(prompts.Last().title, QStringLiteral("WARNING - Fault Code Reset!"));
    // The current fault is cleared last. As long as a reset has not gone through, that code still
    // stands on the board, which the test of a failed write depends on.
    EXPECT_EQ(ByteWrites(board),
              (std::vector<ByteWrite>{{8178, 0}, {8179, 0}, {8177, 0}, {8176, 0}}));
    EXPECT_EQ(Caption(0), QStringLiteral("Current Fault: Code = 00H"));
    EXPECT_EQ(Caption(5), QStringLiteral("Last Comm Error: Code = 00H"));
    EXPECT_EQ(Text(3), QStringLiteral("None"));
    // With every code at zero there is nothing left to reset, so the button turns itself off.
    EXPECT_FALSE(Button("cmdResetFaults")->isEnabled());
}

TEST_F(TargetBoardWindowTest, AFailedResetWriteStopsTheResetAndTheToolGoesOffline) {
    board.Poke(8176, 0x0A);
    Show('A');
    Pass();
    ASSERT_TRUE(Button("cmdResetFaults")->isEnabled());
    board.ClearTraffic();
    // Counted from the cleared start, so the first write still gets through and the board falls
    // silent during the next one.
    board.Faults().silentFromByte = board.BytesReceived() + 8; // inside the second write
    prompts.Answer(PromptAnswer::Yes);
    QTest::mouseClick(Button("cmdResetFaults"), Qt::LeftButton);
    Pass();
    Pass();
    EXPECT_EQ(WritesTo(board, 8178), 1);
    // The writes after the failed one are not even tried, so the current fault keeps its 0AH.
    EXPECT_EQ(WritesTo(board, 8177), 0);
    EXPECT_EQ(WritesTo(board, 8176), 0);
    EXPECT_EQ(board.Peek(8176), 0x0A);
    EXPECT_FALSE(link.OnlineMode);
    EXPECT_FALSE(Button("cmdGoOnline")->isHidden());
    EXPECT_EQ(Text(0), QLatin1String(kNoBoard));
}

TEST_F(TargetBoardWindowTest, ADamagedDescriptionFileIsToldOnceAndTheWindowGoesOn) {
    // The second record has a code but no description. The file is in place before the window
    // opens and reads it.
    WriteFile(dir.path() + QStringLiteral("/Support/FaultErrCodes.txt"), "00,\"No fault\"\r\n05");
    board.Poke(61424, 'P');
    Show('A');
    for (int i = 0; i < 3; ++i)
        Pass();
    int told = 0;
    // Adds one for each message with this title, so messages of other kinds do not disturb the
    // count. The three passes before it would have repeated the message if it came with every
    // read.
    for (const auto& m : prompts.Messages())
        told += m.title == QStringLiteral("TargetBoard FirstPass");
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(link.OnlineMode);
    // The name arriving from the board shows that the first pass went on reading after the
    // message.
    EXPECT_EQ(Control<QLabel>("lblRevIdentInPLC", 0)->text().left(1), QStringLiteral("P"));
}

} // namespace
} // namespace quarvelta::test
