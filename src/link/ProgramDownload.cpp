// The program download, step by step: the board's identity and the question, the HEX file,
// arming program-load mode, the configuration, one record per step, leaving program-load mode
// and the program's identity.
#include "link/BoardConstants.h"
#include "link/BoardTables.h"
#include "link/ErrorMessage.h"
#include "link/FieldReader.h"
#include "link/IntelHex.h"
#include "link/LinkAccess.h"
#include "link/LinkObserver.h"
#include "link/ProgramTransfer.h"
#include "link/Prompts.h"
#include "link/Protocol.h"
#include "link/RSComm.h"
#include "link/SafeFiles.h"
#include "link/SerialPort.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace quarvelta {
namespace {

// kDownload is the title of the message boxes below; the confirmation adds the program identity to
// it.
const QString kCrLf = QStringLiteral("\r\n");
const QString kDownload = QStringLiteral("Program Download");

constexpr int kErrPathAccess = 75;
// In program-load mode the board takes 0xFF in the count position as "leave the mode", so a
// record never goes out with 255 bytes: longer file records are sent in two halves.
constexpr int kMaxWireRecord = 254;

// A byte sent and the answer it must get.
using Exchange = std::pair<uint8_t, uint8_t>;

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Reads and checks the whole HEX file before the board is touched, and gives the records as
// they go on the wire. False (after its message) when the download must not go on; the file
// checks then put the link back online, since the board was left as it was.
bool LoadHexFile(LinkAccess& l, std::vector<HexRecord>& records) {
    const QFileInfo fi(l.Files().HexFile);
    if (!fi.exists()) {
        l.Link().UserPrompts().Tell(Native(l.Files().HexFile) +
                                        QStringLiteral(" File Does Not Exist.") + kCrLf + kCrLf +
                                        QStringLiteral("Program Downloaded Halted"),
                                    kDownload, PromptIcon::Information);
        l.Link().OnlineMode = true;
        return false;
    }
    if (fi.size() == 0 && fi.isFile()) { // a device or FIFO is refused by the reader below
        l.Link().UserPrompts().Tell(Native(l.Files().HexFile) +
                                        QStringLiteral(" File is Not Valid") + kCrLf + kCrLf +
                                        QStringLiteral("Program Downloaded Halted"),
                                    kDownload, PromptIcon::Warning);
        l.Link().OnlineMode = true;
        return false;
    }
    QString error;
    const std::optional<QByteArray> text =
        ReadFileHead(l.Files().HexFile, kMaxHexFileBytes + 1, &error);
    if (!text) {
        // An error, not one of the file checks: the link stays offline and the set must be
        // chosen again, as after any other error of the download.
        l.Transfer().ProgramValid = false;
        l.Link().UserPrompts().Tell(ErrorMessageText(kErrPathAccess, error),
                                    QStringLiteral("RSComm DumpProgram"), PromptIcon::Information);
        return false;
    }
    HexImage image = ParseIntelHex(*text);
    if (!image.valid) {
        l.Transfer().FileProblem = image.Problem();
        l.Transfer().ProgramValid = false;
        l.Link().UserPrompts().Tell(QStringLiteral("Currently Selected Program is Invalid.") +
                                        kCrLf + kCrLf + QStringLiteral("Program Download Halted!"),
                                    QStringLiteral("Program Dump"), PromptIcon::Warning);
        l.Link().OnlineMode = true;
        return false;
    }
    records.clear();
    for (const HexRecord& r : image.records) {
        const qsizetype chunk = r.data.size() > kMaxWireRecord ? 128 : r.data.size();
        for (qsizetype at = 0; at < r.data.size(); at += chunk)
            records.push_back({uint16_t(r.address + at), r.data.mid(at, chunk), r.line});
    }
    l.Transfer().RecordsTotal = int(records.size());
    return true;
}

// Arms program-load mode: the load-enable key, the fault code cleared. The pause and the
// attention that follow are steps of their own.
void PrepareBoardForLoad(LinkAccess& l) {
    if (!l.Link().CommError)
        l.WriteWithRetry(QStringLiteral("B%1").arg(board::kLoadEnableAddress),
                         QString::number(board::kLoadEnableValue));
    if (!l.Link().CommError)
        l.WriteWithRetry(QStringLiteral("B%1").arg(board::kFaultCodeAddress), QStringLiteral("0"));
}

void WriteProgramConfig(LinkAccess& l) {
    const int values[3] = {l.Files().LcfValue40 == 1   ? 5
                           : l.Files().LcfValue40 == 2 ? 10
                                                       : 20,
                           l.Files().LcfValue39,
                           l.Files().LcfValue36 == 1   ? 3
                           : l.Files().LcfValue36 == 2 ? 5
                                                       : 12};
    bool written = true;
    for (int i = 0; i < 3 && written; ++i) {
        l.WriteWithRetry(QStringLiteral("B%1").arg(board::kConfigAddress + i),
                         QString::number(values[i]));
        // A write whose echo failed twice did not reach the board either.
        written = !l.Link().CommError && !l.WriteFailed();
    }
    if (!written)
        l.Link().UserPrompts().Tell(QStringLiteral("Could Not Set Program Configuration in PLC!"),
                                    QStringLiteral("Program Config Download"), PromptIcon::Error);
}

// The identity goes into the board after the program; false when it could not be written.
bool WriteProgramIdent(LinkAccess& l) {
    l.Transfer().WritingIdent = true;
    const QString ident = l.Files().ProgIdent.trimmed() + QString(8, QChar(0));
    QList<QPair<int, QString>> writes;
    for (int i = 0; i < 8; ++i)
        writes.append({board::kIdentAddress + i, QString::number(ident[i].unicode() & 0xFF)});
    writes.append({board::kIdentChecksumAddress, l.Files().ProgChecksum});
    writes.append({board::kIdentRevisionAddress, l.Files().ProgRevision});
    for (const auto& [address, value] : writes) {
        l.WriteWithRetry(QStringLiteral("B%1").arg(address), value);
        if (l.Link().CommError || l.WriteFailed()) {
            l.Link().UserPrompts().Tell(
                QStringLiteral("Could Not Send Program Ident and Revision to PLC!"), kDownload,
                PromptIcon::Error);
            return false;
        }
    }
    return true;
}

} // namespace

