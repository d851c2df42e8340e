/*
 * Drives the PLS commands through a link to a simulated board and checks three things: the bytes
 * on the wire, the state left in the board, and the messages shown to the user. A test usually
 * sets the board's state, opens the link, calls one command and then compares. Programming
 * commands check their values first and, once sent, poll the board until it is ready. Numbers of
 * two bytes travel low byte first.
 */
#include "link/BoardConstants.h"
#include "link/PlsLink.h"
#include "support/LinkFixture.h"

namespace quarvelta::test {
namespace {

class PlsTest : public LinkFixture {
protected:
    PlsTest() : LinkFixture('E') {}
    // A reference into the simulated board, so a test can set the state before a call and see
    // afterwards what the call changed.
    PlsState& Pls() { return board.Pls(); }
    PlsLink pls{link};
};

TEST_F(PlsTest, WordReadsAndTheirWire) {
    Pls().scaleFactor = 360;
    Pls().offset = 10;
    Pls().rawPosition = 110;
    Pls().rpm = 1200;
    Open();
    EXPECT_EQ(pls.PLSScaleFactor(), QStringLiteral(" 360"));
    // The board answers each byte sent with one byte: FF and the command 24 get 55, and the two 55
    // bytes fetch the value. 360 is 0168H, so 68 comes before 01.
    EXPECT_EQ(board.SentBytes(), Bytes({0xFF, 24, 0x55, 0x55}));
    EXPECT_EQ(board.AnsweredBytes(), Bytes({0x55, 0x55, 0x68, 0x01}));
    EXPECT_EQ(pls.PLSOffset(), QStringLiteral(" 10"));
    // The raw position 110 less the offset 10. Positive values are returned with a leading space
    // in the place of the sign.
    EXPECT_EQ(pls.PLSPos(), QStringLiteral(" 100"));
    EXPECT_EQ(pls.PLSRpm(), QStringLiteral(" 1200"));
    board.Faults().silent = true;
    // On a failed read the text is "-9999", and CommError tells the caller that it is not a
    // position.
    EXPECT_EQ(pls.PLSPos(), QStringLiteral("-9999"));
    EXPECT_TRUE(link.CommError);
}

TEST_F(PlsTest, PulseTrainAcceptedSendsItsSixValuesAndPolls) {
    Open();
    EXPECT_TRUE(pls.PulseTrain(4, 10, 20, 300));
    const QByteArray sent = board.SentBytes();
    // The first four bytes are the scale factor read, needed to check the values. Then come
    // command 43, channel 4, the start 300 as 2C 01, the divisions 10 and 20, and a 0; 56 begins
    // the ready poll. 10 + 20 = 30 divides 360 evenly.
    EXPECT_EQ(sent.mid(4), Bytes({0xFF, 43, 4, 0x2C, 0x01, 10, 20, 0, 56, 0x55, 0x55}));
    const PlsChannel& c = Pls().channels[4];
    EXPECT_EQ(c.kind, PlsChannel::Kind::Pulse);
    EXPECT_EQ(c.on, 300);
    EXPECT_EQ(c.onDivisions, 10);
    EXPECT_EQ(c.offDivisions, 20);
    EXPECT_TRUE(prompts.Messages().empty());
}

struct PulseRefusal {
    const char* name;
    int on, off, start;
    const char* text;
};

void PrintTo(const PulseRefusal& c, std::ostream* os) {
    *os << c.name;
}

// PlsTest is already a GoogleTest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class PulseTrainRefusals : public PlsTest, public ::testing::WithParamInterface<PulseRefusal> {};

TEST_P(PulseTrainRefusals, MessageAndNoProgramming) {
    const PulseRefusal& c = GetParam();
    Open();
    EXPECT_FALSE(pls.PulseTrain(1, c.on, c.off, c.start));
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().title, QStringLiteral("PLS Pulse Train"));
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Warning);
    EXPECT_EQ(prompts.Last().text,
              QLatin1String(c.text) +
                  QStringLiteral("\r\n\r\nPLS Channel will not be Programmed."));
    EXPECT_EQ(board.SentBytes(), Bytes({0xFF, 24, 0x55, 0x55})); // the scale factor only
}

