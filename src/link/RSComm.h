#pragma once
#include "link/Address.h"
#include "link/Clock.h"
#include "link/ProgramFileSet.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quarvelta {

class LinkObserver;
class Prompts;
class SerialPort;

// How the last RSRead / RSWrite ended; the public flags (CommError, the "0" of a failed read)
// cannot tell a wrong echo or a refused text from a value, so callers that must know look here.
enum class LinkResult {
    Ok,
    CommFailure,    // no reply, port not open, or CommError already set
    EchoMismatch,   // the board answered with another byte than expected
    AddressRefused, // the address text names no byte the wire can carry
    ValueRefused,   // the value text was refused ("ENTRY ALERT")
    Busy,           // another link operation (or one of its prompts) is in progress
};

// Where the running (or last) program transfer stands, as its progress window shows it.
struct TransferState {
    bool ProgramValid = false; // the file set passed DownloadFile's checks
    bool InProgramMode = false;
    bool InUploadMode = false;
    bool WritingIdent = false;
    bool ReadingIdent = false;
    QString CurrentProgramAdd; // "2000H": the record being moved
    bool Complete = false;     // ended with its "Complete!" message
    int RecordsDone = 0;
    int RecordsTotal = 0;
    QString FileProblem; // why the HEX file was refused ("line 3: ...")
};

// The one object through which the program reaches the target board.
class RSComm {
public:
    RSComm(Prompts& prompts, Clock& clock, QString programDir);
    RSComm(const RSComm&) = delete;
    RSComm& operator=(const RSComm&) = delete;

    // Public flags (read and written by any part).
    bool OnlineMode = false;
    bool CommError = false;
    bool CommErrorAlert = false;
    int TargetboardType = 0;

    // Connection.
    QString CommSettingsFile() const;
    void OpenRSComm(SerialPort& CommObj);
    void CloseRSComm();

    // Reads and writes of controller addresses.
    QString RSRead(const QString& Add);
    void RSWrite(const QString& Add, const QString& DataValue);

    // Beyond the flags: how the last read or write ended, whether an operation is running, and
    // the port and speed in effect after the last initialisation.
    LinkResult LastResult() const { return mRefusedBusy ? LinkResult::Busy : mLastResult; }
    bool Busy() const { return mBusy > 0; }
    // Public operations begun so far on this link: the event loop's pass that sees it change
    // has waited for the controller.
    uint64_t OperationsBegun() const { return mOperationsBegun; }
    int PortNumber() const { return mPortNumber; }
    QString PortSpeed() const { return mPortSpeed; }
    // The port of the last initialisation (nullptr before one): whether it is reached over a
    // network, for the link monitor.
    const SerialPort* CommPort() const { return CommObj; }
    // Port number and speed used instead of the settings file's (command-line options); the
    // file itself is left as it is (never created or rewritten), and not read at all when both
    // are given. The caller passes a valid number and "9600" or "19200".
    void SetPortOverride(std::optional<int> port, std::optional<QString> speed) {
        mPortOverride = port;
        mSpeedOverride = std::move(speed);
    }
    const QString& ProgramDir() const { return mProgramDir; }
    Prompts& UserPrompts() { return mPrompts; }

    // "Let pending window events run": the shell installs its own; the default does nothing.
    void SetPumpEvents(std::function<void()> pump) { mPumpEvents = std::move(pump); }
    // Called while the link waits for a reply, so that the shell can let the window repaint;
    // the waits and time-outs themselves stay as they are. Once one wait for a reply has
    // lasted kWaitHookAfter, hook(true), then again at most every kWaitHookEvery while it goes
    // on; hook(false) when it ends (a reply, giving up, or before a prompt is shown). Busy() is
    // true throughout, so no link operation can start from inside the hook.
    void SetWaitHook(std::function<void(bool waiting)> hook) { mWaitHook = std::move(hook); }
    static constexpr MonoTime kWaitHookAfter = std::chrono::milliseconds(250);
    static constexpr MonoTime kWaitHookEvery = std::chrono::milliseconds(50);
    // The one observer of the traffic (the link monitor, a trace file), or nullptr. It may be
    // changed at any time, also while an operation runs; the link does not own it.
    void SetObserver(LinkObserver* observer) { mObserver = observer; }
    LinkObserver* Observer() const { return mObserver; }
    // Called once for every value this link has written to the board: the address as the
    // caller gave it and the value text, after the write succeeded (never for a refused or
    // failed one). A program download is one call for the whole program ("Program", its ident
    // and revision), a PLS operation one for the channel, offset or configuration it set.
    using WriteJournal = std::function<void(const QString& address, const QString& value)>;
    void SetWriteJournal(WriteJournal journal) { mWriteJournal = std::move(journal); }
    // Called after every successful RSRead with its address and value, so that the journal
    // knows a written value's old one.
    void SetReadNotice(WriteJournal notice) { mReadNotice = std::move(notice); }
    // The program identity the link has last seen on the board ("QVC100 rev 10": read with the
    // board summary, or written by a program download); empty when it has seen none.
    const QString& KnownBoard() const { return mKnownBoard; }
    void SetKnownBoard(QString board) { mKnownBoard = std::move(board); }