bool ProgramDownload::RecordNext() const {
    // True only while records are being sent and one is left; pauses and the steps around them
    // give false.
    return !Ended() && mPhase == Phase::Records && mNext < mRecords.size();
}

QString ProgramDownload::ProgressText() const {
    if (!Access().Transfer().InProgramMode)
        return {};
    return Access().Transfer().WritingIdent ? QStringLiteral("Writing Program Ident ... ")
                                            : QStringLiteral("Writing to Program Address: ") +
                                                  Access().Transfer().CurrentProgramAdd;
}

std::vector<HexRecord> ProgramDownload::SentRecords() const {
    // mNext counts the records the board has accepted, so the result leaves out one that was
    // refused.
    return {mRecords.begin(), mRecords.begin() + std::ptrdiff_t(std::min(mNext, mRecords.size()))};
}

// Reads the identity now in the board and words the confirmation; empty on a comm failure.
QString ProgramDownload::BoardIdentPrompt() {
    // Ten addresses are read in turn: the first eight hold the identity's character codes, the
    // ninth the checksum and the tenth the revision.
    QString ident, checksum, revision;
    for (int i = 0; i < 10; ++i) {
        const QString v = Access().ReadAddress(QStringLiteral("B%1").arg(board::kIdentAddress + i));
        if (mLink.CommError)
            return {};
        const int64_t code = LeadingNumber(v);
        // Codes up to 31 are control characters or padding and are left out: 65 adds an A, 0 adds
        // nothing.
        if (i < 8 && code > 31)
            ident += QChar::fromLatin1(char(code));
        else if (i == 8)
            checksum = v;
        else if (i == 9)
            revision = v;
    }
    const QString t2 = QStringLiteral("\t\t");
    return QStringLiteral("Program to be loaded into module (on disk):") + kCrLf +
           QStringLiteral("  Program Ident: ") + t2 + Access().Files().ProgIdent + kCrLf +
           QStringLiteral("  Program Revision: ") + t2 + Access().Files().ProgRevision + kCrLf +
           QStringLiteral("  Program Checksum: \t") + Access().Files().ProgChecksum + kCrLf +
           QStringLiteral("  Target Board: ") + t2 + Access().Files().FileBoardName + kCrLf +
           kCrLf + QStringLiteral("Program currently loaded in module:") + kCrLf +
           QStringLiteral("  Program Ident: ") + t2 + ident + kCrLf +
           QStringLiteral("  Program Revision: ") + t2 + revision + kCrLf +
           QStringLiteral("  Program Checksum: \t") + checksum + kCrLf + kCrLf +
           QStringLiteral("Entire program file will be dumped to the PLC.") + kCrLf +
           QStringLiteral("All outputs are off while program dump occurrs.") + kCrLf + kCrLf +
           QStringLiteral("Do You Wish to Continue?") + kCrLf;
}

