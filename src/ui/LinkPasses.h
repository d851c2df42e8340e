#pragma once
// Work on timers (the steps of every StepRunner, the main window's background tick) makes at
// most one controller request per pass of the event loop: two in one pass add up to a pause
// the technician sees in the window. Whoever had to wait goes first on a later pass, so that a
// runner stepping on every pass cannot starve the others (one that lets free passes go by
// without asking is no longer waited for). What a key or a click asks of the
// board is never put off: a timed request after it in the same pass waits for the next one.
class QObject;

namespace quarvelta {

class LinkPasses {
public:
    // True when `who` may make its request in this pass. False when a request on a link has
    // begun in this pass already, or another requester waits for its turn: `who` then tries
    // again on a later pass. Always true without an event loop (nothing is timed then).
    static bool MayRequest(QObject* who);
    // `who` waits no longer (paused, stopped or gone): the others need not wait for it.
    static void Withdraw(QObject* who);
};

} // namespace quarvelta
