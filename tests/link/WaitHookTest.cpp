// The hook through which the shell lets its window repaint while the link waits for a reply:
// when it is called, on the link's clock, and that nothing can start from inside it.
#include "link/LinkObserver.h"
#include "link/ProgramFileHelpers.h"
#include "support/ForwardingPort.h"
#include "support/LinkFixture.h"

#include <algorithm>
#include <map>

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

// Notes the program record under way, so that a hook call can be put down to it.
class RecordWatch final : public LinkObserver {
public:
    void OperationBegan(LinkOperation op, const QString& subject, const QString&) override {
        record = op == LinkOperation::ProgramRecord ? subject : QString();
    }
    void OperationEnded(const LinkOperationEnd&) override {}
    void BytesSent(const QByteArray&) override {}
    void ByteReceived(uint8_t) override {}
    void ReplyTimedOut() override {}
    void AskingUser() override {}
    QString record; // its address; empty while another operation runs
};

TEST_F(WaitHookTest, ASlowSumOfAProgramRecordIsAnnouncedToo) {
    FileSet files;
    files.base = dir.path() + QStringLiteral("/prog/PROG1");
    files.Write('D', QByteArray("ABC1<0:\r\n"), std::nullopt);
    ObjcopyHex(dir.path(), RandomBytes(0x40, 5), 0x4000, files.Path("hex")); // four records
    OpenRecording();
    RecordWatch watch;
    link.SetObserver(&watch);
    std::map<QString, int> announced; // hook(true) calls per record
    onHook = [&] {
        if (!watch.record.isEmpty())
            ++announced[watch.record];
    };
    link.DownloadFile(files.Kdx());
    ASSERT_TRUE(link.ValidProgram());
    prompts.Answer(PromptAnswer::Yes);
    board.Faults().replyDelay = milliseconds(400);
    link.DumpProgram();
    link.SetObserver(nullptr);
    EXPECT_TRUE(link.TransferComplete());
    // Each record's sum comes 400 ms late: announced at 250, 300 and 350 ms at least.
    ASSERT_EQ(announced.size(), 4u);
    for (const auto& [record, calls] : announced)
        EXPECT_GE(calls, 3) << record.toStdString();
    // Every announcement of a wait is ended.
    const auto starts = [](const std::string& e) { return e.rfind("true@", 0) == 0; };
    const auto ends = [](const std::string& e) { return e.rfind("false@", 0) == 0; };
    EXPECT_EQ(std::count_if(events.begin(), events.end(), starts),
              3 * std::count_if(events.begin(), events.end(), ends));
}

} // namespace
} // namespace quarvelta::test
