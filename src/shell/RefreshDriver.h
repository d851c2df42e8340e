#pragma once
#include <QObject>
#include <QTimer>

#include <functional>

namespace quarvelta {

class RSComm;

// What a self-refreshing window does in its refresh cycle. Each call is one step of the cycle
// and returns to the event loop afterwards; none of them may wait or process events itself.
class RefreshClient {
public:
    virtual ~RefreshClient() = default;

    // Applied once after each change of mode (and once when the cycle starts).
    virtual void PrepareOnline() = 0;
    virtual void PrepareOffline() = 0;

    // Start of every pass in both modes, after the communication-error check and before the
    // mode is prepared. No controller request here.
    virtual void BeginPass() {}

    // The online pass: OnlineStepCount() steps, each making at most one controller request.
    // A step returns false to end the pass early (typically: CommError after its read).
    virtual int OnlineStepCount() = 0;
    virtual bool RefreshOnlineStep(int step) = 0;

    // The offline pass: one step that shows the working data set; no controller request.
    virtual void RefreshOffline() = 0;
};

// The refresh cycle of a self-refreshing window, as a step machine on the event loop.
//
// Every window that refreshes itself from the board follows this pattern (frmMain is the
// first one):
//
//   class frmSomething final : public QWidget, private RefreshClient {
//       ...                      // PrepareOnline, PrepareOffline, the steps: one request each
//       RefreshDriver* mRefresh; // a child QObject of the window
//   };
//   frmSomething::frmSomething(frmMDIMain& main, QWidget* parent)
//       : QWidget(parent),
//         mRefresh(new RefreshDriver(*this, main.Link(), [&main] { main.SetCommMode(); },
//                                    this)) {}
//   void frmSomething::showEvent(QShowEvent* e) { // activation
//       QWidget::showEvent(e);
//       if (!mRefresh->Active()) {
//           MaximizeInMainWindow(*this);
//           mRefresh->Start(); // prepares the window for the mode at once
//       }
//   }
//   // and in frmMDIMain's constructor: SetChildWindow(i, [](frmMDIMain& m) {
//   //     return new frmSomething(m); });
//
// A step never waits and never processes events itself; a value being edited is skipped by
// the step (the window's own editing flags). Tests drive the cycle with Turn().
//
// One pass is: (turn) communication-error check -> BeginPass -> prepare for the mode once per
// change -> offline: RefreshOffline; online: (turn) step 0, (turn) step 1, ... Between two
// steps the driver returns to the event loop, which is where "pending window events run".
//
// - Online the next step is scheduled with a zero-interval timer, so passes follow each other
//   as fast as the link allows; offline (and while waiting for the link) a paced timer is used,
//   so an idle window costs no CPU.
// - The driver is a child of its window: it dies with it, so a closed window is never touched
//   again. Start() on a running driver does nothing: one cycle per window.
// - While the link is busy (an operation, or one of its prompts, is in progress and the event
//   loop runs inside it), or while the driver is paused (a modal transfer window is open), a
//   turn does nothing and the step is tried again later.
// - On CommError the driver takes the tool offline (OnlineMode := false, the setCommMode
//   callback) and forgets the online preparation, so the window is prepared for offline next.
class RefreshDriver final : public QObject {
    Q_OBJECT
public:
    static constexpr int kOfflineIntervalMs = 250;

    RefreshDriver(RefreshClient& client, RSComm& link, std::function<void()> setCommMode,
                  QObject* parent);

    void Start();
    void Stop();
    bool Active() const { return mFormActive; }

    // A paused driver keeps its place and makes no request; pauses nest.
    void Pause();
    void Resume();
    bool Paused() const { return mPauses > 0; }

    // The window wants to be prepared again for the current mode at the next pass (for example
    // when the offline-editing choice has changed).
    void Reprepare() { mOnlineReady = mOfflineReady = false; }
    bool OnlineReady() const { return mOnlineReady; }
    bool OfflineReady() const { return mOfflineReady; }

    // Number of turns taken so far (tests and measurements).
    qint64 Turns() const { return mTurns; }

    // Runs one turn now, as the timer would (tests drive the cycle with this).
    void Turn();

private:
    void PassHead();
    void OnlineStep();
    void Schedule();

    RefreshClient& mClient;
    RSComm& mLink;
    std::function<void()> mSetCommMode;
    QTimer mTimer;

    bool mFormActive = false;
    bool mOnlineReady = false;
    bool mOfflineReady = false;
    bool mInTurn = false;
    int mPauses = 0;
    int mNextStep = -1; // -1: the next turn starts a pass; else the online step to run
    qint64 mTurns = 0;
};

} // namespace quarvelta
