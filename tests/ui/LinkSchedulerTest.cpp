// The link scheduler: one request per pass of the event loop, the user's work first, timed
// clients in turn, nothing for a client that has gone, nothing while the link is busy.
#include "ui/LinkScheduler.h"
#include "support/LinkFixture.h"
#include "ui/StepRunner.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <array>
#include <memory>

namespace quarvelta::test {
namespace {

class LinkSchedulerTest : public LinkFixture {
protected:
    void SetUp() override { Open(); }

    // A scheduler on a fake clock, driven pass by pass with Tick().
    std::unique_ptr<LinkScheduler> Fake() {
        return std::make_unique<LinkScheduler>(link, nullptr, [this] { return nowMs; });
    }
    // A new pass of the event loop begins (a key's request is then in the past); no event is
    // dispatched, so the scheduler's own timer does not tick in between.
    static void NextPass() { emit QAbstractEventDispatcher::instance()->awake(); }

    int64_t nowMs = 1000;
};

TEST_F(LinkSchedulerTest, TwoRunnersSteppingAtOnceTakeTurnsOneRequestAPass) {
    QObject owner;
    LinkScheduler scheduler(link);
    std::array<int, 2> steps{};
    std::array<StepRunner*, 2> runners{};
    for (size_t r = 0; r < runners.size(); ++r)
        runners[r] = new StepRunner(scheduler, link, owner, [&, r] {
            link.RSRead(QStringLiteral("B1"));
            return ++steps[r] < 15 ? StepRunner::Next::Now : StepRunner::Next::Stop;
        });

    // Requests begun in each pass of the loop, counted where the passes begin.
    uint64_t atPass = link.OperationsBegun();
    uint64_t most = 0;
    const auto passBegins = [&] {
        most = std::max(most, link.OperationsBegun() - atPass);
        atPass = link.OperationsBegun();
    };
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
    QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, &owner, passBegins);
    QObject::connect(d, &QAbstractEventDispatcher::awake, &owner, passBegins);

    QEventLoop loop;
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, &loop, [&] {
        if (!runners[0]->Running() && !runners[1]->Running())
            loop.quit();
    });
    done.start(1);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit); // a starved runner never finishes
    for (StepRunner* r : runners)
        r->Start();
    loop.exec();

    EXPECT_EQ(steps[0], 15);
    EXPECT_EQ(steps[1], 15);
    EXPECT_EQ(most, 1u);
}

TEST_F(LinkSchedulerTest, DueClientsTakeTurnsAndOnlyTheDueOnesRun) {
    auto s = Fake();
    QObject owner;
    std::string log;
    std::array<int, 3> id{};
    for (size_t c = 0; c < id.size(); ++c)
        id[c] = s->Add(owner, [&, c] {
            log += char('a' + c);
            s->SetDue(id[c], 0); // always wants more
        });
    s->SetDue(id[0], 0);
    s->SetDue(id[1], 0);
    s->SetDue(id[2], 500); // the background read, due later
    for (int pass = 0; pass < 4; ++pass)
        s->Tick();
    EXPECT_EQ(log, "abab");
    nowMs += 500;
    for (int pass = 0; pass < 6; ++pass)
        s->Tick();
    EXPECT_EQ(log, "ababcabcab") << "the late one joins the round and starves nobody";
    EXPECT_EQ(s->DueIn(id[0]), 0);
    s->SetDue(id[1], 250);
    EXPECT_EQ(s->DueIn(id[1]), 250);
}

TEST_F(LinkSchedulerTest, TheUsersWorkComesFirstAndAKeysRequestPutsTimedWorkOff) {
    auto s = Fake();
    QObject owner;
    std::string log;
    const int timed = s->Add(owner, [&] {
        log += 't';
        link.RSRead(QStringLiteral("B1"));
    });
    s->SetDue(timed, 0);
    NextPass();

    link.RSWrite(QStringLiteral("B43"), QStringLiteral("1")); // a key's write in this pass
    s->AfterUser(owner, [&] { log += 'u'; });
    s->AfterUser(owner, [&] { log += 'v'; });
    EXPECT_TRUE(s->UserWorkPending());
    EXPECT_FALSE(s->Tick()) << "a request was made in this pass already";
    EXPECT_EQ(log, "");
    NextPass();
    EXPECT_TRUE(s->Tick());
    NextPass();
    EXPECT_TRUE(s->Tick());
    EXPECT_FALSE(s->UserWorkPending());
    NextPass();
    EXPECT_TRUE(s->Tick());
    EXPECT_EQ(log, "uvt") << "one piece of work a pass, the user's first";
}

TEST_F(LinkSchedulerTest, AClientWhoseOwnerWentIsNeverCalledNorHoldsUpTheOthers) {
    auto s = Fake();
    QObject stays;
    std::string log;
    auto gone = std::make_unique<QObject>();
    // The window closed mid-request: a turn deletes the next client's owner.
    const int closer = s->Add(stays, [&] {
        log += 'c';
        gone.reset();
    });
    const int a = s->Add(*gone, [&] { log += 'x'; });
    const int b = s->Add(stays, [&] { log += 'b'; });
    s->SetDue(closer, 0);
    s->SetDue(a, 0);
    s->SetDue(b, 0);
    s->Tick();
    EXPECT_EQ(log, "c");
    s->AfterUser(*std::make_unique<QObject>(), [&] { log += 'u'; }); // gone at once
    EXPECT_FALSE(s->UserWorkPending());
    s->Tick();
    s->Tick();
    EXPECT_EQ(log, "cb");
    EXPECT_EQ(s->DueIn(a), -1);
}

TEST_F(LinkSchedulerTest, NothingRunsWhileTheLinkIsBusyAndTheTurnComesAfter) {
    auto s = Fake();
    QObject owner;
    int turns = 0;
    const int c = s->Add(owner, [&] { ++turns; });
    s->SetDue(c, 0);
    board.Faults().silent = true;
    bool ranInside = true;
    prompts.OnShow([&](const ScriptedPrompts::Shown&) { ranInside = s->Tick(); });
    link.RSRead(QStringLiteral("B1")); // its retry prompt runs while the link is busy
    EXPECT_FALSE(ranInside);
    EXPECT_EQ(turns, 0);
    NextPass();
    EXPECT_TRUE(s->Tick());
    EXPECT_EQ(turns, 1);
}

TEST_F(LinkSchedulerTest, RunnersFindTheSchedulerTheirWindowIsGiven) {
    QObject window;
    auto child = new QObject(&window);
    LinkScheduler scheduler(link);
    EXPECT_EQ(LinkScheduler::Find(*child), nullptr);
    scheduler.Provide(window);
    EXPECT_EQ(LinkScheduler::Find(*child), &scheduler);
    {
        LinkScheduler gone(link);
        gone.Provide(*child);
        EXPECT_EQ(LinkScheduler::Find(*child), &gone);
    }
    EXPECT_EQ(LinkScheduler::Find(*child), &scheduler) << "a scheduler that went is not found";
}

} // namespace
} // namespace quarvelta::test
