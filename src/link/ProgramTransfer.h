#pragma once
// Program download and upload as step machines, so that the progress window can run them one
// record per event-loop turn (and the CLI and RSComm::DumpProgram / UploadProgram to the end).
//
// How a driver uses one:
//  - Construct it on the link when the transfer is to start (after DownloadFile and the
//    main window's checks; for the upload after UploadFile and InUploadMode(true)). Nothing
//    happens until the first Next(). Only one transfer may exist per link at a time.
//  - Call Next() once per turn until it returns anything but Continue. Each call does one
//    phase (the identity read, the question, the HEX file check, arming, the configuration
//    writes, the mode switch, the start or the end of a pause, the identity write, the commit
//    of the files) or exactly one record. No call sleeps through a pause: while one runs,
//    PauseLeftMs() says how long the driver should wait before the next call (a call made
//    earlier waits for the rest itself). It holds the link's Busy() for its length and
//    shows the link's messages from inside (prompts may run a nested event loop); between calls
//    the link is idle, and the driver keeps other users away (OnlineMode is false while the
//    board is being loaded, and a modal window pauses the refresh of the others). A call that
//    finds the link busy does nothing and returns Continue.
//  - Cancel() only sets a flag: the next Next() stops cleanly and returns Cancelled, without a
//    message. A download takes the board out of program-load mode (or disarms it); an upload
//    writes no file. Once the last record is in the board, the download finishes (the board
//    leaves program-load mode and gets the program's identity) and Cancel has no effect.
//  - Destroying it before the end does the same clean stop at once, without asking anything
//    and touching nothing but the link (and its port). Destroyed after the last record, the
//    download leaves the board out of program-load mode without the program's identity, as
//    when the identity writes fail. Never destroy it from inside Next() (from a nested
//    event loop of one of its messages): a window that is closed meanwhile calls Cancel() and
//    goes when Next() has returned.
//  - Progress: ProgressText() (the window's label, empty for "leave it"), RecordsDone() and
//    RecordsTotal(); the link's InProgramMode, InUploadMode, WritingIdent, ReadingIdent,
//    CurrentProgramAdd (between calls: the record the next call moves) and TransferComplete
//    follow the running transfer.
#include "link/Clock.h"
#include "link/IntelHex.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace quarvelta {

class LinkAccess;
class Prompts;
class RSComm;

class ProgramTransfer {
public:
    enum class Step {
        Continue,  // call Next() again on the next turn
        Finished,  // ended with its "Complete!" message
        Cancelled, // Cancel() was seen (or the window went); no message
        Failed,    // ended otherwise; the link showed its message, or EndReason() says why not
    };

    virtual ~ProgramTransfer() = default;
    ProgramTransfer(const ProgramTransfer&) = delete;
    ProgramTransfer& operator=(const ProgramTransfer&) = delete;

    // One step; after the end it returns the result again and does nothing.
    Step Next();
    void Cancel() { mCancel = true; }
    // Runs every step in this call; beforeRecord (if given) runs before each record, with
    // CurrentProgramAdd showing it. Works inside another busy operation of the link.
    Step RunToEnd(const std::function<void()>& beforeRecord = {});

    bool Ended() const { return mEnded; }
    Step Result() const { return mResult; }
    // While the transfer pauses (the board settles), the milliseconds until the next call has
    // something to do; 0 otherwise.
    int PauseLeftMs() const;
    // Whether the next call moves a record.
    virtual bool RecordNext() const = 0;
    virtual QString ProgressText() const = 0;
    int RecordsDone() const;
    int RecordsTotal() const;
    // Why the transfer ended when the link showed no message for it (the identity could not
    // be read, the question was not answered Yes, ...); empty otherwise.
    QString EndReason() const { return mEndReason; }

protected:
    explicit ProgramTransfer(RSComm& link) : mLink(link) {}

    // One step with the link's guard held; calls End() when the transfer is over.
    virtual Step Advance() = 0;
    virtual bool Cancellable() const = 0;
    // The clean stop; boardReachable is false when the board must not be spoken to (another
    // operation is in progress).
    virtual void Stop(bool boardReachable) = 0;
    // The flags every end leaves.
    virtual void Finish() = 0;