// Each case isolates one rule. 10 + 25 = 35 does not divide 360. 0 + 20 would divide it, so only
// the zero is refused. -5 + 5 gives 0, which must be caught before anything is divided by it. 300
// + 60 fits the scale, but 300 is too wide. A start of 360 is one past the last position, 359.
INSTANTIATE_TEST_SUITE_P(
    Cases, PulseTrainRefusals,
    ::testing::Values(
        PulseRefusal{"NotAMultiple", 10, 25, 0,
                     "ON Division Plus OFF Division\r\nMust be a Multiple of 360."},
        PulseRefusal{"ZeroOn", 0, 20, 0, "ON Division and OFF Division Must be Greater Than 0."},
        PulseRefusal{"NegativeSumZero", -5, 5, 0,
                     "ON Division and OFF Division Must be Greater Than 0."},
        PulseRefusal{"TooWide", 300, 60, 0, "ON Division or OFF Division Must be Less Than 255."},
        PulseRefusal{"StartPastScale", 10, 20, 360,
                     "Start Position Must Not Be Greater Than 359."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlsTest, SetOffsetMakesTheWantedPositionCurrent) {
    Pls().scaleFactor = 360;
    Pls().offset = 10;
    Pls().rawPosition = 110; // position 100
    Open();
    EXPECT_TRUE(pls.SetPLSOffset(0));
    // The offset becomes the raw position less the wanted one: 110 - 0 = 110. For 45 below it is
    // 65, and 110 - 65 reads back as 45.
    EXPECT_EQ(Pls().offset, 110);
    EXPECT_TRUE(board.SentBytes().endsWith(Bytes({0xFF, 42, 110, 0, 56, 0x55, 0x55})));
    EXPECT_EQ(pls.PLSPos(), QStringLiteral(" 0"));
    EXPECT_TRUE(pls.SetPLSOffset(45));
    EXPECT_EQ(pls.PLSPos(), QStringLiteral(" 45"));
}

TEST_F(PlsTest, SetOffsetRefusals) {
    Pls().scaleFactor = 360;
    Open();
    EXPECT_FALSE(pls.SetPLSOffset(361));
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Desired Position cannot be greater than Scale "
                                                  "Factor of 360.\r\n\r\nPLS Offset will not be "
                                                  "Programmed."));
    EXPECT_EQ(prompts.Last().title, QStringLiteral("Set PLS Offset"));
    Pls().scaleFactor = 0; // nothing to take a remainder by: refused, not a crash
    EXPECT_FALSE(pls.SetPLSOffset(0));
    EXPECT_TRUE(prompts.Last().text.contains(QStringLiteral("Scale Factor of 0.")));
}

TEST_F(PlsTest, RecallGivesStateAndPosition) {
    Pls().scaleFactor = 360;
    Pls().rawPosition = 15;
    Pls().channels[3] = {PlsChannel::Kind::Single, 10, 20, 0, 0};
    // 17 * 256 is 4352, far above the scale factor; the recall is refused and its position is
    // given as 0, with state 2.
    Pls().channels[5] = {PlsChannel::Kind::Single, 17 * 256, 17 * 256 + 1, 0, 0};
    Open();
    EXPECT_TRUE(pls.RecallChannel(3));
    EXPECT_EQ(pls.ChannelRecallState(), 1);
    EXPECT_EQ(pls.ChannelRecallPos(), 10);
    // After command 9 and the channel, three 55 bytes fetch the answer.
    EXPECT_EQ(board.SentBytes(), Bytes({0xFF, 9, 3, 0x55, 0x55, 0x55}));
    EXPECT_FALSE(pls.RecallChannel(5)); // position high byte 17
    EXPECT_EQ(pls.ChannelRecallState(), 2);
    EXPECT_EQ(pls.ChannelRecallPos(), 0);
    EXPECT_FALSE(pls.RecallChannel(40)); // no such channel: position FFFF
    EXPECT_EQ(pls.ChannelRecallState(), 2);
    board.Faults().silent = true;
    EXPECT_FALSE(pls.RecallChannel(3));
    EXPECT_EQ(pls.ChannelRecallPos(), 0);
}

