// The hook through which the shell lets its window repaint while the link waits for a reply:
// when it is called, on the link's clock, and that nothing can start from inside it.
#include "support/ForwardingPort.h"
#include "support/LinkFixture.h"

#include <string>
#include <vector>

namespace quarvelta::test {
namespace {

using std::chrono::milliseconds;

// Counts the waits, so that a wait in slices is seen not to spin.
class CountingPort final : public ForwardingPort {
public:
    using ForwardingPort::ForwardingPort;
    bool WaitForByte(MonoTime deadline) override {
        ++waits;
        return mIn.WaitForByte(deadline);
    }
    int waits = 0;
};

class WaitHookTest : public LinkFixture {
protected:
    // Opens the link through the counting port and installs a hook that records its calls and
    // every prompt, each with the time since `start`.
    void OpenRecording() {
        link.OpenRSComm(counting);
        ASSERT_TRUE(link.OnlineMode);
        board.ClearTraffic();
        prompts.Clear();
        link.SetWaitHook([this](bool waiting) {
            events.push_back((waiting ? "true@" : "false@") + Since());
            if (onHook)
                onHook();
        });
        prompts.OnShow(
            [this](const ScriptedPrompts::Shown&) { events.push_back("prompt@" + Since()); });
        start = clock.Now();
    }
    std::string Since() { return std::to_string((clock.Now() - start).count() / 1000); }
    // hook(true) from `from` ms every 50 ms to `to` ms, then hook(false) at `to`.
    static std::vector<std::string> Calls(int from, int to) {
        std::vector<std::string> r;
        for (int t = from; t <= to; t += 50)
            r.push_back("true@" + std::to_string(t));
        r.push_back("false@" + std::to_string(to));
        return r;
    }

    CountingPort counting{port};
    std::vector<std::string> events;
    std::function<void()> onHook;
    MonoTime start{};
};

TEST_F(WaitHookTest, QuickRepliesNeverCallIt) {
    OpenRecording();
    board.Faults().replyDelay = milliseconds(200);
    board.Poke(10, 42);
    EXPECT_EQ(link.RSRead(QStringLiteral("B10")), QStringLiteral("42"));
    EXPECT_TRUE(events.empty());
    // Four exchanges of 200 ms each, as without the hook.
    EXPECT_EQ(clock.Now() - start, milliseconds(800));
}

TEST_F(WaitHookTest, ASlowReplyIsAnnouncedAfter250MsAndEndedWhenItComes) {
    OpenRecording();
    board.Faults().replyDelay = milliseconds(400);
    board.Poke(10, 42);
    EXPECT_EQ(link.RSRead(QStringLiteral("B10")), QStringLiteral("42"));
    // Each of the four exchanges (attention, mode, two address bytes) is one wait.
    std::vector<std::string> expected;
    for (int exchange = 0; exchange < 4; ++exchange) {
        for (int t = 250; t <= 350; t += 50)
            expected.push_back("true@" + std::to_string(400 * exchange + t));
        expected.push_back("false@" + std::to_string(400 * exchange + 400));
    }
    EXPECT_EQ(events, expected);
    EXPECT_EQ(clock.Now() - start, milliseconds(1600));
}

TEST_F(WaitHookTest, ASilentBoardKeepsItCalledUntilThePromptAndAgainAfterRetry) {
    OpenRecording();
    board.Faults().silent = true;
    prompts.Answer(PromptAnswer::Retry);
    prompts.Answer(PromptAnswer::Cancel);
    EXPECT_EQ(link.RSRead(QStringLiteral("B10")), QStringLiteral("0"));
    // The waits are the link's own: the prompt after 5 s, again 4 s after Retry. The
    // resynchronisations at 1 s and 3 s belong to the same wait.
    std::vector<std::string> expected = Calls(250, 5000);
    expected.push_back("prompt@5000");
    const std::vector<std::string> afterRetry = Calls(5250, 9000);
    expected.insert(expected.end(), afterRetry.begin(), afterRetry.end());
    expected.push_back("prompt@9000");
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(link.CommError);
    // In slices, never spinning: one wait per hook call and per deadline, give or take.
    EXPECT_LT(counting.waits, 9000 / 50 + 20);
}

TEST_F(WaitHookTest, NothingStartsFromInsideIt) {
    OpenRecording();
    board.Faults().replyDelay = milliseconds(300);
    board.Poke(10, 42);
    board.Poke(20, 7);
    std::vector<LinkResult> nested;
    onHook = [&] {
        EXPECT_TRUE(link.Busy());
        EXPECT_EQ(link.RSRead(QStringLiteral("B20")), QStringLiteral("0"));
        nested.push_back(link.LastResult());
        link.RSWrite(QStringLiteral("B20"), QStringLiteral("9"));
        nested.push_back(link.LastResult());
        EXPECT_EQ(link.FaultCode(), 0);
        nested.push_back(link.LastResult());
        link.CloseRSComm();
        link.OpenRSComm(port);
        link.SetWaitHook({}); // takes effect for the next wait
    };
    EXPECT_EQ(link.RSRead(QStringLiteral("B10")), QStringLiteral("42"));
    EXPECT_EQ(link.LastResult(), LinkResult::Ok);
    EXPECT_EQ(nested,
              (std::vector<LinkResult>{LinkResult::Busy, LinkResult::Busy, LinkResult::Busy}));
    EXPECT_TRUE(link.OnlineMode);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.OpenCount(), 1);
    EXPECT_EQ(board.Peek(20), 7);
    EXPECT_EQ(board.SentBytes(), Bytes({0xFF, 1, 0, 10}));
    // The hook removed itself in the first wait: nothing more was called.
    EXPECT_EQ(events, std::vector<std::string>{"true@250"});
}

} // namespace
} // namespace quarvelta::test
