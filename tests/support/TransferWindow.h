#pragma once
// A progress window as the GUI runs a program transfer in, without widgets: it owns the
// transfer, and its step runner calls Next() once per event-loop turn while the link is idle.
#include "link/ProgramTransfer.h"
#include "link/RSComm.h"
#include "ui/StepRunner.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace quarvelta::test {

using Step = ProgramTransfer::Step;

// afterStep (if set) runs after each call of Next().
class TransferWindow : public QObject {
public:
    TransferWindow(RSComm& link, std::unique_ptr<ProgramTransfer> transfer)
        : mLink(link), mTransfer(std::move(transfer)) {
        auto* runner = new StepRunner(link, *this, [this] {
            const Step s = mTransfer->Next();
            EXPECT_FALSE(mLink.Busy()); // between steps the link is free
            if (s != Step::Continue)
                result = s;
            if (afterStep)
                afterStep(*this);
            return s == Step::Continue ? StepRunner::Next::Now : StepRunner::Next::Stop;
        });
        runner->Start();
    }
    ProgramTransfer& Transfer() { return *mTransfer; }

    std::function<void(TransferWindow&)> afterStep;
    std::optional<Step> result;

private:
    RSComm& mLink;
    std::unique_ptr<ProgramTransfer> mTransfer;
};

// Runs the window's event loop until the transfer ends or the window is gone.
inline void RunWindow(TransferWindow* w) {
    QEventLoop loop;
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    auto after = w->afterStep;
    w->afterStep = [&loop, after](TransferWindow& win) {
        if (after)
            after(win);
        if (win.result)
            loop.quit();
    };
    QTimer::singleShot(20000, &loop, &QEventLoop::quit); // a hang fails below, not forever
    loop.exec();
}

// A few more turns of the event loop, in which nothing may reach the board any more.
inline void MoreTurns() {
    QEventLoop loop;
    QTimer::singleShot(30, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace quarvelta::test
