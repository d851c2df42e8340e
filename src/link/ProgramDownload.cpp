// The program download, step by step: the board's identity and the question, the HEX file,
// arming program-load mode, the configuration, one record per step, leaving program-load mode
// and the program's identity.
#include "link/BoardConstants.h"
#include "link/BoardTables.h"
#include "link/LinkObserver.h"
#include "link/ProgramTransfer.h"
#include "link/Prompts.h"
#include "link/Protocol.h"
#include "link/RSComm.h"
#include "link/SerialPort.h"

#include <algorithm>
#include <utility>

namespace quarvelta {
namespace {

const QString kDownload = QStringLiteral("Program Download");

// A byte sent and the answer it must get.
using Exchange = std::pair<uint8_t, uint8_t>;

} // namespace

bool ProgramDownload::RecordNext() const {
    return !Ended() && mPhase == Phase::Records && mNext < mRecords.size();
}

QString ProgramDownload::ProgressText() const {
    if (!mLink.mInProgramMode)
        return {};
    return mLink.mWritingIdent
               ? QStringLiteral("Writing Program Ident ... ")
               : QStringLiteral("Writing to Program Address: ") + mLink.mCurrentProgramAdd;
}

std::vector<HexRecord> ProgramDownload::SentRecords() const {
    return {mRecords.begin(), mRecords.begin() + std::ptrdiff_t(std::min(mNext, mRecords.size()))};
}

ProgramTransfer::Step ProgramDownload::Advance() {
    RSComm& l = mLink;
    switch (mPhase) {
    case Phase::Start:
        return Begin();
    case Phase::IdentRead:
        mQuestion = l.BoardIdentPrompt();
        if (l.CommError)
            return End(Step::Failed,
                       QStringLiteral("the program identity in the board could not be read"));
        mPhase = Phase::Question;
        return Step::Continue;
    case Phase::Question:
        return Ask();
    case Phase::LoadHex:
        if (!l.LoadHexFile(mRecords))
            return End(Step::Failed);
        mPhase = Phase::Arm;
        return Step::Continue;
    case Phase::Arm:
        l.PrepareBoardForLoad();
        mBoard = BoardState::Armed;
        if (l.CommError)
            mPhase = Phase::Attention;
        else
            EnterPause(Phase::ArmPause, 0.1);
        return Step::Continue;
    case Phase::ArmPause:
        if (PauseUntil(mPauseEnd))
            mPhase = Phase::Attention;
        return Step::Continue;
    case Phase::Attention:
        if (!l.CommError)
            l.ExchangeByte(protocol::kAttention, false, false);
        l.LinkMode = 0;
        mPhase = IsConfigBoard(l.mFileSet.FileBoardCode) ? Phase::Config : Phase::ModeSwitch;
        return Step::Continue;
    case Phase::Config:
        if (!l.CommError)
            l.WriteProgramConfig();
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
    RSComm& l = mLink;
    l.mTransferComplete = false;
    l.mRecordsDone = l.mRecordsTotal = 0;
    l.mProgramFileProblem.clear();
    l.mInProgramMode = true;
    l.mWritingIdent = false;
    l.mCurrentProgramAdd = QStringLiteral(" ");
    if (RefusedOffline(kDownload))
        return End(Step::Failed);
    if (!l.ProgramValid) {
        l.mPrompts.Tell(QStringLiteral("Currently Selected Program is Invalid.\r\n\r\nProgram "
                                       "Download Halted!"),
                        kDownload, PromptIcon::Warning);
        return End(Step::Failed);
    }
    mPhase = Phase::IdentRead;
    return Step::Continue;
}

ProgramTransfer::Step ProgramDownload::Ask() {
    RSComm& l = mLink;
    if (l.mPrompts.Ask(mQuestion, kDownload + QStringLiteral(" - [") + l.mFileSet.ProgIdent + u']',
                       PromptIcon::Question, PromptButtons::YesNoCancel) != PromptAnswer::Yes)
        return End(Step::Failed, QStringLiteral("the download was not confirmed"));
    l.OnlineMode = false; // the background update leaves the board alone from here on
    mPhase = Phase::LoadHex;
    return Step::Continue;
}

ProgramTransfer::Step ProgramDownload::SwitchToProgramLoad() {
    RSComm& l = mLink;
    if (!l.CommError)
        l.ExchangeByte(protocol::kAttention, false, false);
    l.LinkMode = 0;
    if (!l.CommError &&
        l.ExchangeByte(board::kModeProgramLoad, false, false) == protocol::kAcknowledge)
        mBoard = BoardState::Loading;
    mPhase = Phase::Records;
    ShowNextRecord();
    return Step::Continue;
}

// Shows the record the next step sends; after the last one, leaving program-load mode is next.
void ProgramDownload::ShowNextRecord() {
    if (mNext < mRecords.size())
        mLink.mCurrentProgramAdd = AddressText(mRecords[mNext].address);
    else
        mPhase = Phase::ExitMode;
}

ProgramTransfer::Step ProgramDownload::SendNextRecord() {
    RSComm& l = mLink;
    if (l.CommError) {
        EnterPause(Phase::SettlePause, 2.0);
        return Step::Continue;
    }
    const HexRecord& r = mRecords[mNext];
    if (!l.SendRecord(r.address, r.data)) {
        l.mPrompts.Tell(QStringLiteral("Checksum Error, Program Download Halted!"), kDownload,
                        PromptIcon::Warning);
        l.OnlineMode = false;
        return End(Step::Failed);
    }
    ++mNext;
    ++l.mRecordsDone;
    ShowNextRecord();
    return Step::Continue;
}

ProgramTransfer::Step ProgramDownload::LeaveProgramMode() {
    RSComm& l = mLink;
    if (!l.CommError) {
        if (l.ExchangeByte(protocol::kAttention, false, false) != protocol::kAcknowledge) {
            l.mPrompts.Tell(QStringLiteral("PLC did not Exit Program Mode!"), kDownload,
                            PromptIcon::Error);
            l.OnlineMode = false;
            return End(Step::Failed);
        }
        mBoard = BoardState::Released;
    }
    EnterPause(Phase::SettlePause, 2.0);
    return Step::Continue;
}

ProgramTransfer::Step ProgramDownload::WriteIdent() {
    RSComm& l = mLink;
    const bool identWritten = !l.CommError && l.WriteProgramIdent();
    l.ProgramValid = false;
    l.mWritingIdent = false;
    if (!l.CommError && identWritten) {
        l.mPrompts.Tell(QStringLiteral("Program Download Complete!"), kDownload,
                        PromptIcon::Information);
        l.OnlineMode = true;
        l.mTransferComplete = true;
        return End(Step::Finished);
    }
    l.mPrompts.Tell(QStringLiteral("Program Download Not Complete!"), kDownload, PromptIcon::Error);
    l.OnlineMode = false;
    return End(Step::Failed);
}

void ProgramDownload::EnterPause(Phase pause, double seconds) {
    mPauseEnd = mLink.mClock.Now() + Seconds(seconds);
    mPhase = pause;
}

// The board leaves program-load mode on 0xFF where a record's count belongs, and disarms
// itself; armed but not yet loading, the key is written back to 0. Bytes go out without the
// link's retries and prompts, since a window that has gone cannot answer them.
bool ProgramDownload::QuietStop() {
    const uint8_t keyHigh = uint8_t(board::kLoadEnableAddress >> 8);
    const uint8_t keyLow = uint8_t(board::kLoadEnableAddress & 0xFF);
    const std::vector<Exchange> leave = {{protocol::kAttention, protocol::kAcknowledge}};
    const std::vector<Exchange> disarm = {{protocol::kAttention, protocol::kAcknowledge},
                                          {board::kModeWrite, protocol::kAcknowledge},
                                          {keyHigh, keyHigh},
                                          {keyLow, keyLow},
                                          {0, 0}};
    SerialPort* port = mLink.CommObj;
    LinkObserver* observer = mLink.mObserver; // the monitor and the trace see these bytes too
    for (const auto& [out, expected] : mBoard == BoardState::Loading ? leave : disarm) {
        if (port == nullptr || !port->IsOpen())
            return false;
        port->DiscardInput();
        const QByteArray bytes(1, char(out));
        port->Send(bytes);
        if (observer != nullptr)
            observer->BytesSent(bytes);
        if (!port->WaitForByte(mLink.mClock.Now() + Seconds(1.0)))
            return false;
        const int answer = port->ReadByte();
        if (observer != nullptr && answer >= 0)
            observer->ByteReceived(uint8_t(answer));
        if (answer != expected)
            return false;
    }
    return true;
}

void ProgramDownload::Stop(bool boardReachable) {
    RSComm& l = mLink;
    const bool onBoard = mBoard == BoardState::Armed || mBoard == BoardState::Loading;
    if (!onBoard || !boardReachable || l.CommError)
        return;
    // The next operation starts with attention whatever the board answered.
    l.LinkMode = 0;
    if (QuietStop())
        mBoard = BoardState::Released;
    else
        l.CommError = true;
}

void ProgramDownload::Finish() {
    mLink.mInProgramMode = false;
    mLink.mWritingIdent = false;
}

} // namespace quarvelta