ProgramTransfer::Step ProgramDownload::Advance() {
    LinkAccess l(mLink);
    switch (mPhase) {
    case Phase::Start:
        return Begin();
    case Phase::IdentRead:
        mQuestion = BoardIdentPrompt();
        if (mLink.CommError)
            return End(Step::Failed,
                       QStringLiteral("the program identity in the board could not be read"));
        mPhase = Phase::Question;
        return Step::Continue;
    case Phase::Question:
        return Ask();
    case Phase::LoadHex:
        if (!LoadHexFile(l, mRecords))
            return End(Step::Failed);
        mPhase = Phase::Arm;
        return Step::Continue;
    case Phase::Arm:
        PrepareBoardForLoad(l);
        mBoard = BoardState::Armed;
        if (mLink.CommError)
            mPhase = Phase::Attention;
        else
            EnterPause(Phase::ArmPause, 0.1);
        return Step::Continue;
    case Phase::ArmPause:
        if (PauseUntil(mPauseEnd))
            mPhase = Phase::Attention;
        return Step::Continue;
    case Phase::Attention:
        if (!mLink.CommError)
            l.ExchangeByte(protocol::kAttention, false, false);
        l.ResetLinkMode();
        mPhase = IsConfigBoard(l.Files().FileBoardCode) ? Phase::Config : Phase::ModeSwitch;
        return Step::Continue;
    case Phase::Config:
        if (!mLink.CommError)
            WriteProgramConfig(l);
        mPhase = Phase::ModeSwitch;
        return Step::Continue;
    case Phase::ModeSwitch:
        return SwitchToProgramLoad();
    case Phase::Records:
        return SendNextRecord();
    case Phase::ExitMode:
        return LeaveProgramMode();
    case Phase::SettlePause:
        if (PauseUntil(mPauseEnd))
            mPhase = Phase::Ident;
        return Step::Continue;
    case Phase::Ident:
        return WriteIdent();
    }
    return End(Step::Failed);
}

ProgramTransfer::Step ProgramDownload::Begin() {
    LinkAccess l(mLink);
    // The results of an earlier run are cleared before the checks, so a refused download does not
    // show old counts or an old file problem.
    l.Transfer().Complete = false;
    l.Transfer().RecordsDone = l.Transfer().RecordsTotal = 0;
    l.Transfer().FileProblem.clear();
    l.Transfer().InProgramMode = true;
    l.Transfer().WritingIdent = false;
    l.Transfer().CurrentProgramAdd = QStringLiteral(" ");
    if (RefusedOffline(kDownload))
        return End(Step::Failed);
    if (!l.Transfer().ProgramValid) {
        mLink.UserPrompts().Tell(
            QStringLiteral("Currently Selected Program is Invalid.\r\n\r\nProgram "
                           "Download Halted!"),
            kDownload, PromptIcon::Warning);
        return End(Step::Failed);
    }
    mPhase = Phase::IdentRead;
    return Step::Continue;
}