    // Bytes that a write may have overwritten by mistake, in the order found: a wrong address
    // echo showed that the board took another address than was sent. Each was also reported
    // through the prompts.
    const std::vector<int>& PossiblyOverwritten() const { return mPossiblyOverwritten; }

    // --- Board identity, program files and transfers (declared with them) ---

    // Board identity and fault codes (names: BoardTables.h; fault texts: FaultTexts.h).
    int FirmwareRev();
    int FaultCode();

    // Program file set and transfers.
    void DownloadFile(const QString& KDX_FileName);
    bool ValidProgram() const { return mTransfer.ProgramValid; }
    void UploadFile(const QString& KDX_FileName);
    bool InUploadMode() const { return mTransfer.InUploadMode; }
    void InUploadMode(bool UploadMode) { mTransfer.InUploadMode = UploadMode; }
    bool InProgramMode() const { return mTransfer.InProgramMode; }
    bool WritingIdent() const { return mTransfer.WritingIdent; }
    bool ReadingIdent() const { return mTransfer.ReadingIdent; }
    QString CurrentProgramAdd() const { return mTransfer.CurrentProgramAdd; }
    // Both run their step machine (ProgramDownload, ProgramUpload) to the end in one call,
    // letting pending events run before each record.
    void DumpProgram();
    void UploadProgram();
    // Beyond the flags: whether the last transfer ended with its "Complete!" message, records
    // done and to do (for a progress bar), and why the HEX file was refused ("line 3: ...").
    bool TransferComplete() const { return mTransfer.Complete; }
    int TransferRecordsDone() const { return mTransfer.RecordsDone; }
    int TransferRecordsTotal() const { return mTransfer.RecordsTotal; }
    QString ProgramFileProblem() const { return mTransfer.FileProblem; }
    // The program identity read from the revision file by the last DownloadFile.
    QString ProgramIdentOnDisk() const { return mFileSet.ProgIdent; }
    QString ProgramRevisionOnDisk() const { return mFileSet.ProgRevision; }
    QString ProgramChecksumOnDisk() const { return mFileSet.ProgChecksum; }
    int ProgramFileBoardCode() const { return mFileSet.FileBoardCode; }
    // The HEX file of the set (from the last DownloadFile or UploadFile).
    QString ProgramHexFile() const { return mFileSet.HexFile; }
    const ProgramFileSet& ProgramFiles() const { return mFileSet; }

private:
    // The small part the link's own operation objects use (link/LinkAccess.h).
    friend class LinkAccess;

    // Connection (link settings file, port).
    void InitializeRSComm(SerialPort& CommObj);
    bool ReadSettingsFile(QString& error);
    bool WriteSettingsFile(QString& error);

