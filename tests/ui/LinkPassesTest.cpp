// Timed work shares the event loop's passes with the board: at most one request of the runners
// and the background tick per pass, and nobody starved.
#include "ui/LinkPasses.h"
#include "support/LinkFixture.h"
#include "ui/StepRunner.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <array>

namespace quarvelta::test {
namespace {

class LinkPassesTest : public LinkFixture {
protected:
    void SetUp() override { Open(); }
};

TEST_F(LinkPassesTest, TwoRunnersSteppingAtOnceTakeTurnsOneRequestAPass) {
    QObject owner;
    std::array<int, 2> steps{};
    std::array<StepRunner*, 2> runners{};
    for (size_t r = 0; r < runners.size(); ++r)
        runners[r] = new StepRunner(link, owner, [&, r] {
            link.RSRead(QStringLiteral("B1"));
            return ++steps[r] < 15 ? StepRunner::Next::Now : StepRunner::Next::Stop;
        });

    // Requests begun in each pass of the loop, counted where the passes begin.
    uint64_t atPass = RSComm::OperationsBegun();
    uint64_t most = 0;
    const auto passBegins = [&] {
        most = std::max(most, RSComm::OperationsBegun() - atPass);
        atPass = RSComm::OperationsBegun();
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

TEST_F(LinkPassesTest, ARequestInThePassPutsTheOthersOffAndTheFirstToWaitGoesFirst) {
    QObject a, b;
    QCoreApplication::processEvents();
    EXPECT_TRUE(LinkPasses::MayRequest(&a));

    link.RSRead(QStringLiteral("B1")); // a key's handler, say
    EXPECT_FALSE(LinkPasses::MayRequest(&a));
    QCoreApplication::processEvents();
    EXPECT_FALSE(LinkPasses::MayRequest(&b)) << "a waited first";
    EXPECT_TRUE(LinkPasses::MayRequest(&a));
    EXPECT_TRUE(LinkPasses::MayRequest(&b));

    // Who no longer waits (paused, gone) holds nobody up.
    link.RSRead(QStringLiteral("B1"));
    EXPECT_FALSE(LinkPasses::MayRequest(&a));
    LinkPasses::Withdraw(&a);
    QCoreApplication::processEvents();
    EXPECT_TRUE(LinkPasses::MayRequest(&b));
    // Nor does one that lets free passes go by (it went offline, say).
    link.RSRead(QStringLiteral("B1"));
    EXPECT_FALSE(LinkPasses::MayRequest(&a));
    QCoreApplication::processEvents();
    EXPECT_FALSE(LinkPasses::MayRequest(&b));
    for (int pass = 0; pass < 8; ++pass)
        QCoreApplication::processEvents();
    EXPECT_TRUE(LinkPasses::MayRequest(&b));
    {
        QObject gone;
        link.RSRead(QStringLiteral("B1"));
        EXPECT_FALSE(LinkPasses::MayRequest(&gone));
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(LinkPasses::MayRequest(&b));
}

} // namespace
} // namespace quarvelta::test
