#include "ui/LinkPasses.h"

#include "link/RSComm.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace quarvelta {

namespace {

// The GUI thread's passes: where the count of link operations stood when the current pass of
// its event loop began, and who waits for a pass of its own.
struct Passes {
    QPointer<QAbstractEventDispatcher> dispatcher;
    uint64_t atPassStart = 0;
    uint64_t pass = 0;
    QPointer<QObject> first;
    uint64_t firstSince = 0; // the pass in which `first` began to wait
};

// A waiter that has let free passes go by no longer wants one (it went offline, say): the
// others need not wait for it.
constexpr uint64_t kFirstWaitsPasses = 4;

Passes& State() {
    static Passes p;
    return p;
}

// False when the calling thread has no event loop to count passes of.
bool Watching() {
    Passes& p = State();
    if (QCoreApplication::instance() == nullptr ||
        QThread::currentThread() != QCoreApplication::instance()->thread())
        return false;
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
    if (d == nullptr)
        return false;
    if (p.dispatcher != d) {
        p.dispatcher = d;
        p.first = nullptr;
        p.atPassStart = RSComm::OperationsBegun();
        // Every call into the dispatcher emits one of the two before it dispatches anything.
        const auto passBegins = [] {
            State().atPassStart = RSComm::OperationsBegun();
            ++State().pass;
        };
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, d, passBegins);
        QObject::connect(d, &QAbstractEventDispatcher::awake, d, passBegins);
    }
    return true;
}

} // namespace

bool LinkPasses::MayRequest(QObject* who) {
    if (!Watching())
        return true;
    Passes& p = State();
    if (!p.first.isNull() && p.first != who && p.pass - p.firstSince > kFirstWaitsPasses)
        p.first = nullptr;
    const bool passFree = RSComm::OperationsBegun() == p.atPassStart;
    if (passFree && (p.first.isNull() || p.first == who)) {
        if (p.first == who)
            p.first = nullptr;
        return true;
    }
    if (p.first.isNull()) {
        p.first = who;
        p.firstSince = p.pass;
    }
    return false;
}

void LinkPasses::Withdraw(QObject* who) {
    if (!Watching())
        return;
    Passes& p = State();
    if (p.first == who)
        p.first = nullptr;
}

} // namespace quarvelta