    Step End(Step result, QString reason = {});
    // True once the deadline is reached; the first call of a pause notes it for PauseLeftMs().
    bool PauseUntil(MonoTime deadline);
    // For the destructors: the clean stop of a transfer that has begun and not ended.
    void Abandon();
    // "Program is Currently OFFLINE." under the title when the link is offline; true then.
    bool RefusedOffline(const QString& title);
    // "2000H": the record address as the progress text shows it.
    static QString AddressText(uint32_t address);
    // For transfers that are not the link's own (ProgramVerify): one byte read with the link's
    // read sequence (empty when it failed), the record counts of the progress, the link's
    // prompts.
    QString ReadBoardByte(uint32_t address);
    void SetRecordCounts(int done, int total);
    Prompts& LinkPrompts();
    // The link's steps and transfer state (link/LinkAccess.h).
    LinkAccess Access() const;

    RSComm& mLink;

private:
    Step GuardedStep();

    bool mCancel = false;
    std::optional<MonoTime> mPauseNoted; // the end of the pause in progress
    bool mStarted = false;
    bool mEnded = false;
    Step mResult = Step::Continue;
    QString mEndReason;
};

// DumpProgram's sequence.
class ProgramDownload final : public ProgramTransfer {
public:
    explicit ProgramDownload(RSComm& link) : ProgramTransfer(link) {}
    ~ProgramDownload() override { Abandon(); }

    bool RecordNext() const override;
    QString ProgressText() const override;
    // The records in the order they went to the board (every one, once the download finished).
    std::vector<HexRecord> SentRecords() const;

private:
    enum class Phase {
        Start,
        IdentRead,
        Question,
        LoadHex,
        Arm,
        ArmPause,
        Attention,
        Config,
        ModeSwitch,
        Records,
        ExitMode,
        SettlePause,
        Ident,
    };
    // What the board has been put into, for the clean stop.
    enum class BoardState { Untouched, Armed, Loading, Released };

    Step Advance() override;
    bool Cancellable() const override { return mPhase <= Phase::Records; }
    void Stop(bool boardReachable) override;
    void Finish() override;

    Step Begin();
    // Reads the identity now in the board and words the confirmation; empty on a comm
    // failure.
    QString BoardIdentPrompt();
    Step Ask();
    Step SwitchToProgramLoad();
    Step SendNextRecord();
    Step LeaveProgramMode();
    Step WriteIdent();
    void EnterPause(Phase pause, double seconds);
    void ShowNextRecord();
    bool QuietStop();
    int QuietExchange(uint8_t out);

    Phase mPhase = Phase::Start;
    BoardState mBoard = BoardState::Untouched;
    QString mQuestion;
    std::vector<HexRecord> mRecords; // as they go on the wire
    size_t mNext = 0;
    MonoTime mPauseEnd{0};
};

// UploadProgram's sequence.
class ProgramUpload final : public ProgramTransfer {
public:
    static constexpr uint32_t kRecordBytes = 16; // one HEX record per 16 bytes of the area

    explicit ProgramUpload(RSComm& link) : ProgramTransfer(link) {}
    ~ProgramUpload() override { Abandon(); }

    bool RecordNext() const override;
    QString ProgressText() const override;

private:
    enum class Phase { Start, IdentRead, BoardType, Config, Records, Commit };

    Step Advance() override;
    bool Cancellable() const override { return mPhase < Phase::Commit; }
    void Stop(bool boardReachable) override;
    void Finish() override;

    Step Begin();
    bool RefusedTopPage();
    Step ReadIdent();
    Step ReadBoardType();
    Step ReadConfig();
    Step ReadNextRecord();
    Step Commit();
    Step NotComplete();
    void ShowNextRecord();

    Phase mPhase = Phase::Start;
    QByteArray mRev, mLcf, mHex;
    uint32_t mNext = 0, mEnd = 0; // program area still to read
};

} // namespace quarvelta
