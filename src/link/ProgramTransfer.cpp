// What the program download and upload share: one step at a time under the link's guard,
// cancelling, the clean stop of an abandoned transfer, and pauses in slices.
#include "link/ProgramTransfer.h"

#include "link/LinkAccess.h"
#include "link/Prompts.h"
#include "link/RSComm.h"

#include <algorithm>

namespace quarvelta {
namespace {

// The longest a single step sleeps, so that the window stays responsive during a pause.
constexpr MonoTime kPauseSlice = std::chrono::milliseconds(50);

} // namespace

ProgramTransfer::Step ProgramTransfer::Next() {
    // Tested before Busy(), so an ended transfer reports its result even while the link is in use.
    if (mEnded)
        return mResult;
    if (mLink.Busy())
        return Step::Continue;
    return GuardedStep();
}

ProgramTransfer::Step ProgramTransfer::GuardedStep() {
    // Held until the return, so a nested event loop that calls Next() finds the link busy and gets
    // Continue.
    LinkAccess::Operation busy(mLink);
    mStarted = true;
    // A cancel that arrives when the transfer is no longer cancellable is ignored, and the step
    // runs as usual.
    if (mCancel && Cancellable()) {
        Stop(true);
        return End(Step::Cancelled, QStringLiteral("the transfer was cancelled"));
    }
    return Advance();
}

ProgramTransfer::Step ProgramTransfer::RunToEnd(const std::function<void()>& beforeRecord) {
    while (!mEnded) {
        if (beforeRecord && RecordNext())
            beforeRecord();
        // Skips the Busy() test of Next(): inside another operation that test would return
        // Continue each time and this loop would not end.
        GuardedStep();
    }
    return mResult;
}

LinkAccess ProgramTransfer::Access() const {
    return LinkAccess(mLink);
}

int ProgramTransfer::RecordsDone() const {
    return Access().Transfer().RecordsDone;
}

int ProgramTransfer::RecordsTotal() const {
    return Access().Transfer().RecordsTotal;
}

ProgramTransfer::Step ProgramTransfer::End(Step result, QString reason) {
    mEnded = true;
    mResult = result;
    mEndReason = std::move(reason);
    // Runs after the end state is stored, so Finish() already sees Ended() as true.
    Finish();
    return result;
}

bool ProgramTransfer::PauseUntil(MonoTime deadline) {
    Clock& clock = mLink.mClock;
    const MonoTime now = clock.Now();
    if (now < deadline)
        clock.SleepUntil(std::min(deadline, now + kPauseSlice));
    // The clock is read again so that the slice reaching the deadline reports it at once. A pause
    // of 120 ms takes about three calls: 50, 50 and 20 ms.
    return clock.Now() >= deadline;
}

bool ProgramTransfer::RefusedOffline(const QString& title) {
    if (mLink.OnlineMode)
        return false;
    mLink.UserPrompts().Tell(QStringLiteral("Program is Currently OFFLINE.\r\n\r\nSwitch to ONLINE "
                                            "MODE to Continue."),
                             title, PromptIcon::Information);
    return true;
}

QString ProgramTransfer::AddressText(uint32_t address) {
    // Keeps the low 16 bits and pads to four digits: 0xA becomes "000AH".
    return QStringLiteral("%1H").arg(address & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

QString ProgramTransfer::ReadBoardByte(uint32_t address) {
    // The address is written in decimal: 0x2000 is asked for as "B8192".
    return Access().ReadAddress(QStringLiteral("B%1").arg(address));
}

void ProgramTransfer::SetRecordCounts(int done, int total) {
    Access().Transfer().RecordsDone = done;
    Access().Transfer().RecordsTotal = total;
}

Prompts& ProgramTransfer::LinkPrompts() {
    return mLink.UserPrompts();
}

// Has to be called from the destructor of the derived class, because Stop() and Finish() are pure
// virtual here and the derived part is gone once the base destructor runs.
void ProgramTransfer::Abandon() {
    if (!mStarted || mEnded)
        return;
    // Must be read before the guard below is taken, since the guard itself makes the link busy.
    const bool reachable = !mLink.Busy();
    LinkAccess::Operation busy(mLink);
    Stop(reachable);
    End(Step::Cancelled, QStringLiteral("the transfer was abandoned"));
}

} // namespace quarvelta
