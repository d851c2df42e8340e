// The Color Control window on a simulated board: the reads of a pass in order, the ranges of
// the durations, the double write of an accepted duration, the label recall (its replacements,
// its restart, where the focus goes), the status texts and the manual boxes; and the rules
// behind them, free of widgets.
#include "windows/frmColorControl.h"
#include "data/ColorControl.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quarvelta::test {
namespace {

constexpr int kF119Byte = 32 + 119 / 8, kF119Bit = 1 << (119 % 8);

// Where label L keeps the ON and CYCLE durations of ductor d.
int StoredOn(int L, int d) {
    return 3100 + 30 * L + d;
}
int StoredCycle(int L, int d) {
    return 3110 + 30 * L + 2 * d;
}

class ColorControlTest : public WindowFixture<frmColorControl> {
protected:
    ColorControlTest() {
        board.PokeWord(690, 650); // Maximum Cycle Duration
        board.Poke(692, 200);     // Maximum ON Duration
    }
    void Settle() override {
        RunUntil(
            [this] { return !window->Fields().RefusalPending() && !window->Fields().Holding(); });
    }
    void GrantAccess() { board.Poke(kF119Byte, kF119Bit); }
    QLineEdit* Field(int i) const { return Control<QLineEdit>("txtColorCtrl", i); }
    QLabel* Status(int s) const { return Control<QLabel>("lblStatus", s); }
    QCheckBox* Box(int d) const { return Control<QCheckBox>("chkDuctorManual", d); }
    void SetDurations(int d, int on, int cycle) {
        board.Poke(720 + d, uint8_t(on));
        board.PokeWord(730 + 2 * d, uint16_t(cycle));
    }
    // Online, with label access: label 5 in use (working durations 20+d and 300+d) and label 7
    // stored as 70+d and 500+d; one pass done.
    void ShowLabelFiveWithSevenStored() {
        GrantAccess();
        board.PokeWord(686, 5);
        for (int d = 0; d < 8; ++d) {
            SetDurations(d, 20 + d, 300 + d);
            board.Poke(StoredOn(7, d), uint8_t(70 + d));
            board.PokeWord(StoredCycle(7, d), uint16_t(500 + d));
        }
        ShowOnline();
        Pass();
    }
    // Types text into the field an access key leads to and confirms it with Enter.
    void Enter(Qt::Key accessKey, const QString& text) {
        Key(accessKey, Qt::AltModifier);
        Type(text);
        Key(Qt::Key_Return);
        Settle();
    }
    void WaitForRecall() {
        RunUntil([this] { return !window->RecallRunning(); });
        Settle();
    }
    std::vector<int> WritesOf(int address, size_t from = 0) const {
        std::vector<int> values;
        const std::vector<ByteWrite> all = ByteWrites(board);
        for (size_t k = from; k < all.size(); ++k)
            if (all[k].address == address)
                values.push_back(all[k].value);
        return values;
    }
};

TEST_F(ColorControlTest, APassReadsAccessLabelThenTheTwentyAddresses) {
    ShowOnline();
    Pass();
    EXPECT_EQ(ByteReads(board, true),
              BytesRead({"F119", "W686", "B720", "B721", "B722", "B723", "B724", "B725",
                         "B726", "B727", "W730", "W732", "W734", "W736", "W738", "W740",
                         "W742", "W744", "W520", "W522", "B100", "B61"}));
}

TEST_F(ColorControlTest, DurationRangesFollowTheOtherDurationAndTheMaxima) {
    struct Case {
        Qt::Key key; // the row's access key; Alt+1 is ductor 1's ON field
        int cycle;
        const char* refused;
        const char* message;
    };
    SetDurations(0, 50, 300);
    SetDurations(1, 50, 220);
    SetDurations(2, 100, 400);
    ShowOnline();
    const Case cases[] = {
        {Qt::Key_1, 300, "201", "Only a Number Between 0 and 200 can be Entered"},
        {Qt::Key_2, 220, "161", "Only a Number Between 0 and 160 can be Entered"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        prompts.Clear();
        Enter(c.key, QLatin1String(c.refused));
        ASSERT_EQ(prompts.Messages().size(), 1u);
        EXPECT_EQ(prompts.Last().text, QLatin1String(c.message));
        EXPECT_EQ(prompts.Last().title, QStringLiteral("Color Control"));
        Key(Qt::Key_Escape);
        Key(Qt::Key_Escape);
        Settle();
    }
    // ON 100 with Maximum Cycle Duration 650: the CYCLE field takes 160..650.
    Key(Qt::Key_3, Qt::AltModifier);
    Key(Qt::Key_Tab); // to the CYCLE field of ductor 3
    prompts.Clear();
    Type(QStringLiteral("159"));
    Key(Qt::Key_Return);
    Settle();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().text,
              QStringLiteral("Only a Number Between 160 and 650 can be Entered"));
}

TEST_F(ColorControlTest, UpAndDownStepEveryFieldWithTheChecksOfTyping) {
    GrantAccess();
    board.PokeWord(686, 5);
    SetDurations(0, 50, 300);
    SetDurations(1, 160, 220); // ON may go up to 160, CYCLE down to 220
    ShowOnline();
    Pass();
    struct Step {
        const char* what;
        Qt::Key accessKey; // the row's; Tab after it for the CYCLE field
        bool cycle;
        int key;
        int shown;           // the field's text afterwards
        int address, stored; // the working value and the label's stored entry (-1: none)
        const char* refusal; // the message of a step the check refuses
    };
    const Step steps[] = {
        {"ON up", Qt::Key_1, false, Qt::Key_Up, 51, 720, StoredOn(5, 0), nullptr},
        {"CYCLE down", Qt::Key_1, true, Qt::Key_Down, 299, 730, StoredCycle(5, 0), nullptr},
        {"ON above its range", Qt::Key_2, false, Qt::Key_Up, 160, 721, -1,
         "Only a Number Between 0 and 160 can be Entered"},
        {"CYCLE below its range", Qt::Key_2, true, Qt::Key_Down, 220, 732, -1,
         "Only a Number Between 220 and 650 can be Entered"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Key(s.accessKey, Qt::AltModifier);
        if (s.cycle)
            Key(Qt::Key_Tab);
        Settle();
        QLineEdit* field =
            Field(s.cycle ? int(s.accessKey - Qt::Key_1) + 8 : s.accessKey - Qt::Key_1);
        ASSERT_EQ(QApplication::focusWidget(), field);
        prompts.Clear();
        const size_t before = ByteWrites(board).size();
        Key(s.key);
        Settle();
        EXPECT_EQ(field->text(), QString::number(s.shown));
        EXPECT_EQ(QApplication::focusWidget(), field);
        if (s.refusal == nullptr) {
            EXPECT_TRUE(prompts.Messages().empty());
            EXPECT_EQ(WritesOf(s.address, before), std::vector<int>{s.shown & 0xFF});
            EXPECT_EQ(WritesOf(s.stored, before), std::vector<int>{s.shown & 0xFF});
        } else {
            ASSERT_EQ(prompts.Messages().size(), 1u);
            EXPECT_EQ(prompts.Last().text, QLatin1String(s.refusal));
            EXPECT_EQ(prompts.Last().title, QStringLiteral("Color Control"));
            EXPECT_EQ(ByteWrites(board).size(), before);
        }
        Key(Qt::Key_Escape);
        Key(Qt::Key_Escape);
        Settle();
    }
    // The label number: the next label is put in use and recalled.
    Key(Qt::Key_L, Qt::AltModifier);
    Key(Qt::Key_Up);
    EXPECT_EQ(Field(16)->text(), QStringLiteral("6"));
    WaitForRecall();
    EXPECT_EQ(board.Peek(686), 6);
    EXPECT_EQ(u.gDataSet.Value[kItemLabelNumber], 6);
}

TEST_F(ColorControlTest, AnAcceptedCycleGoesToTheWorkingValueTheLabelStoreAndTheDataSet) {
    board.PokeWord(686, 5);
    SetDurations(2, 50, 200);
    ShowOnline();
    Key(Qt::Key_3, Qt::AltModifier);
    Key(Qt::Key_Tab);
    Type(QStringLiteral("150"));
    Key(Qt::Key_Return);
    Settle();
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_EQ(u.gDataSet.Value[104], 150);
    EXPECT_EQ(board.Peek(734) + 256 * board.Peek(735), 150);
    EXPECT_EQ(board.Peek(3264) + 256 * board.Peek(3265), 150);
    EXPECT_EQ(WritesOf(734), std::vector<int>{150});
    EXPECT_EQ(WritesOf(3264), std::vector<int>{150});

    // The same value again writes nothing.
    Pass();
    const size_t before = ByteWrites(board).size();
    Key(Qt::Key_3, Qt::AltModifier);
    Key(Qt::Key_Tab);
    Type(QStringLiteral("150"));
    Key(Qt::Key_Return);
    Settle();
    Pass();
    EXPECT_EQ(ByteWrites(board).size(), before);
    EXPECT_EQ(Control<QLabel>("lblColorCtrl", 2)->text(),
              ColorDensity(50, 150, 200)); // shown with the user's locale
}

TEST_F(ColorControlTest, RecallWritesTheStoredDurationsReplacingBadOnesAndEndsInDuctorOne) {
    GrantAccess();
    const int L = 7;
    board.Poke(StoredOn(L, 0), 250); // above Maximum ON Duration: "0"
    board.PokeWord(StoredCycle(L, 0), 300);
    board.Poke(StoredOn(L, 1), 50);
    board.PokeWord(StoredCycle(L, 1), 90); // closer than 60 to its ON: "200"
    board.Poke(StoredOn(L, 2), 100);
    board.PokeWord(StoredCycle(L, 2), 700); // above Maximum Cycle Duration: "200"
    for (int d = 3; d < 8; ++d)
        board.PokeWord(StoredCycle(L, d), 400);
    ShowOnline();
    Pass();
    Key(Qt::Key_L, Qt::AltModifier);
    Type(QStringLiteral("7"));
    board.ClearTraffic();
    Key(Qt::Key_Return);
    EXPECT_TRUE(window->Recalling());
    EXPECT_TRUE(window->Refresh().Paused());
    // The key's own turn asks nothing of the board: the number is the recall's first request.
    EXPECT_TRUE(board.SentBytes().isEmpty());
    WaitForRecall();
    EXPECT_FALSE(window->Refresh().Paused());
    ASSERT_FALSE(ByteWrites(board).empty());
    EXPECT_EQ(ByteWrites(board).front().address, 686);
    EXPECT_EQ(board.Peek(686), L);
    EXPECT_EQ(board.Peek(720), 0);
    EXPECT_EQ(board.Peek(730) + 256 * board.Peek(731), 300);
    EXPECT_EQ(board.Peek(721), 50);
    EXPECT_EQ(board.Peek(732) + 256 * board.Peek(733), 200);
    EXPECT_EQ(board.Peek(734) + 256 * board.Peek(735), 200);
    EXPECT_EQ(board.Peek(744), 400 % 256);
    EXPECT_EQ(board.Peek(StoredOn(L, 0)), 250); // the store is read, never changed
    EXPECT_EQ(QApplication::focusWidget(), Field(0));
    EXPECT_EQ(Field(0)->text(), QStringLiteral("0"));
}

TEST_F(ColorControlTest, ANumberAcceptedJustBeforeGoingOfflineIsNotSentToTheClosedLink) {
    GrantAccess();
    ShowOnline();
    Pass();
    Key(Qt::Key_L, Qt::AltModifier);
    Type(QStringLiteral("7"));
    Key(Qt::Key_Return);
    link.OnlineMode = false; // F4 before the recall's first turn
    shell.SetCommMode();
    board.ClearTraffic();
    WaitForRecall();
    EXPECT_TRUE(board.SentBytes().isEmpty());
    EXPECT_FALSE(link.CommError);
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(ColorControlTest, SpinningTheLabelDuringARecallStartsItAgainFromDuctorOne) {
    GrantAccess();
    for (int d = 0; d < 8; ++d) {
        board.Poke(StoredOn(2, d), uint8_t(10 + d));
        board.PokeWord(StoredCycle(2, d), uint16_t(300 + d));
    }
    ShowOnline();
    Pass();
    UpDownSpinner* spinner = Control<UpDownSpinner>("updColorCtrl", 16);
    spinner->StepBy(1);
    ASSERT_TRUE(window->Recalling());
    RunUntil([this] { return ByteReads(board).size() >= 3; });
    spinner->StepBy(1);
    WaitForRecall();
    EXPECT_EQ(board.Peek(686), 2);
    // The reads after the second spin: label 2 from ductor 1's ON to ductor 8's CYCLE.
    std::vector<int> expected;
    for (int d = 0; d < 8; ++d)
        expected.push_back(StoredOn(2, d));
    for (int d = 0; d < 8; ++d) {
        expected.push_back(StoredCycle(2, d));
        expected.push_back(StoredCycle(2, d) + 1);
    }
    const std::vector<int> reads = ByteReads(board);
    ASSERT_GE(reads.size(), expected.size());
    EXPECT_EQ(std::vector<int>(reads.end() - long(expected.size()), reads.end()), expected);
    for (int d = 0; d < 8; ++d) {
        EXPECT_EQ(board.Peek(720 + d), 10 + d);
        EXPECT_EQ(Field(d + 8)->text(), QString::number(300 + d));
    }
}

// A number typed into the label field but not yet confirmed is not the one the recall uses:
// the controller's label in use and its working durations stay those of one label.
TEST_F(ColorControlTest, ARecallRestartedByATypedNumberRecallsThatNumberNotTheFieldsText) {
    GrantAccess();
    for (int L : {3, 5, 8})
        for (int d = 0; d < 8; ++d) {
            board.Poke(StoredOn(L, d), uint8_t(10 * L + d));
            board.PokeWord(StoredCycle(L, d), uint16_t(300 + 10 * L + d));
        }
    ShowOnline();
    Pass();
    Key(Qt::Key_L, Qt::AltModifier);
    Type(QStringLiteral("3"));
    Key(Qt::Key_Return);
    RunUntil([this] { return ByteReads(board).size() >= 9; });
    Key(Qt::Key_L, Qt::AltModifier);
    Type(QStringLiteral("5"));
    Key(Qt::Key_Return);
    // Before the recall's next turn the user goes back to the field and types on.
    Key(Qt::Key_L, Qt::AltModifier);
    Type(QStringLiteral("8"));
    RunUntil([this] { return !window->RecallRunning(); });
    EXPECT_EQ(board.Peek(686), 5);
    for (int d = 0; d < 8; ++d) {
        EXPECT_EQ(board.Peek(720 + d), 50 + d) << d;
        EXPECT_EQ(board.Peek(730 + 2 * d) + 256 * board.Peek(731 + 2 * d), 350 + d) << d;
    }
}

// Label 5 in use, 7 recalled, the board lost half way: the fields and densities not reached
// show "-", and back online the window says which label is only partly in the controller and
// offers to recall it again, once.
TEST_F(ColorControlTest, ARecallCutByTheLinkIsOfferedAgainWhenTheLinkIsBack) {
    for (const bool again : {true, false}) {
        SCOPED_TRACE(again ? "recalled again" : "left as it is");
        ShowLabelFiveWithSevenStored();
        Enter(Qt::Key_L, QStringLiteral("7"));
        RunUntil([this] { return !WritesOf(722).empty(); }); // ductor 3's ON
        board.Faults().silent = true; // the link's question is answered Cancel
        WaitForRecall();
        EXPECT_EQ(board.Peek(686), 7);
        EXPECT_EQ(board.Peek(722), 72);
        EXPECT_EQ(board.Peek(723), 23); // ductor 4 still has label 5's
        EXPECT_EQ(Field(3)->text(), QStringLiteral("-"));
        EXPECT_EQ(Field(8)->text(), QStringLiteral("-"));
        for (int d = 0; d < 8; ++d)
            EXPECT_EQ(Control<QLabel>("lblColorCtrl", d)->text(), QStringLiteral("-")) << d;

        Pass(); // offline
        ASSERT_FALSE(link.OnlineMode);
        board.Faults().silent = false;
        link.OnlineMode = true;
        shell.SetCommMode();
        prompts.Clear();
        prompts.Answer(again ? PromptAnswer::Yes : PromptAnswer::No);
        const size_t from = ByteWrites(board).size();
        RunUntil(
            [this] {
                window->Refresh().Turn(); // the preparation, then the steps up to F119
                return !prompts.Messages().empty();
            },
            100);
        ASSERT_EQ(prompts.Messages().size(), 1u);
        EXPECT_EQ(prompts.Last().title, QStringLiteral("Color Control"));
        EXPECT_EQ(prompts.Last().buttons, PromptButtons::YesNo);
        EXPECT_TRUE(prompts.Last().text.startsWith(
            QStringLiteral("Label 7 is only partly in the controller.")));
        EXPECT_TRUE(
            prompts.Last().text.endsWith(QStringLiteral("Do you wish to recall label 7 again?")));
        WaitForRecall();
        Pass();
        EXPECT_EQ(WritesOf(686, from), again ? std::vector<int>{7} : std::vector<int>{});
        EXPECT_EQ(board.Peek(723), again ? 73 : 23);
        EXPECT_EQ(board.Peek(744), again ? 507 % 256 : 307 % 256);
        EXPECT_EQ(Field(15)->text(), QString::number(again ? 507 : 307));
        // Asked once: neither the next pass nor the next connection asks again.
        link.OnlineMode = false;
        shell.SetCommMode();
        Pass();
        link.OnlineMode = true;
        shell.SetCommMode();
        Pass();
        EXPECT_EQ(prompts.Messages().size(), 1u);
        delete window.data();
    }
}

// A stored duration whose answer is lost was not read: the recall never writes the failed
// read's "0" as a working duration. Whichever answer of the recall is lost, every working
// duration is label 5's or label 7's.
TEST_F(ColorControlTest, ARecallNeverWritesAStoredValueItCouldNotRead) {
    for (int n = 1; n <= 30; n += 1) {
        SCOPED_TRACE(n);
        ShowLabelFiveWithSevenStored();
        prompts.Clear();
        prompts.Answer(PromptAnswer::No); // the offer to recall again, if the recall was cut
        board.Faults().lostReplyAt = board.BytesReceived() + 6 + n; // after the label's write
        Enter(Qt::Key_L, QStringLiteral("7"));
        WaitForRecall();
        board.Faults().lostReplyAt = -1;
        for (int d = 0; d < 8; ++d) {
            const int on = board.Peek(720 + d);
            const int cycle = board.Peek(730 + 2 * d) + 256 * board.Peek(731 + 2 * d);
            EXPECT_TRUE(on == 20 + d || on == 70 + d) << "ductor " << d + 1 << " ON " << on;
            EXPECT_TRUE(cycle == 300 + d || cycle == 500 + d)
                << "ductor " << d + 1 << " CYCLE " << cycle;
        }
        delete window.data();
        link.CommError = false;
    }
}

TEST_F(ColorControlTest, ALabelNumberOutsideTheStoreNeverIndexesOutsideTheItems) {
    for (int garbage : {100, 65535}) {
        SCOPED_TRACE(garbage);
        board.PokeWord(686, uint16_t(garbage));
        ShowOnline();
        Pass();
        EXPECT_EQ(u.gDataSet.Value[kItemLabelNumber], 99);
        link.OnlineMode = false;
        shell.SetCommMode();
        u.gDataSet.Value[size_t(FirstItemOfLabel(99))] = 42;
        Pass();
        Pass();
        EXPECT_EQ(Field(0)->text(), QStringLiteral("42"));
        delete window.data();
    }
}

TEST_F(ColorControlTest, StatusTextsFollowTheModeBits) {
    ShowOnline();
    struct Case {
        int b100;
        const char* mode;
        const char* autoOn;
    };
    const Case cases[] = {{1, "AUTO", "OFF"},
                          {2, "MAN", "OFF"},
                          {3, "AUTO", "OFF"},
                          {4, "OFF", "ON"},
                          {0, "OFF", "OFF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.b100);
        board.Poke(100, uint8_t(c.b100));
        Pass();
        EXPECT_EQ(Status(2)->text(), QLatin1String(c.mode));
        EXPECT_EQ(Status(3)->text(), QLatin1String(c.autoOn));
    }
}

TEST_F(ColorControlTest, ManualBoxesWriteTheMaskOnEveryChange) {
    GrantAccess();
    board.Poke(100, 2); // manual mode
    ShowOnline();
    Pass();
    ASSERT_TRUE(Box(0)->isEnabled());
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("cmdDuctorsManualON")), Qt::LeftButton);
    EXPECT_EQ(WritesOf(61), (std::vector<int>{1, 3, 7, 15, 31, 63, 127, 255}));
    size_t from = ByteWrites(board).size();
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("cmdDuctorsManualOFF")), Qt::LeftButton);
    EXPECT_EQ(WritesOf(61, from), (std::vector<int>{254, 252, 248, 240, 224, 192, 128, 0}));
    Settle();

