/*
 * Shares one link between the user's follow-up work and the timed clients with a single one-shot
 * timer. Arm() sets the timer for the earliest wish, and its timeout runs Tick(), which starts at
 * most one piece of work and then arms again. Two checks hold work back: the link being busy, and
 * its operation count having moved since the dispatcher signalled the start of the pass. Wishes
 * are kept as absolute times on the scheduler's clock, and owners as guarded pointers, so a
 * deleted owner's work is dropped instead of called.
 */
#include "ui/LinkScheduler.h"

#include "link/RSComm.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <limits>

namespace quarvelta {
namespace {

constexpr const char* kProperty = "quarvelta.linkScheduler";

int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

LinkScheduler::LinkScheduler(RSComm& link, QObject* parent, Clock clock)
    : QObject(parent), mLink(link), mClock(std::move(clock)) {
    mTimer.setSingleShot(true);
    connect(&mTimer, &QTimer::timeout, this, [this] { Tick(); });
    WatchPasses();
}

// The holders carry a plain pointer to this object. Setting an invalid QVariant removes the
// property, so a later Find cannot follow it to a deleted scheduler.
LinkScheduler::~LinkScheduler() {
    for (const QPointer<QObject>& h : mHolders)
        if (!h.isNull())
            h->setProperty(kProperty, QVariant());
}

int64_t LinkScheduler::Now() const {
    return mClock ? mClock() : SteadyMs();
}

// Every call into the dispatcher emits one of the two signals before it dispatches anything:
// that is where a pass begins.
void LinkScheduler::WatchPasses() {
    // Off the application's thread, or without a dispatcher, mDispatcher stays null.
    // RequestThisPass() is then false at every call and passes limit nothing.
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread())
        return;
    mDispatcher = QAbstractEventDispatcher::instance();
    if (mDispatcher.isNull())
        return;
    mAtPassStart = mLink.OperationsBegun();
    connect(mDispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { PassBegins(); });
    connect(mDispatcher, &QAbstractEventDispatcher::awake, this, [this] { PassBegins(); });
}

void LinkScheduler::PassBegins() {
    mAtPassStart = mLink.OperationsBegun();
}

bool LinkScheduler::RequestThisPass() const {
    return !mDispatcher.isNull() && mLink.OperationsBegun() != mAtPassStart;
}

int LinkScheduler::Add(QObject& owner, std::function<void()> turn) {
    const int id = mNextId++;
    mClients.push_back({id, &owner, std::move(turn), -1});
    return id;
}

void LinkScheduler::Remove(int client) {
    std::erase_if(mClients, [client](const Client& c) { return c.id == client; });
}

LinkScheduler::Client* LinkScheduler::Find(int id) {
    for (Client& c : mClients)
        if (c.id == id)
            return &c;
    return nullptr;
}

const LinkScheduler::Client* LinkScheduler::Find(int id) const {
    return const_cast<LinkScheduler*>(this)->Find(id);
}

void LinkScheduler::SetDue(int client, int inMs) {
    Client* c = Find(client);
    if (c == nullptr)
        return;
    // With the clock at 1000, a wish of 250 is stored as 1250. DueIn then gives 150 at 1100, and 0
    // from 1250 on.
    c->dueAt = inMs < 0 ? -1 : Now() + inMs;
    Arm();
}

int LinkScheduler::DueIn(int client) const {
    const Client* c = Find(client);
    if (c == nullptr || c->dueAt < 0)
        return -1;
    return int(std::max<int64_t>(0, c->dueAt - Now()));
}

void LinkScheduler::AfterUser(QObject& owner, std::function<void()> work) {
    mUserWork.push_back({&owner, std::move(work)});
    Arm();
}

bool LinkScheduler::UserWorkPending() const {
    return std::any_of(mUserWork.begin(), mUserWork.end(),
                       [](const UserWork& w) { return !w.owner.isNull(); });
}

// The first timed client due at `now`, counting from the one after the one served last; -1.
int LinkScheduler::NextDue(int64_t now) const {
    const size_t n = mClients.size();
    for (size_t k = 0; k < n; ++k) {
        // mNextStart may equal or exceed the size, after the last client's turn or a removal, and
        // the modulo wraps it: with three clients and a start of 3, the search begins at 0.
        const size_t i = (mNextStart + k) % n;
        const Client& c = mClients[i];
        if (!c.owner.isNull() && c.dueAt >= 0 && c.dueAt <= now)
            return int(i);
    }
    return -1;
}

bool LinkScheduler::Tick() {
    // Work that runs an event loop can let the timer fire again inside it. The outer Tick() arms
    // the timer when that work returns.
    if (mInTick)
        return false;
    std::erase_if(mClients, [](const Client& c) { return c.owner.isNull(); });
    std::erase_if(mUserWork, [](const UserWork& w) { return w.owner.isNull(); });
    if (mLink.Busy()) {
        mTimer.start(kBusyRetryMs);
        return false;
    }
    if (RequestThisPass()) { // a key's request: the timed work comes on the next pass
        mTimer.start(0);
        return false;
    }
    QPointer<LinkScheduler> alive(this);
    mInTick = true;
    const bool ran = RunUserWork() || RunClient(Now());
    if (alive.isNull())
        return ran; // the work closed the scheduler's owner
    mInTick = false;
    Arm();
    return ran;
}

bool LinkScheduler::RunUserWork() {
    if (mUserWork.empty())
        return false;
    // Taken out of the queue before it runs, because the work may call AfterUser and so change the
    // vector.
    const UserWork w = mUserWork.front();
    mUserWork.erase(mUserWork.begin());
    if (!w.owner.isNull())
        w.work();
    return true;
}

bool LinkScheduler::RunClient(int64_t now) {
    const int i = NextDue(now);
    if (i < 0)
        return false;
    mNextStart = size_t(i) + 1;
    Client& c = mClients[size_t(i)];
    c.dueAt = -1;                              // the turn says when it wants the next one
    const std::function<void()> turn = c.turn; // the turn may remove the client
    // The turn may add or remove clients and move the vector's elements, so c must not be used
    // from here on.
    turn();
    return true;
}

// One timer for everyone: at once when someone is due, else when the first one will be.
void LinkScheduler::Arm() {
    if (mInTick)
        return;
    if (mLink.Busy() && (UserWorkPending() || !mClients.empty())) {
        if (!mTimer.isActive())
            mTimer.start(kBusyRetryMs);
        return;
    }
    int64_t first = UserWorkPending() ? 0 : std::numeric_limits<int64_t>::max();
    const int64_t now = Now();
    for (const Client& c : mClients)
        if (!c.owner.isNull() && c.dueAt >= 0)
            first = std::min(first, std::max<int64_t>(0, c.dueAt - now));
    if (first == std::numeric_limits<int64_t>::max()) {
        mTimer.stop();
        return;
    }
    const int interval = int(std::min<int64_t>(first, std::numeric_limits<int>::max()));
    // The running timer is only ever shortened: 250 ms left gives way to a wish of 0, while 20 ms
    // left stays for a wish of 250. Firing early does no harm, as Tick() finds nobody due and arms
    // again.
    if (!mTimer.isActive() || mTimer.remainingTime() > interval)
        mTimer.start(interval);
}

LinkScheduler* LinkScheduler::Find(const QObject& from) {
    // The search starts at the object itself, so the nearest holder wins over one further up.
    for (const QObject* o = &from; o != nullptr; o = o->parent()) {
        const QVariant v = o->property(kProperty);
        if (v.isValid())
            if (auto* s = qobject_cast<LinkScheduler*>(v.value<QObject*>()))
                return s;
    }
    return nullptr;
}

void LinkScheduler::Provide(QObject& holder) {
    holder.setProperty(kProperty, QVariant::fromValue<QObject*>(this));
    mHolders.push_back(&holder);
}

} // namespace quarvelta
