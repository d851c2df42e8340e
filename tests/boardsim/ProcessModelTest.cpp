/*
 * Checks the simulated machine by letting model time pass and reading the board's memory through
 * the link. The model and the link share one board: inputs are poked or written into it, and ticks
 * turn them into counts, sensor bits and alarms. The link has to be opened before the first read
 * or write.
 */
#include "boardsim/ProcessModel.h"
#include "support/LinkFixture.h"

namespace quarvelta {
namespace {

class ProcessModelTest : public test::LinkFixture {
protected:
    ProcessModelTest() : model(board) { model.InitialiseMemory(); }
    void RunFor(double seconds) {
        // Half-second steps are exact in binary, so RunFor(30) makes precisely 60 ticks.
        for (double t = 0; t < seconds; t += 0.5)
            model.Tick(Seconds(0.5));
    }
    int64_t Read(const char* address) {
        return link.RSRead(QString::fromLatin1(address)).toLongLong();
    }
    ProcessModel model;
};

TEST_F(ProcessModelTest, MachineRunsAndDuctorsCount) {
    Open();
    EXPECT_EQ(Read("W112"), 0);
    EXPECT_EQ(Read("W690"), 500);
    RunFor(30);
    EXPECT_GT(Read("W112"), 300);
    const int64_t first = Read("D940");
    EXPECT_GT(first, 0);
    RunFor(10);
    EXPECT_GT(Read("D940"), first);
    EXPECT_GT(Read("D968"), 0);
}

TEST_F(ProcessModelTest, ResponseTimesAreThoseOfTheSelectedStation) {
    Open();
    std::vector<int64_t> on;
    for (int mask : {1, 2, 4, 128}) {
        board.Poke(ProcessModel::kStationByte, uint8_t(mask));
        RunFor(0.5);
        on.push_back(Read("W520"));
        EXPECT_GT(Read("W522"), 0);
    }
    // Mask bit n gives 18 + 3 * n: bits 0, 1, 2 and 7 yield 18, 21, 24 and 39.
    EXPECT_EQ(on, (std::vector<int64_t>{18, 21, 24, 39}));
    // The working durations start as those of label 0.
    EXPECT_EQ(Read("B723"), Read("B3103"));
    EXPECT_EQ(Read("W736"), Read("W3116"));
}

TEST_F(ProcessModelTest, InjectedAlarmStaysUntilTheResetFlag) {
    Open();
    RunFor(20);
    model.InjectAlarm(2);
    RunFor(1);
    // Alarm 2 is bit 2 of the byte, hence 4.
    EXPECT_EQ(Read("B65"), 4);
    EXPECT_EQ(Read("B111.2"), 1);
    EXPECT_EQ(Read("B131.2"), 0); // a faulty ductor's sensor no longer follows its solenoid
    link.RSWrite(QStringLiteral("F123"), QStringLiteral("1"));
    // One tick handles the reset: it clears the alarm and the flag itself.
    model.Tick(Seconds(0.5));
    EXPECT_EQ(Read("B65"), 0);
    EXPECT_EQ(Read("F123"), 0);
}

TEST_F(ProcessModelTest, ManualModeDrivesTheSolenoidsFromTheMask) {
    Open();
    link.RSWrite(QStringLiteral("B100"), QStringLiteral("2"));
    // 5 selects solenoids 0 and 2.
    link.RSWrite(QStringLiteral("B61"), QStringLiteral("5"));
    model.Tick(Seconds(0.5));
    EXPECT_EQ(Read("B110"), 5);
    EXPECT_EQ(Read("B131"), 5);
    EXPECT_GT(Read("F119"), 0); // access for the manual control
}

} // namespace
} // namespace quarvelta