    // Boxes 2 and 4 from the controller, then the controller leaves manual mode.
    board.Poke(61, 10);
    Pass();
    EXPECT_TRUE(Box(1)->isChecked());
    EXPECT_TRUE(Box(3)->isChecked());
    board.Poke(100, 0);
    from = ByteWrites(board).size();
    Pass();
    EXPECT_EQ(WritesOf(61, from), (std::vector<int>{8, 0}));
    EXPECT_FALSE(Box(1)->isEnabled());
}

TEST_F(ColorControlTest, StationNumberWritesItsBitAndEachPreparationWritesTheText) {
    ShowOnline();
    Enter(Qt::Key_S, QStringLiteral("3"));
    // On Enter and again when the field has lost the focus: every accepted commit writes.
    EXPECT_EQ(WritesOf(63), (std::vector<int>{4, 4}));
    link.OnlineMode = false;
    shell.SetCommMode();
    Pass();
    link.OnlineMode = true;
    shell.SetCommMode();
    board.ClearTraffic();
    Pass();
    EXPECT_EQ(board.Peek(63), 3);
}

TEST_F(ColorControlTest, TheLabelNumberIsOpenOnlyWithAccessAndOfflineOnlyWithOfflineEditing) {
    ShowOnline();
    Pass();
    EXPECT_FALSE(Field(16)->isEnabled()); // F119 at 0
    EXPECT_TRUE(Field(0)->isEnabled());
    GrantAccess();
    Pass();
    EXPECT_TRUE(Field(16)->isEnabled());

    link.OnlineMode = false;
    shell.SetCommMode();
    Pass();
    for (int i = 0; i < frmColorControl::kFieldCount; ++i)
        EXPECT_FALSE(Field(i)->isEnabled()) << i;
    EXPECT_FALSE(Box(0)->isEnabled());
    u.gOfflineEditing = true;
    Pass();
    Pass();
    for (int i = 0; i <= frmColorControl::kLabelField; ++i)
        EXPECT_TRUE(Field(i)->isEnabled()) << i;
    EXPECT_FALSE(Field(frmColorControl::kStationField)->isEnabled());
    EXPECT_FALSE(Box(0)->isEnabled());

    // Offline a label number shows that label's items of the data set; nothing is sent.
    u.gDataSet.Value[size_t(OnItem(4, 0))] = 77;
    board.ClearTraffic();
    Enter(Qt::Key_L, QStringLiteral("4"));
    Pass();
    EXPECT_EQ(Field(0)->text(), QStringLiteral("77"));
    EXPECT_EQ(u.gDataSet.Value[kItemLabelNumber], 4);
    EXPECT_TRUE(board.Traffic().empty());
}