ProgramTransfer::Step ProgramDownload::Ask() {
    LinkAccess l(mLink);
    // Any answer but Yes, closing the box included, ends the run here, before the board is armed.
    if (mLink.UserPrompts().Ask(
            mQuestion, kDownload + QStringLiteral(" - [") + l.Files().ProgIdent + u']',
            PromptIcon::Question, PromptButtons::YesNoCancel) != PromptAnswer::Yes)
        return End(Step::Failed, QStringLiteral("the download was not confirmed"));
    mLink.OnlineMode = false; // the background update leaves the board alone from here on
    mPhase = Phase::LoadHex;
    return Step::Continue;
}

// Records go out only to a board that has acknowledged program-load mode: anywhere else their
// bytes would be taken as attention, mode bytes and address sequences, and stored elsewhere.
// After a lost acknowledge the resynchronising attention has ended the mode again (and
// disarmed the board), so that too ends the download.
ProgramTransfer::Step ProgramDownload::SwitchToProgramLoad() {
    LinkAccess l(mLink);
    if (!mLink.CommError)
        l.ExchangeByte(protocol::kAttention, false, false);
    l.ResetLinkMode();
    if (!mLink.CommError) {
        if (l.ExchangeInSequence(board::kModeProgramLoad, {}) == protocol::kAcknowledge) {
            mBoard = BoardState::Loading;
        } else if (!mLink.CommError) {
            mLink.UserPrompts().Tell(QStringLiteral("PLC did not Enter Program Mode!"), kDownload,
                                     PromptIcon::Error);
            mLink.OnlineMode = false;
            return End(Step::Failed);
        }
    }
    mPhase = Phase::Records;
    ShowNextRecord();
    return Step::Continue;
}

// Shows the record the next step sends; after the last one, leaving program-load mode is next.
void ProgramDownload::ShowNextRecord() {
    // Called before the first record and after each one, so the Records phase is left as soon as
    // none remains and SendNextRecord() does not index past the end. With no records at all the
    // phase moves straight to ExitMode.
    if (mNext < mRecords.size())
        Access().Transfer().CurrentProgramAdd = AddressText(mRecords[mNext].address);
    else
        mPhase = Phase::ExitMode;
}

ProgramTransfer::Step ProgramDownload::SendNextRecord() {
    LinkAccess l(mLink);
    if (mLink.CommError) {
        EnterPause(Phase::SettlePause, 2.0);
        return Step::Continue;
    }
    const HexRecord& r = mRecords[mNext];
    if (!l.SendRecord(r.address, r.data)) {
        Stop(true);
        mLink.UserPrompts().Tell(QStringLiteral("Checksum Error, Program Download Halted!"),
                                 kDownload, PromptIcon::Warning);
        mLink.OnlineMode = false;
        return End(Step::Failed);
    }
    ++mNext;
    ++l.Transfer().RecordsDone;
    ShowNextRecord();
    return Step::Continue;
}

ProgramTransfer::Step ProgramDownload::LeaveProgramMode() {
    LinkAccess l(mLink);
    if (!mLink.CommError) {
        if (l.ExchangeByte(protocol::kAttention, false, false) != protocol::kAcknowledge) {
            Stop(true);
            mLink.UserPrompts().Tell(QStringLiteral("PLC did not Exit Program Mode!"), kDownload,
                                     PromptIcon::Error);
            mLink.OnlineMode = false;
            return End(Step::Failed);
        }
        mBoard = BoardState::Released;
    }
    EnterPause(Phase::SettlePause, 2.0);
    return Step::Continue;
}

ProgramTransfer::Step ProgramDownload::WriteIdent() {
    LinkAccess l(mLink);
    const bool identWritten = !mLink.CommError && WriteProgramIdent(l);
    l.Transfer().ProgramValid = false;
    l.Transfer().WritingIdent = false;
    if (!mLink.CommError && identWritten) {
        mLink.UserPrompts().Tell(QStringLiteral("Program Download Complete!"), kDownload,
                                 PromptIcon::Information);
        mLink.OnlineMode = true;
        l.Transfer().Complete = true;
        const QString program = l.Files().ProgIdent.trimmed() + QStringLiteral(" rev ") +
                                l.Files().ProgRevision.trimmed();
        mLink.SetKnownBoard(program);
        l.JournalWrite(QStringLiteral("Program"), program);
        return End(Step::Finished);
    }
    mLink.UserPrompts().Tell(QStringLiteral("Program Download Not Complete!"), kDownload,
                             PromptIcon::Error);
    mLink.OnlineMode = false;
    return End(Step::Failed);
}

