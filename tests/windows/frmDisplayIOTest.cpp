// The I/O States window on a simulated board: the reads of a pass in order, what each row
// shows and in which colour, and the window offline.
#include "windows/frmDisplayIO.h"
#include "data/IOStates.h"
#include "support/WindowFixture.h"

#include <QGroupBox>
#include <QLabel>

namespace quarvelta::test {
namespace {

// Checks the I/O window against a simulated board: values are poked into the board's memory, a
// pass of reads runs, and the labels' text and colour are compared with the bits that were set.
// The fixture finds labels by base name and index, and reduces a slot to the list of its rows that
// are on. Online cases need ShowOnline before Pass; the offline case shows the window alone and
// expects no traffic. The bit and input parsing is also checked without a window.
const QColor kBlue(0, 0, 255), kDarkRed(192, 0, 0);

class DisplayIOTest : public WindowFixture<frmDisplayIO> {
protected:
    QLabel* Board(int i) const { return Control<QLabel>("lblr2630State", i); }
    QLabel* Slot(int slot, int k) const {
        return Control<QLabel>(slot == 0 ? "lblSlot00State" : "lblSlot01State", k);
    }
    // The rows of a slot that show "ON" in blue; every other row must show "off" in dark red.
    std::vector<int> OnRows(int slot) const {
        std::vector<int> on;
        for (int k = 0; k < frmDisplayIO::kSlotRows; ++k) {
            QLabel* l = Slot(slot, k);
            const QColor c = l->palette().color(QPalette::WindowText);
            if (l->text() == QStringLiteral("ON")) {
                // An ASSERT would not compile in a function that returns a value, so a wrong
                // colour is recorded with its row number and the scan goes on.
                EXPECT_EQ(c, kBlue) << k;
                on.push_back(k);
            } else {
                EXPECT_EQ(l->text(), QStringLiteral("off")) << k;
                EXPECT_EQ(c, kDarkRed) << k;
            }
        }
        return on;
    }
};

TEST_F(DisplayIOTest, APassReadsTheFifteenAddressesInOrder) {
    ShowOnline();
    Pass();
    EXPECT_EQ(ByteReads(board, true),
              BytesRead({"F80", "F81", "W162", "W164", "B166", "B167", "W180", "W112", "W184",
                         "W186", "W188", "W170", "B100", "B131", "W110"}));
    EXPECT_TRUE(ByteWrites(board).empty());
}

TEST_F(DisplayIOTest, FramesCaptionsAndToolTipsAreTheBoardsOwn) {
    Show();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("I/O Status"));
    const char* frames[] = {"R2600", "Slot0-0", "Slot0-1"};
    for (int f = 0; f < 3; ++f)
        EXPECT_EQ(Control<QGroupBox>("fraBMIO", f)->title(), QLatin1String(frames[f]));
    EXPECT_EQ(Control<QLabel>("lblr2630", 7)->text(), QStringLiteral("Resolver RPM:"));
    EXPECT_EQ(Board(7)->toolTip(), QStringLiteral("W182"));
    EXPECT_EQ(Control<QLabel>("lblr2630", 0)->toolTip(), QStringLiteral("Spare"));
    // Row 0 has its tip on the caption label and none on the value label, while row 7's value
    // label has one.
    EXPECT_EQ(Board(0)->toolTip(), QString());
    struct Row {
        const char* name;
        int k;
        const char* caption;
        const char* tip;
    };
    // The numbers in the captions are octal while k is decimal: row 8 reads 10 and row 15 reads
    // 17. Slot 0 joins two separate bytes, B100 and B131; slot 1 takes B110 and B111.
    const Row rows[] = {{"lblSlot00", 0, "(B100.0)    0:", "Ductor Control - Auto"},
                        {"lblSlot00", 7, "(B100.7)    7:", "Spare"},
                        {"lblSlot00", 8, "(B131.0)  10:", "Ductor Feedback Sensor #1"},
                        {"lblSlot00", 15, "(B131.7)  17:", "Ductor Feedback Sensor #8"},
                        {"lblSlot01", 0, "(B110.0)    0:", "Ductor Solenoid #1"},
                        {"lblSlot01", 9, "(B111.1)  11:", "Ductor Feedback Fault #2"}};
    for (const Row& r : rows) {
        QLabel* l = Control<QLabel>(r.name, r.k);
        EXPECT_EQ(l->text(), QLatin1String(r.caption));
        EXPECT_EQ(l->toolTip(), QLatin1String(r.tip));
    }
}

TEST_F(DisplayIOTest, BitsAndInputsShowOnInBlueAndOffInDarkRed) {
    board.Poke(100, 5);
    // 258 is 256 + 2, so bits 8 and 1 are set, one in each byte of the word. The 5 at address 100
    // sets bits 0 and 2 in the same way.
    board.PokeWord(110, 258);
    board.PokeWord(112, 1234);
    board.Poke(32 + 10, 1); // F80 set, F81 clear
    ShowOnline();
    Pass();
    EXPECT_EQ(OnRows(0), (std::vector<int>{0, 2}));
    EXPECT_EQ(OnRows(1), (std::vector<int>{1, 8}));
    EXPECT_EQ(Board(0)->text(), QStringLiteral("ON"));
    EXPECT_EQ(Board(0)->palette().color(QPalette::WindowText), kBlue);
    EXPECT_EQ(Board(1)->text(), QStringLiteral("off"));
    EXPECT_EQ(Board(1)->palette().color(QPalette::WindowText), kDarkRed);
    EXPECT_EQ(Board(7)->text(), QStringLiteral("1234"));

    // 32768 sets bit 15 alone, the sign bit of a signed word. Rows 1 and 8 were on after the first
    // pass and must go back to off.
    board.PokeWord(110, 32768);
    Pass();
    EXPECT_EQ(OnRows(1), (std::vector<int>{15}));
}

TEST(IOStatesTest, BitsOfASignedOrUnsignedWordAndInputsExactlyOne) {
    // Both texts stand for the same 16-bit pattern, 8000H, so bit 15 is set and the lower fifteen
    // are clear whichever way the word is written.
    EXPECT_TRUE(BitOf(u"-32768", 15));
    EXPECT_TRUE(BitOf(u"32768", 15));
    for (int b = 0; b < 15; ++b) {
        EXPECT_FALSE(BitOf(u"-32768", b)) << b;
        EXPECT_FALSE(BitOf(u"32768", b)) << b;
    }
    EXPECT_TRUE(InputOn(u"1"));
    EXPECT_FALSE(InputOn(u"0"));
    // An input is on for exactly 1, not for any nonzero value.
    EXPECT_FALSE(InputOn(u"2"));
}

TEST_F(DisplayIOTest, OfflineEverythingIsGreyedAndShowsADash) {
    Show();
    for (int i = 0; i < frmDisplayIO::kBoardRows; ++i) {
        EXPECT_FALSE(Board(i)->isEnabled());
        EXPECT_EQ(Board(i)->text(), QStringLiteral("-"));
    }
    for (int k = 0; k < frmDisplayIO::kSlotRows; ++k)
        for (int slot = 0; slot < 2; ++slot) {
            EXPECT_FALSE(Slot(slot, k)->isEnabled());
            EXPECT_EQ(Slot(slot, k)->text(), QStringLiteral("-"));
        }
    EXPECT_TRUE(board.Traffic().empty());
}

} // namespace
} // namespace quarvelta::test
