#pragma once
// Who gets the link on each pass of the event loop. One request per pass: two in one pass add
// up to a pause the technician sees in the window. What the user asks of the board goes
// first: a key's own request is never put off (a timed request in the same pass waits for the
// next one), and the user's follow-up work (the lost-focus run of an entry) comes on the next
// pass before any timed request. The timed clients (the refresh steps of the window in front
// and its runners, the background alarm read, later a trend sample) then take the link in
// turn, so that one stepping on every pass cannot starve the others.
//
// The main window owns the one scheduler and hands it out through the window context. A
// runner made on the link alone finds it through its owner's parents (Find); without one it
// gets a private scheduler (a window under test without a shell).
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <vector>

class QAbstractEventDispatcher;

namespace quarvelta {

class RSComm;

class LinkScheduler final : public QObject {
    Q_OBJECT
public:
    // While the link is busy (one of its messages runs the event loop) nothing is started and
    // the turn is tried again after this long.
    static constexpr int kBusyRetryMs = 50;
    // Milliseconds on a monotonic clock; tests give a fake one.
    using Clock = std::function<int64_t()>;

    explicit LinkScheduler(RSComm& link, QObject* parent = nullptr, Clock clock = {});
    ~LinkScheduler() override;

    // A timed client: turn() runs when the client is due and it is its turn. It goes when its
    // owner goes (or on Remove), and is never called after that.
    int Add(QObject& owner, std::function<void()> turn);
    void Remove(int client);
    // The client wants a turn in inMs milliseconds (0: on the next free pass); -1: none.
    void SetDue(int client, int inMs);
    // The client's wish as it stands: -1 none, else milliseconds from now (0 when due).
    int DueIn(int client) const;

    // The user's follow-up work: runs once on the next pass, before any timed client, and
    // counts as that pass's request. Gone with owner.
    void AfterUser(QObject& owner, std::function<void()> work);
    bool UserWorkPending() const;

    // One pass: the user's work if any, else at most one timed client's turn. Nothing while
    // the link is busy or when a request has begun in this pass already. True when something
    // ran. The timer calls it; tests may too.
    bool Tick();

    // The scheduler that serves `from`: set on it or on one of its parents (Provide).
    static LinkScheduler* Find(const QObject& from);
    // Makes this scheduler the one that `holder` and its children find.
    void Provide(QObject& holder);

private:
    struct Client {
        int id;
        QPointer<QObject> owner;
        std::function<void()> turn;
        int64_t dueAt; // -1: not wanted
    };
    struct UserWork {
        QPointer<QObject> owner;
        std::function<void()> work;
    };

    void WatchPasses();
    void PassBegins();
    bool RequestThisPass() const;
    int NextDue(int64_t now) const;
    bool RunUserWork();
    bool RunClient(int64_t now);
    void Arm();
    Client* Find(int id);
    const Client* Find(int id) const;
    int64_t Now() const;

    RSComm& mLink;
    Clock mClock;
    QTimer mTimer;
    std::vector<Client> mClients;
    std::vector<UserWork> mUserWork;
    int mNextId = 1;
    size_t mNextStart = 0; // where the next round of the timed clients starts
    bool mInTick = false;
    // Where the link's count of operations stood when the current pass began.
    QPointer<QAbstractEventDispatcher> mDispatcher;
    uint64_t mAtPassStart = 0;
    std::vector<QPointer<QObject>> mHolders; // told when the scheduler goes
};

} // namespace quarvelta
