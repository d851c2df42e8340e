// The refresh-cycle driver: pass structure, one request per turn, mode changes, the link's
// busy time, and the end of its window.
#include "data/modUtility.h"
#include "report/modReport.h"
#include "support/LinkFixture.h"
#include "support/RunPass.h"
#include "support/ScriptedFileDialogs.h"
#include "support/TestShell.h"
#include "ui/uiRefreshingWindow.h"

#include <QPointer>

namespace quarvelta::test {
namespace {

// A window whose cycle reads one byte per online step and logs what the driver asks of it.
class Client final : public RefreshingWindow {
public:
    // The log belongs to the test, so that it can be read after the window has gone.
    Client(ShellContext& shell, int steps, std::string& sink)
        : RefreshingWindow(shell), log(sink), mSteps(steps) {}

    void PrepareOnline() override { log += "P+"; }
    void PrepareOffline() override { log += "P-"; }
    void BeginPass() override { log += "B"; }
    int OnlineStepCount() override { return mSteps; }
    bool RefreshOnlineStep(int step) override {
        log += std::to_string(step);
        RSComm& link = Shell().Link();
        link.RSRead(QStringLiteral("B%1").arg(100 + step));
        if (onStep) {
            const auto f = onStep; // the call may delete this window, and onStep with it
            f(step);
        }
        return !link.CommError;
    }
    void RefreshOffline() override { log += "O"; }

    std::string& log;
    std::function<void(int)> onStep;

private:
    int mSteps;
};

class RefreshDriverTest : public LinkFixture {
protected:
    RefreshDriverTest()
        : shell(link, port, u, report, prompts, dialogs), window(new Client(shell, 3, log)),
          driver(&window->Refresh()), client(*window) {}
    ~RefreshDriverTest() override { delete window.data(); }

    void Turns(int n) {
        for (int i = 0; i < n; ++i)
            driver->Turn();
    }

    modUtility u;
    modReport report;
    ScriptedFileDialogs dialogs;
    std::string log;
    TestShell shell;
    QPointer<Client> window;
    QPointer<RefreshDriver> driver;
    Client& client;
};

TEST_F(RefreshDriverTest, OfflinePreparesOnceAndShowsTheDataSetEachPass) {
    driver->Start(); // prepares at once
    Turns(2);
    EXPECT_EQ(log, "BP-OBOBO");
    EXPECT_EQ(board.BytesReceived(), 0);
    EXPECT_TRUE(driver->OfflineReady());
}

TEST_F(RefreshDriverTest, OnlineMakesOneRequestPerTurn) {
    Open();
    driver->Start();
    EXPECT_EQ(log, "BP+");
    std::vector<qsizetype> sent;
    for (int i = 0; i < 4; ++i) {
        const qsizetype before = board.SentBytes().size();
        driver->Turn();
        sent.push_back(board.SentBytes().size() - before);
    }
    EXPECT_EQ(log, "BP+012B");
    // Step 0 switches the board into read mode first; every step reads one byte; the pass head
    // makes no request.
    EXPECT_GT(sent[0], 2);
    EXPECT_EQ(sent[1], 2);
    EXPECT_EQ(sent[2], 2);
    EXPECT_EQ(sent[3], 0);
}

TEST_F(RefreshDriverTest, ModeChangeEndsThePassAndPreparesOnce) {
    Open();
    driver->Start();
    driver->Turn(); // step 0
    link.CloseRSComm();
    Turns(3);
    EXPECT_EQ(log, "BP+0BP-OBO");
    EXPECT_EQ(shell.setCommModeCalls, 0);
}

TEST_F(RefreshDriverTest, CommErrorTakesTheToolOfflineOnTheNextPass) {
    Open();
    driver->Start();
    board.Faults().silent = true;
    driver->Turn(); // step 0 fails; the retry prompt is cancelled
    EXPECT_TRUE(link.CommError);
    driver->Turn();
    EXPECT_EQ(shell.setCommModeCalls, 1);
    EXPECT_FALSE(link.OnlineMode);
    EXPECT_EQ(log, "BP+0BP-O");
    EXPECT_FALSE(driver->OnlineReady());
}

TEST_F(RefreshDriverTest, DoesNothingWhileTheLinkIsBusy) {
    Open();
    driver->Start();
    board.Faults().silent = true;
    // A second driver (another window's cycle) gets turns while the first one's read is
    // waiting for the user's answer.
    std::string otherLog;
    Client other(shell, 1, otherLog);
    RefreshDriver& second = other.Refresh();
    second.Start();
    otherLog.clear();
    bool busySeen = false;
    prompts.OnShow([&](const ScriptedPrompts::Shown&) {
        busySeen = link.Busy();
        const int64_t before = board.BytesReceived();
        second.Turn();
        second.Turn();
        EXPECT_EQ(board.BytesReceived(), before);
    });
    driver->Turn();
    EXPECT_TRUE(busySeen);
    EXPECT_EQ(otherLog, "");
}

TEST_F(RefreshDriverTest, PausedDriverWaits) {
    driver->Start();
    log.clear();
    driver->Pause();
    Turns(2);
    EXPECT_EQ(log, "");
    driver->Resume();
    driver->Turn();
    EXPECT_EQ(log, "BO");
}

TEST_F(RefreshDriverTest, StartingTwiceRunsOneCycle) {
    driver->Start();
    driver->Start();
    EXPECT_EQ(log, "BP-O");
}

TEST_F(RefreshDriverTest, WindowClosedDuringAStepIsNeverTouchedAgain) {
    Open();
    driver->Start();
    client.onStep = [this](int) { delete window.data(); };
    driver->Turn(); // the step deletes the window (and its driver) under the driver's feet
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(driver.isNull());
    EXPECT_EQ(log, "BP+0");
}

TEST_F(RefreshDriverTest, WindowDeletedWithAStepPendingRunsNothingAfter) {
    Open();
    driver->Start();
    ASSERT_EQ(driver->Runner().PendingInterval(), 0); // the next online step is due at once
    const int64_t before = board.BytesReceived();
    delete window.data();
    EXPECT_TRUE(driver.isNull());
    RunUntil([] { return true; }, 1);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(board.BytesReceived(), before);
}

TEST_F(RefreshDriverTest, RunPassEndsAtTheNextPassStartInBothModes) {
    driver->Start();
    RunPass(*driver);
    EXPECT_EQ(log, "BP-OBO");
    Open();
    log.clear();
    RunPass(*driver);
    EXPECT_EQ(log, "BP+012");
    EXPECT_TRUE(driver->AtPassStart());
}

TEST_F(RefreshDriverTest, BusyLinkRetriesSoonerThanAnIdleWindow) {
    driver->Start();
    EXPECT_EQ(driver->Runner().PendingInterval(), StepRunner::kIdleMs); // offline: paced
    Open();
    driver->Turn();
    EXPECT_EQ(driver->Runner().PendingInterval(), 0); // online: the next step at once
    board.Faults().silent = true;
    int seen = -2;
    prompts.OnShow([&](const ScriptedPrompts::Shown&) {
        driver->Turn(); // a turn inside the link's own prompt
        seen = driver->Runner().PendingInterval();
    });
    driver->Turn();
    EXPECT_EQ(seen, StepRunner::kBusyRetryMs);
}

} // namespace
} // namespace quarvelta::test
