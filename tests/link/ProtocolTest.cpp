/*
 * Checks the link's reads and writes byte for byte against a simulated board: what is sent, what
 * comes back, which messages appear and how long the waits take. A test talks to the board through
 * the fixture's port, or through a LossyPort in front of it when chosen answers have to be lost or
 * changed. FFH followed by 1 or 2 switches the board to reading or writing. A failed read gives
 * the text 0, which is also a real value, so the tests look at LastResult, CommError and the
 * messages as well.
 */
#include "support/ForwardingPort.h"
#include "support/LinkFixture.h"

#include <functional>
#include <utility>

namespace quarvelta::test {
namespace {

// Sits between the link and the simulated port and may lose or change the board's answers:
// answerFilter(n, sent, answer) gets the answer to the n-th byte sent (1-based) and returns the
// byte to deliver, or -1 to lose it.
class LossyPort final : public ForwardingPort {
public:
    using ForwardingPort::ForwardingPort;
    std::function<int(int n, int sent, int answer)> answerFilter;

    // Only a byte that WaitForByte has already fetched counts as waiting, so an answer cannot be
    // seen here before the filter has dealt with it.
    int BytesWaiting() override { return mHeld >= 0 ? 1 : 0; }
    int ReadByte() override { return std::exchange(mHeld, -1); }
    void DiscardInput() override {
        // The held byte has already left the inner port, so it must be dropped here as well, or it
        // would be read as the answer to the next byte sent.
        mHeld = -1;
        mIn.DiscardInput();
    }
    bool Send(const QByteArray& bytes) override {
        // Counts from the opening on, so the greeting is byte 1 and the first byte after it is 2.
        // The bytes must not be empty, since back needs a last one.
        mSent += int(bytes.size());
        mLastSent = uint8_t(bytes.back());
        return mIn.Send(bytes);
    }
    bool WaitForByte(MonoTime deadline) override {
        // A filter that returns -1 leaves mHeld negative, so the loop waits for the next answer
        // within the same deadline; when nothing follows a lost byte, the wait ends in a timeout.
        while (mHeld < 0) {
            if (!mIn.WaitForByte(deadline))
                return false;
            const int b = mIn.ReadByte();
            mHeld = answerFilter ? answerFilter(mSent, mLastSent, b) : b;
        }
        return true;
    }

private:
    int mSent = 0;
    int mLastSent = -1;
    int mHeld = -1;
};

class ProtocolTest : public LinkFixture {
protected:
    // Opens the link through a LossyPort whose filter only starts after the greeting.
    void OpenLossy() {
        link.OpenRSComm(lossy);
        ASSERT_TRUE(link.OnlineMode);
        board.ClearTraffic();
        prompts.Clear();
    }
    LossyPort lossy{port};
};

TEST_F(ProtocolTest, WordReadSwitchesModeOnceAndReusesTheParse) {
    Open();
    // 690 is 02B2H: the word lies low byte first, 34H there and 12H at 02B3H, and 1234H is 4660.
    // The board echoes the high address byte and answers the low one with the data. The second
    // read needs no mode switch.
    board.PokeWord(690, 0x1234);
    EXPECT_EQ(link.RSRead(QStringLiteral("W690")), QStringLiteral("4660"));
    EXPECT_EQ(link.RSRead(QStringLiteral("w690")), QStringLiteral("4660"));
    EXPECT_EQ(board.SentBytes(), Bytes({0xFF, 1, 0x02, 0xB2, 0x02, 0xB3, 0x02, 0xB2, 0x02, 0xB3}));
    EXPECT_EQ(board.AnsweredBytes(),
              Bytes({0x55, 0x55, 0x02, 0x34, 0x02, 0x12, 0x02, 0x34, 0x02, 0x12}));
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(ProtocolTest, ValuesOfEachWidthComeBackAsDecimalText) {
    Open();
    // A D value is the upper word times 10000 plus the lower one: 65535 * 10000 + 9999 =
    // 655359999.
    board.PokeWord(940, 9999);
    board.PokeWord(942, 65535);
    board.Poke(100, 0xF0);
    // F123 is bit 3 of byte 47: 123 is 15 * 8 + 3, and 32 + 15 is 47. The byte holds 08H, so the
    // bit is set.
    board.Poke(47, 0x08);
    EXPECT_EQ(link.RSRead(QStringLiteral("D940")), QStringLiteral("655359999"));
    EXPECT_EQ(link.RSRead(QStringLiteral("B100")), QStringLiteral("240"));
    EXPECT_EQ(link.RSRead(QStringLiteral("B100.3")), QStringLiteral("0"));
    EXPECT_EQ(link.RSRead(QStringLiteral("B100.4")), QStringLiteral("1"));
    EXPECT_EQ(link.RSRead(QStringLiteral("F123")), QStringLiteral("1"));
    EXPECT_EQ(link.LastResult(), LinkResult::Ok);
}

TEST_F(ProtocolTest, WriteAfterReadSwitchesModeOnceWithThreeEchoesPerByte) {
    Open();
    link.RSRead(QStringLiteral("B10"));
    board.ClearTraffic();
    link.RSWrite(QStringLiteral("B43008"), QStringLiteral("7"));
    EXPECT_EQ(board.SentBytes(), Bytes({0xFF, 2, 0xA8, 0x00, 7}));
    EXPECT_EQ(board.AnsweredBytes(), Bytes({0x55, 0x55, 0xA8, 0x00, 7}));
    EXPECT_EQ(board.Peek(43008), 7);
    board.ClearTraffic();
    // The board is still in write mode, so no switch is sent. 655359999 splits into 9999 = 270FH
    // and 65535 = FFFFH, sent low byte first from 03ACH on.
    link.RSWrite(QStringLiteral("D940"), QStringLiteral("655359999"));
    EXPECT_EQ(board.SentBytes(),
              Bytes({0x03, 0xAC, 0x0F, 0x03, 0xAD, 0x27, 0x03, 0xAE, 0xFF, 0x03, 0xAF, 0xFF}));
    EXPECT_EQ(link.RSRead(QStringLiteral("D940")), QStringLiteral("655359999"));
}

TEST_F(ProtocolTest, BitWriteReadsTheByteThenWritesItBack) {
    Open();
    board.Poke(100, 0xF0);
    // F0H is read, bit 3 is set to give F8H, and the whole byte is written back, which takes two
    // mode switches. The other bits keep their values.
    link.RSWrite(QStringLiteral("B100.3"), QStringLiteral("1"));
    EXPECT_EQ(board.SentBytes(), Bytes({0xFF, 1, 0, 100, 0xFF, 2, 0, 100, 0xF8}));
    EXPECT_EQ(board.Peek(100), 0xF8);
    link.RSWrite(QStringLiteral("B100.7"), QStringLiteral("0"));
    EXPECT_EQ(board.Peek(100), 0x78);
}

TEST_F(ProtocolTest, ARepeatedReadStillMeansItsOwnAddressAfterAWrite) {
    Open();
    board.PokeWord(690, 500);
    EXPECT_EQ(link.RSRead(QStringLiteral("W690")), QStringLiteral("500"));
    // This parses another address between two reads of the same text, so the second read must not
    // take the write's address for its own.
    link.RSWrite(QStringLiteral("B43008"), QStringLiteral("9"));
    EXPECT_EQ(link.RSRead(QStringLiteral("W690")), QStringLiteral("500"));
    // A refused write parses its address but leaves the board in read mode.
    link.RSWrite(QStringLiteral("B43008"), QStringLiteral("300"));
    EXPECT_EQ(link.RSRead(QStringLiteral("W690")), QStringLiteral("500"));
    link.RSWrite(QStringLiteral("B43008.1"), QStringLiteral("2"));
    EXPECT_EQ(link.RSRead(QStringLiteral("W690")), QStringLiteral("500"));
}

TEST_F(ProtocolTest, WrongReadEchoFailsSilentlyAndTheNextReadSwitchesAgain) {
    Open();
    board.Poke(10, 42);
    board.Faults().wrongEchoAt = board.BytesReceived() + 3; // the high address byte
    EXPECT_EQ(link.RSRead(QStringLiteral("B10")), QStringLiteral("0"));
    EXPECT_EQ(link.LastResult(), LinkResult::EchoMismatch);
    EXPECT_FALSE(link.CommError);
    EXPECT_TRUE(prompts.Messages().empty());
    // The low byte still goes out, so that the board is not left waiting for it.
    EXPECT_EQ(board.SentBytes(), Bytes({0xFF, 1, 0, 10}));
    board.ClearTraffic();
    EXPECT_EQ(link.RSRead(QStringLiteral("B10")), QStringLiteral("42"));
    EXPECT_EQ(board.SentBytes(), Bytes({0xFF, 1, 0, 10}));
}

TEST_F(ProtocolTest, WrongWriteEchoRepeatsTheWholeWriteOnce) {
    Open();
    board.Faults().wrongEchoAt = board.BytesReceived() + 4; // low address byte of the write
    link.RSWrite(QStringLiteral("B300"), QStringLiteral("5"));
    // The sequence is finished as intended before the repeat, which the board then takes as
    // a mode switch and a write, not as the rest of the old sequence.
    EXPECT_EQ(board.SentBytes(), Bytes({0xFF, 2, 0x01, 0x2C, 5, 0xFF, 2, 0x01, 0x2C, 5}));
    EXPECT_EQ(board.Peek(300), 5);
    EXPECT_EQ(link.LastResult(), LinkResult::Ok);
    // The echo 0x2D says the board took B301: its byte may have been overwritten.
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().text.toStdString(),
              "A wrong echo while writing B300 shows that the board took another address.\r"
              "The byte at B301 (012DH) may have been overwritten.");
    EXPECT_EQ(prompts.Last().title, QStringLiteral("WARNING - Communication Error!"));
    EXPECT_EQ(prompts.Last().icon, PromptIcon::Warning);
    EXPECT_EQ(link.PossiblyOverwritten(), std::vector<int>{301});
}

TEST_F(ProtocolTest, SecondWrongWriteEchoIsSilentButKnown) {
    // Each byte 5 gets the echo 4, in the repeat too. It is the data byte, so the wrong echo names
    // no other address and no warning appears, unlike in the test above.
    lossy.answerFilter = [](int, int sent, int a) { return sent == 5 ? a ^ 1 : a; };
    OpenLossy();
    link.RSWrite(QStringLiteral("B300"), QStringLiteral("5"));
    EXPECT_EQ(board.SentBytes(), Bytes({0xFF, 2, 0x01, 0x2C, 5, 0xFF, 2, 0x01, 0x2C, 5}));
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_FALSE(link.CommError);
    EXPECT_EQ(link.LastResult(), LinkResult::EchoMismatch);
}

TEST_F(ProtocolTest, RefusedTextsSendNothing) {
    Open();
    struct Case {
        const char* add;
        const char* value;
        const char* message;
    };
    // 655360000 is one above the largest D value, and W65535 would need a second byte at 65536.
    // The long text ends in 2B4H, so a parse that kept only its low digits would take it for a
    // valid address.
    const Case cases[] = {
        {"B10", "256", "Error:\rEntry out of Range (0-255)."},
        {"W10", "65536", "Error:\rEntry out of Range (0-65,535)."},
        {"D940", "655360000", "Error:\rEntry out of Range (0-655,359,999)."},
        {"B100.1", "2", "Error:\rEnter 0 or 1 Only."},
        {"B10", "-5", "Error:\rOnly Numerical Data Allowed."},
        {"W65535", "1", "Error:\rAddress Out of Range (0-65,535): W65535"},
        {"B100.9", "1", "Error:\rInvalid Address: B100.9"},
        {"0100000000000002B4H", "1",
         "Error:\rAddress Out of Range (0-65,535): 0100000000000002B4H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.add);
        prompts.Clear();
        link.RSWrite(QString::fromLatin1(c.add), QString::fromLatin1(c.value));
        ASSERT_EQ(prompts.Messages().size(), 1u);
        EXPECT_EQ(prompts.Last().text, QString::fromLatin1(c.message));
        EXPECT_EQ(prompts.Last().title, QStringLiteral("ENTRY ALERT"));
        EXPECT_EQ(prompts.Last().icon, PromptIcon::Error);
        EXPECT_NE(link.LastResult(), LinkResult::Ok);
    }
    prompts.Clear();
    EXPECT_EQ(link.RSRead(QStringLiteral("D65533")), QStringLiteral("0"));
    EXPECT_EQ(link.LastResult(), LinkResult::AddressRefused);
    EXPECT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(board.Traffic().empty());
}

TEST_F(ProtocolTest, CommErrorSetMeansNoTrafficButTextsAreStillChecked) {
    Open();
    link.CommError = true;
    EXPECT_EQ(link.RSRead(QStringLiteral("W690")), QStringLiteral("0"));
    link.RSWrite(QStringLiteral("B10"), QStringLiteral("1"));
    link.RSWrite(QStringLiteral("B10.1"), QStringLiteral("1"));
    EXPECT_TRUE(board.Traffic().empty());
    EXPECT_TRUE(prompts.Messages().empty());
    // A text that is not a number is refused with its message even while the flag stops the
    // traffic.
    link.RSWrite(QStringLiteral("B10"), QStringLiteral("x"));
    EXPECT_EQ(prompts.Messages().size(), 1u);
}

TEST_F(ProtocolTest, OneLostAnswerIsResynchronised) {
    // Byte 2 is the attention byte after the greeting. Its missing answer costs one second, then
    // one more attention is enough and the mode byte follows.
    lossy.answerFilter = [](int n, int, int a) { return n == 2 ? -1 : a; };
    OpenLossy();
    const MonoTime start = clock.Now();
    board.Poke(20, 77);
    EXPECT_EQ(link.RSRead(QStringLiteral("B20")), QStringLiteral("77"));
    // attention lost, resync attention answered, then the mode byte and the read
    EXPECT_EQ(board.SentBytes(), Bytes({0xFF, 0xFF, 1, 0, 20}));
    EXPECT_EQ(clock.Now() - start, Seconds(1.0));
    EXPECT_FALSE(link.CommError);
    EXPECT_FALSE(link.CommErrorAlert);
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(ProtocolTest, TwoLostAnswersAreResynchronisedAfterThreeSeconds) {
    // With the repeat lost as well, the second wait adds two seconds to the first one: 1 + 2 = 3.
    lossy.answerFilter = [](int n, int, int a) { return n == 2 || n == 3 ? -1 : a; };
    OpenLossy();
    const MonoTime start = clock.Now();
    board.Poke(20, 77);
    EXPECT_EQ(link.RSRead(QStringLiteral("B20")), QStringLiteral("77"));
    EXPECT_EQ(board.SentBytes(), Bytes({0xFF, 0xFF, 0xFF, 1, 0, 20}));
    EXPECT_EQ(clock.Now() - start, Seconds(3.0));
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(ProtocolTest, UnpluggedCableAsksAfterFiveSecondsAndRetryGivesFourMore) {
    Open();
    board.Faults().silent = true;
    std::vector<MonoTime> asked;
    const MonoTime start = clock.Now();
    // Notes when each message appears, counted from the start. The answers are used in the order
    // they were queued: Retry leads to a second message 4 seconds later, and Cancel ends the read.
    prompts.OnShow([&](const ScriptedPrompts::Shown&) { asked.push_back(clock.Now() - start); });
    prompts.Answer(PromptAnswer::Retry);
    prompts.Answer(PromptAnswer::Cancel);
    EXPECT_EQ(link.RSRead(QStringLiteral("W690")), QStringLiteral("0"));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], Seconds(5.0));
    EXPECT_EQ(asked[1], Seconds(9.0));
    EXPECT_EQ(prompts.Last().text,
              QStringLiteral("Cannot Communicate with Target Board.\rVerify RS-232 Cable is "
                             "Connected Between\rCOMM Port and PROG Port."));
    EXPECT_EQ(prompts.Last().buttons, PromptButtons::RetryCancel);
    EXPECT_TRUE(link.CommError);
    EXPECT_EQ(link.LastResult(), LinkResult::CommFailure);
    // Afterwards nothing more is sent until the flag is cleared.
    board.ClearTraffic();
    link.RSRead(QStringLiteral("W690"));
    EXPECT_TRUE(board.Traffic().empty());
}

TEST_F(ProtocolTest, ModeSwitchThatIsNeverAcknowledgedAsksAndCancelCloses) {
    board.Faults().replyDelay = MonoTime(1000);
    // The board does answer here, but attention after the greeting gets 00H instead of 55H. This
    // has a message of its own, and the link ends up offline with the port closed.
    lossy.answerFilter = [](int n, int sent, int a) { return n > 1 && sent == 0xFF ? 0x00 : a; };
    OpenLossy();
    EXPECT_EQ(link.RSRead(QStringLiteral("B20")), QStringLiteral("0"));
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Last().text, QStringLiteral("Cannot Set PLC Mode Within Target Board."));
    EXPECT_EQ(prompts.Last().title, QStringLiteral("WARNING - Communication Error!"));
    EXPECT_FALSE(link.OnlineMode);
    EXPECT_TRUE(link.CommError);
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(ProtocolTest, BusyLinkRefusesANestedOperation) {
    Open();
    board.Faults().silent = true;
    QString nested;
    // This read runs while the outer one is still held up by its message, so it comes back with 0
    // and Busy.
    prompts.OnShow([&](const ScriptedPrompts::Shown&) {
        nested = link.RSRead(QStringLiteral("B10"));
        EXPECT_EQ(link.LastResult(), LinkResult::Busy);
    });
    link.RSRead(QStringLiteral("B10"));
    EXPECT_EQ(nested, QStringLiteral("0"));
}

} // namespace
} // namespace quarvelta::test