    // Byte exchange and modes.
    int ExchangeByte(int value, bool noReply, bool discardFirst);
    // What the link sends after a reply time-out inside a sequence that the board counts byte
    // by byte (RSCommProtocol.cpp explains why), and what the board answered to it.
    struct Resync {
        QByteArray rest;       // bytes still counted as the sequence's: sent before attention
        bool holdRest = false; // once a byte of rest goes unanswered, the others wait for one
        bool lost = false;     // a reply timed out: the answers since are the resync's
        bool lastWasAttention = false;
        int attentionsSent = 0;
        int attentionsAnswered = 0;
        std::optional<int> probe; // the answer to the first attention after the rest
    };
    // One byte of a counted sequence: its answer, protocol::kLostReply after a lost reply (the
    // link has sent `plan.rest` and attention), or protocol::kNoReply (CommError is set).
    int ExchangeInSequence(int value, Resync& plan);
    int Exchange(int value, bool noReply, bool discardFirst, Resync* plan);
    void SendResyncByte(Resync* plan);
    bool ResyncEnded(Resync& plan, int answer, MonoTime& deadline);
    // The wait hook's timing for the reply wait in progress.
    struct ReplyWait {
        MonoTime nextCall{};
        bool shown = false; // hook(true) has been called
    };
    void StartReplyWait(ReplyWait& w);
    MonoTime WaitSlice(const ReplyWait& w, MonoTime deadline) const;
    void TickReplyWait(ReplyWait& w);
    void EndReplyWait(ReplyWait& w);
    void CallWaitHook(bool waiting);
    bool WaitTimedOut(MonoTime& deadline, int& timeouts, ReplyWait& wait, Resync* plan);
    // rest: the bytes the board counts after the mode byte before attention means attention
    // again (a PLS command's values); empty for the read and write modes.
    bool SetLinkMode(int mode, int modeByte, const QByteArray& rest = {});
    QString ReadAddress(const QString& Add);
    void WriteAddress(const QString& Add, const QString& DataValue);
    bool ReadBytes(const ParsedAddress& a, std::array<int, 4>& bytes);
    // How one address sequence (read or write of one byte) ended.
    struct SequenceEnd {
        bool replied = true;       // false: no reply, CommError is set
        bool echoed = true;        // every echo matched what was sent
        bool lost = false;         // a reply was lost; the link has resynchronised
        int data = 0;              // a read's data byte
        int64_t strayAddress = -1; // a write's data may have gone to this other address
    };
    SequenceEnd AddressSequence(int64_t at, int data);
    static SequenceEnd LostInSequence(const Resync& plan, const int sent[3], const int took[2],
                                      int k, bool write, int answer);
    bool RefuseEntry(const QString& message, LinkResult why);
    // "port 4 at 9600" (or "closing port 4 at 9600") for the observer's greeting lines.
    QString GreetingSubject(bool closing) const;

    // Tells the observer, if there is one, how an operation began and ended
    // (link/RSCommObserved.h).
    class Observed;

    // Keeps Busy() true for the length of a public operation.
    class Guard {
    public:
        explicit Guard(RSComm& c) : mC(c) {
            if (mC.mBusy++ == 0)
                ++mC.mOperationsBegun;
        }
        ~Guard() {
            // The operation's own result is what its caller sees, whatever was refused while
            // it ran.
            if (--mC.mBusy == 0)
                mC.mRefusedBusy = false;
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        RSComm& mC;
    };

    Prompts& mPrompts;
    Clock& mClock;
    QString mProgramDir;
    std::function<void()> mPumpEvents = [] {};

    SerialPort* CommObj = nullptr;
    bool InitFailed = false;
    int LinkMode = 0;
    bool WriteFailed = false;
    int mPortNumber = 1;
    QString mPortSpeed = QStringLiteral("9600");
    int mSettingsError = 0; // error number of the last settings-file failure
    std::optional<int> mPortOverride;
    std::optional<QString> mSpeedOverride;

    // Memory of the previous read: its text and its own parse, so that a write in between
    // (which parses its own address) cannot change what a repeated read of the text means.
    QString LastReadAddress;
    ParsedAddress mLastReadParse;

    LinkResult mLastResult = LinkResult::Ok;
    int mBusy = 0;
    uint64_t mOperationsBegun = 0;
    // A call refused while another operation runs (from one of its prompts or the wait hook)
    // reports Busy to its own caller without touching the running operation's result.
    bool mRefusedBusy = false;
    // Other addresses the current write's data may have gone to (ownByte: one of the value's
    // own bytes, which a successful repeat writes again), and all reported so far.
    struct StrayWrite {
        int64_t address;
        bool ownByte;
        bool lostReply; // found after a lost reply (else from a wrong echo)
    };
    std::vector<StrayWrite> mStrayWrites;
    std::vector<int> mPossiblyOverwritten;
    std::function<void(bool)> mWaitHook;
    bool mInWaitHook = false;
    LinkObserver* mObserver = nullptr;
    WriteJournal mWriteJournal;
    WriteJournal mReadNotice;
    QString mKnownBoard;
    void JournalWrite(const QString& address, const QString& value) {
        if (mWriteJournal)
            mWriteJournal(address, value);
    }

    // --- Board identity, program files and transfers (private part) ---
    void PumpEvents() {
        if (mPumpEvents)
            mPumpEvents();
    }
    // RSWrite's body for use inside another operation (RSWrite itself refuses while busy).
    void WriteWithRetry(const QString& Add, const QString& DataValue);
    // One program-load record on the wire and the board's sum of it (no retries, no prompts).
    bool SendRecord(uint16_t address, const QByteArray& data);
    bool SendRaw(const QByteArray& bytes);
    // Program file set (from the last DownloadFile or UploadFile).
    ProgramFileSet mFileSet;
    TransferState mTransfer;
};

} // namespace quarvelta
