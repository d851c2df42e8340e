#pragma once
#include "ui/StepRunner.h"

#include <QObject>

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

    // Shows what the tool itself holds (the system message, say), without a controller
    // request: at the start of every pass, and while a modal window holds the cycle, whenever
    // the shell's state changes (RefreshDriver::FollowShell).
    virtual void ShowSharedState() {}

    // The online pass: OnlineStepCount() steps, each making at most one controller request.
    // A step returns false to end the pass early (typically: CommError after its read).
    virtual int OnlineStepCount() = 0;
    virtual bool RefreshOnlineStep(int step) = 0;

    // The offline pass: one step that shows the working data set; no controller request.
    virtual void RefreshOffline() = 0;
};

// The refresh cycle of a self-refreshing window, as a step machine on the event loop.
//
// A window never makes one of these itself: it derives from RefreshingWindow (a child window)
// or RefreshingDialog (a modal window with its own cycle), which owns the driver with the
// window as its parent and starts it when the window is first shown. See uiRefreshingWindow.h.
//
// A step never waits and never processes events itself; a value being edited is skipped by
// the step (the window's own editing flags). Tests drive the cycle with Turn() or RunPass().
//
// One pass is: (turn) communication-error check -> BeginPass -> prepare for the mode once per
// change -> offline: RefreshOffline; online: (turn) step 0, (turn) step 1, ... Between two
// steps the driver returns to the event loop, which is where "pending window events run".
//
// - Online the next step comes on the next turn, so passes follow each other as fast as the
//   link allows; offline a pass comes every StepRunner::kIdleMs, so an idle window costs no
//   CPU. The turns are those of a StepRunner: one step per turn, the same retry while the link
//   is busy, and nothing after the window is gone.
// - Start() on a running driver does nothing: one cycle per window.
// - While the link is busy (an operation, or one of its prompts, is in progress and the event
//   loop runs inside it), or while the driver is paused (a modal window is open), a turn does
//   nothing and the step is tried again later.
// - On CommError the driver takes the tool offline (OnlineMode := false, the setCommMode
//   callback) and forgets the online preparation, so the window is prepared for offline next.
class RefreshDriver final : public QObject {
    Q_OBJECT
public:
    void Start();
    void Stop();
    bool Active() const { return mFormActive; }

    // A paused driver keeps its place and makes no request; pauses nest.
    void Pause() { mRunner.Pause(); }
    void Resume() { mRunner.Resume(); }
    bool Paused() const { return mRunner.Paused(); }

    // While the cycle is paused (a modal window holds it, or the window's own work such as a
    // label recall has it wait), the window still follows the shell: it shows the shared state
    // and, once the mode has changed, is prepared for the new one (a pass head without its
    // communication-error check). Its requests wait for the end of the pause. Nothing while
    // the cycle runs, which follows by itself, and no preparation while the link is online
    // with CommError set (the pass head takes the tool offline when the pause ends).
    void FollowShell();

    // The window wants to be prepared again for the current mode at the next pass (for example
    // when the offline-editing choice has changed).
    void Reprepare() { mOnlineReady = mOfflineReady = false; }
    bool OnlineReady() const { return mOnlineReady; }
    bool OfflineReady() const { return mOfflineReady; }
    // True between two passes: the next turn begins a pass.
    bool AtPassStart() const { return mNextStep < 0; }

    // Number of turns taken so far (tests and measurements).
    qint64 Turns() const { return mRunner.Steps(); }
    const StepRunner& Runner() const { return mRunner; }

    // Runs one turn now, as the timer would (tests drive the cycle with this).
    void Turn() { mRunner.Turn(); }

private:
    friend class RefreshingWindow;
    friend class RefreshingDialog;
    RefreshDriver(RefreshClient& client, RSComm& link, std::function<void()> setCommMode,
                  QObject& owner);

    StepRunner::Next Step();
    void PassHead();
    void PrepareAndShow(); // the pass head after its communication-error check
    void OnlineStep();

    RefreshClient& mClient;
    RSComm& mLink;
    std::function<void()> mSetCommMode;
    StepRunner mRunner;

    bool mFormActive = false;
    bool mOnlineReady = false;
    bool mOfflineReady = false;
    int mNextStep = -1; // -1: the next turn starts a pass; else the online step to run
};

} // namespace quarvelta
