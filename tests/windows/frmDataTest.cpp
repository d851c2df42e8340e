// The Shift Data window on a simulated board: the counts live and offline, digit grouping, the
// ductor number field and Reset Counts.
#include "windows/frmData.h"
#include "support/BoardWrites.h"
#include "support/WindowFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace quarvelta::test {
namespace {

constexpr int kResetAddress = 43;

// The counts are doubles: two words, high word x 10000 + low word.
void PokeCount(BoardModel& board, int ductor, int count) {
    const int at = 940 + 4 * ductor;
    board.PokeWord(at, uint16_t(count % 10000));
    board.PokeWord(at + 2, uint16_t(count / 10000));
}

class ShiftDataTest : public WindowFixture<frmData> {
protected:
    ShiftDataTest() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~ShiftDataTest() override { QLocale::setDefault(QLocale::system()); }

    void Show(bool online) {
        if (online)
            ShowOnline();
        else
            WindowFixture::Show();
    }
    QLineEdit* Number() const { return Control<QLineEdit>(QStringLiteral("txtData")); }
    QPushButton* Reset() const { return Control<QPushButton>(QStringLiteral("cmdResetCounts")); }
    QString Count(int ductor) const {
        return Control<QLabel>(QStringLiteral("lblData(%1)").arg(ductor))->text();
    }
    // Types a ductor number and clicks Reset Counts, as the user does.
    void ResetWith(const QString& number) {
        QTest::mouseClick(Number(), Qt::LeftButton);
        QTest::keyClicks(Number(), number);
        QTest::mouseClick(Reset(), Qt::LeftButton);
        Settle();
    }
};

TEST_F(ShiftDataTest, ControlsCarryTheirNamesAndCaptions) {
    Show(true);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Shift Data"));
    auto* label = Control<QLabel>(QStringLiteral("lblDescription(0)"));
    EXPECT_EQ(label->text(), QStringLiteral("Ductor Number:"));
    EXPECT_EQ(label->buddy(), Number());
    EXPECT_EQ(Number()->text(), QStringLiteral("0"));
    auto* spinner = Control<UpDownSpinner>(QStringLiteral("updData"));
    EXPECT_EQ(spinner->Minimum(), 0);
    EXPECT_EQ(spinner->Maximum(), 8);
    EXPECT_EQ(Reset()->text(), QStringLiteral("&Reset Counts"));
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(Control<QLabel>(QStringLiteral("lblDescription(%1)").arg(i))->text(),
                  QStringLiteral("#%1").arg(i));
    EXPECT_EQ(Control<QPushButton>(QStringLiteral("cmdDefault"))->text(), QStringLiteral("-"));
}

TEST_F(ShiftDataTest, OnlineShowsTheControllersCountsWithDigitGrouping) {
    PokeCount(board, 0, 12345);
    PokeCount(board, 7, 655359999);
    Show(true);
    Pass();
    EXPECT_EQ(Count(1), QStringLiteral("12,345"));
    EXPECT_EQ(Count(2), QStringLiteral("0"));
    EXPECT_EQ(Count(8), QStringLiteral("655,359,999"));
    EXPECT_TRUE(Reset()->isEnabled());
}

TEST_F(ShiftDataTest, ACountRollingOverBetweenItsTwoWordsIsNeverShownTorn) {
    // The low word is read, then the count rolls over before its high word is read: shown as
    // read it would be 29,999 (or 10,000 read the other way round).
    PokeCount(board, 0, 19998);
    ShowOnline();
    EXPECT_EQ(Count(1), QStringLiteral("19,998"));
    RefreshDriver& driver = window->Refresh();
    ASSERT_TRUE(driver.AtPassStart());
    driver.Turn(); // the pass head
    PokeCount(board, 0, 19999);
    driver.Turn(); // the high word is known from the last pass: no read
    driver.Turn(); // the low word: 9999
    PokeCount(board, 0, 20000);
    driver.Turn(); // the high word: 2, not the 1 read before the low word
    EXPECT_EQ(Count(1), QStringLiteral("19,998"));
    RunPass(driver);
    Pass();
    EXPECT_EQ(Count(1), QStringLiteral("20,000"));
}

TEST_F(ShiftDataTest, ResetCountsWritesTheMaskOfTheDuctorNumber) {
    Show(true);
    for (const auto& [number, mask] :
         {std::pair{"0", 255}, std::pair{"3", 4}, std::pair{"8", 128}, std::pair{"1", 1}}) {
        SCOPED_TRACE(number);
        const size_t before = ByteWrites(board).size();
        ResetWith(QLatin1String(number));
        const std::vector<ByteWrite> writes = ByteWrites(board);
        EXPECT_EQ(std::vector<ByteWrite>(writes.begin() + qsizetype(before), writes.end()),
                  (std::vector<ByteWrite>{{kResetAddress, mask}}));
    }
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(ShiftDataTest, DuctorNumberOutsideZeroToEightIsRefusedUnderItsOwnTitle) {
    Show(true);
    for (const char* number : {"9", "abc"}) {
        SCOPED_TRACE(number);
        prompts.Clear();
        ResetWith(QLatin1String(number));
        ASSERT_EQ(prompts.Messages().size(), 1u);
        EXPECT_EQ(prompts.Last().text,
                  QStringLiteral("Only a Number Between 0 and 8 can be Entered"));
        EXPECT_EQ(prompts.Last().title, QStringLiteral("Spindle #1 Trip Offset:"));
        EXPECT_EQ(Number()->text(), QStringLiteral("0"));
        EXPECT_EQ(QApplication::focusWidget(), Number());
        EXPECT_TRUE(ByteWrites(board).empty()); // the click on Reset Counts never came
        QTest::keyClick(Number(), Qt::Key_Escape);
        QTest::keyClick(Number(), Qt::Key_Escape);
    }
}

TEST_F(ShiftDataTest, OfflineShowsTheDataSetsCountsAndCannotReset) {
    u.gOfflineEditing = true; // makes no difference here
    u.gDataSet.Value[ShiftItem(0)] = 12345;
    u.gDataSet.Value[ShiftItem(5)] = 7;
    Show(false);
    EXPECT_EQ(Count(1), QStringLiteral("12,345"));
    EXPECT_EQ(Count(6), QStringLiteral("7"));
    EXPECT_FALSE(Reset()->isEnabled());
    EXPECT_FALSE(Number()->isEnabled());
    EXPECT_FALSE(Control<QLabel>(QStringLiteral("lblData(1)"))->isEnabled());
    EXPECT_EQ(board.BytesReceived(), 0);
}

} // namespace
} // namespace quarvelta::test