TEST_F(PlsTest, SingleSetpointClearAndRefusal) {
    Pls().scaleFactor = 360;
    Open();
    // A setpoint equal to the scale factor is already refused: with 360 the positions end at 359.
    EXPECT_FALSE(pls.SingleSetpoint(2, 100, 360));
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Setpoint setting 360 is greater than scale "
                                                  "factor.\r\n\r\nChannel can not be programmed."));
    EXPECT_EQ(prompts.Last().title, QStringLiteral("PLS Single Setpoint"));
    board.ClearTraffic();
    Pls().busyPolls = 2; // the board is busy for two polls after each step
    // The on position 300 lies after the off position 20, so the range runs through zero; this is
    // accepted. With the last argument true, the channel is first sent all zeros and then its
    // values.
    EXPECT_TRUE(pls.SingleSetpoint(2, 300, 20, true));
    const QByteArray sent = board.SentBytes();
    EXPECT_TRUE(sent.contains(Bytes({0xFF, 27, 2, 0, 0, 0, 0, 0})));
    // 2C 01 is 300 and 20 0 is 20. Each 56 with its 55 is one poll: two find the board busy, the
    // third finds it ready and a last 55 follows.
    EXPECT_TRUE(sent.endsWith(
        Bytes({0xFF, 27, 2, 0x2C, 0x01, 20, 0, 1, 56, 0x55, 56, 0x55, 56, 0x55, 0x55})));
    EXPECT_EQ(Pls().channels[2].kind, PlsChannel::Kind::Single);
    EXPECT_EQ(Pls().channels[2].on, 300);
    EXPECT_EQ(Pls().channels[2].off, 20);
    EXPECT_TRUE(pls.ClearPLSChan(2));
    EXPECT_EQ(Pls().channels[2].kind, PlsChannel::Kind::Cleared);
    // With an error already standing, the call fails before it sends even the scale factor read.
    link.CommError = true;
    board.ClearTraffic();
    EXPECT_FALSE(pls.SingleSetpoint(2, 1, 2));
    EXPECT_TRUE(board.SentBytes().isEmpty());
}

TEST_F(PlsTest, BoardNeverReadyAsksAndCancelEnds) {
    Open();
    board.Faults().replyDelay = std::chrono::milliseconds(10); // each poll takes time
    // The board stays busy, so the wait can end only through the time-out and the question; no
    // answer is queued, which means Cancel, and CommError is left set.
    Pls().busyPolls = -1;
    EXPECT_FALSE(pls.ClearPLSChan(1));
    ASSERT_FALSE(prompts.Messages().empty());
    EXPECT_EQ(prompts.Last().text,
              QStringLiteral("Cannot Determine PLS READY Mode Within Target Board."));
    EXPECT_EQ(prompts.Last().buttons, PromptButtons::RetryCancel);
    EXPECT_TRUE(link.CommError);
}

TEST_F(PlsTest, ConfigurationDownloadAndUpload) {
    // Values that all differ, so a value sent or stored in the wrong place is noticed.
    std::vector<int> cfg(24);
    for (int i = 0; i < 24; ++i)
        cfg[size_t(i)] = 100 + i;
    Open();
    EXPECT_FALSE(pls.PLSConfigDownload(std::vector<int>(23, 1), 720)); // too few values
    EXPECT_TRUE(board.SentBytes().isEmpty());
    EXPECT_TRUE(pls.PLSConfigDownload(cfg, 720));
    EXPECT_EQ(Pls().scaleFactor, 720);
    EXPECT_EQ(Pls().config[23], 123);
    const QByteArray sent = board.SentBytes();
    // The values go out in groups of six, each under its own command and followed by a ready poll;
    // 107 carries the last group, 118 to 123. The scale factor is sent last, 720 as D0 02.
    EXPECT_TRUE(sent.startsWith(Bytes({0xFF, 59, 100, 101, 102, 103, 104, 105, 56, 0x55, 0x55})));
    EXPECT_TRUE(sent.contains(Bytes({0xFF, 107, 118, 119, 120, 121, 122, 123})));
    EXPECT_TRUE(sent.endsWith(Bytes({0xFF, 26, 0xD0, 0x02, 56, 0x55, 0x55})));
    const std::vector<int> back = pls.PLSConfigUpload();
    // The upload returns only the first 19 of the 24 values.
    ASSERT_EQ(back.size(), 19u);
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(back[size_t(i)], 100 + i);
    board.Faults().silent = true;
    // The return value alone does not show the failure; the message does.
    EXPECT_EQ(pls.PLSConfigUpload(), back); // the last good array
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Not able to Upload Configuration from PLS."));
    EXPECT_EQ(prompts.Last().title, QStringLiteral("PLS Upload"));
}

} // namespace
} // namespace quarvelta::test