TEST(ColorDensityTest, OneDecimalInTheUsersLocaleAndNoDivisionByZero) {
    const QLocale c(QLocale::C), german(QLocale::German, QLocale::Germany),
        english(QLocale::English, QLocale::UnitedStates);
    struct Case {
        int on, cycle, maxOn;
        const QLocale& locale;
        const char* shown;
    };
    const Case cases[] = {{50, 200, 200, c, "32.5%"},
                          {50, 0, 200, c, "0.0%"},
                          {50, 200, 0, c, "0.0%"},
                          {50, 200, 200, german, "32,5%"},
                          {200, 60, 1, english, "20,333.3%"}};
    for (const Case& k : cases)
        EXPECT_EQ(ColorDensity(k.on, k.cycle, k.maxOn, k.locale), QLatin1String(k.shown))
            << k.on << " " << k.cycle << " " << k.maxOn;
}

TEST(ColorRulesTest, RangesRecallReplacementsAndLabelIndex) {
    EXPECT_EQ(OnRange(300, 200).high, 200);
    EXPECT_EQ(OnRange(220, 200).high, 160);
    EXPECT_EQ(CycleRange(100, 650).low, 160);
    EXPECT_EQ(CycleRange(100, 650).high, 650);
    EXPECT_EQ(CycleRange(INT32_MAX, 650).low, INT32_MAX);
    EXPECT_EQ(RecalledOn(QStringLiteral("201"), 200), QStringLiteral("0"));
    EXPECT_EQ(RecalledOn(QStringLiteral("200"), 200), QStringLiteral("200"));
    EXPECT_EQ(RecalledCycle(QStringLiteral("109"), 50, 650), QStringLiteral("200"));
    EXPECT_EQ(RecalledCycle(QStringLiteral("110"), 50, 650), QStringLiteral("110"));
    EXPECT_EQ(RecalledCycle(QStringLiteral("651"), 50, 650), QStringLiteral("200"));
    EXPECT_EQ(LabelIndex(100), 99);
    EXPECT_EQ(LabelIndex(65535), 99);
    EXPECT_EQ(LabelIndex(-1), 0);
}

} // namespace
} // namespace quarvelta::test