void ProgramDownload::EnterPause(Phase pause, double seconds) {
    // The end is kept as a point in time, so the repeated Advance() calls during a pause do not
    // lengthen it.
    mPauseEnd = Access().LinkClock().Now() + Seconds(seconds);
    mPhase = pause;
}

// One byte of the clean stop and its answer within a second (-1 when none came).
int ProgramDownload::QuietExchange(uint8_t out) {
    SerialPort* port = Access().Port();
    LinkObserver* observer = mLink.Observer(); // the monitor and the trace see these bytes too
    if (port == nullptr || !port->IsOpen())
        return -1;
    port->DiscardInput();
    const QByteArray bytes(1, char(out));
    port->Send(bytes);
    if (observer != nullptr)
        observer->BytesSent(bytes);
    if (!port->WaitForByte(Access().LinkClock().Now() + Seconds(1.0)))
        return -1;
    const int answer = port->ReadByte();
    if (observer != nullptr && answer >= 0)
        observer->ByteReceived(uint8_t(answer));
    return answer;
}

// The board leaves program-load mode on 0xFF where a record's count belongs, and disarms
// itself; armed but not yet loading, the key is written back to 0. Bytes go out without the
// link's retries and prompts, since a window that has gone cannot answer them. An answer lost
// (or wrong) inside the key's address sequence leaves the board counting it: the rest of it
// goes out before attention, so that attention is not stored anywhere; only after a lost
// answer is the 0 known to have gone to the key.
bool ProgramDownload::QuietStop() {
    const uint8_t keyHigh = uint8_t(board::kLoadEnableAddress >> 8);
    const uint8_t keyLow = uint8_t(board::kLoadEnableAddress & 0xFF);
    const std::vector<Exchange> leave = {{protocol::kAttention, protocol::kAcknowledge}};
    const std::vector<Exchange> disarm = {{protocol::kAttention, protocol::kAcknowledge},
                                          {board::kModeWrite, protocol::kAcknowledge},
                                          {keyHigh, keyHigh},
                                          {keyLow, keyLow},
                                          {0, 0}};
    constexpr size_t kSequenceStart = 2; // the key's address sequence in `disarm`
    const std::vector<Exchange>& steps = mBoard == BoardState::Loading ? leave : disarm;
    for (size_t i = 0; i < steps.size(); ++i) {
        const int answer = QuietExchange(steps[i].first);
        if (answer == steps[i].second)
            continue;
        if (mBoard == BoardState::Loading) // the board has left the mode, or does on this one
            return answer < 0 && QuietExchange(protocol::kAttention) == protocol::kAcknowledge;
        if (i < kSequenceStart)
            return false;
        for (size_t j = i + 1; j < steps.size(); ++j)
            QuietExchange(steps[j].first);
        const bool resynchronised = QuietExchange(protocol::kAttention) == protocol::kAcknowledge;
        return answer < 0 && resynchronised;
    }
    return true;
}

// Also the release after a failed record or a failed exit, before its message: quiet and
// bounded, and a board that does not take it is marked as not answering (CommError), so that
// closing the link afterwards asks nothing more of it.
void ProgramDownload::Stop(bool boardReachable) {
    LinkAccess l(mLink);
    const bool onBoard = mBoard == BoardState::Armed || mBoard == BoardState::Loading;
    // Does nothing when the board is not armed or loading, cannot be reached, or the link has
    // already failed.
    if (!onBoard || !boardReachable || mLink.CommError)
        return;
    // The next operation starts with attention whatever the board answered.
    l.ResetLinkMode();
    if (QuietStop())
        mBoard = BoardState::Released;
    else
        mLink.CommError = true;
}

void ProgramDownload::Finish() {
    // With this cleared ProgressText() returns an empty string.
    Access().Transfer().InProgramMode = false;
    Access().Transfer().WritingIdent = false;
}

} // namespace quarvelta
