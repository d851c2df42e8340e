// The program upload, step by step: the board's identity, the board type from the program
// file, the configuration bytes, one 16-byte record per step, then the file set at once.
#include "link/BoardTables.h"
#include "link/ProgramTransfer.h"
#include "link/Prompts.h"
#include "link/RSComm.h"

#include <QDir>

namespace quarvelta {
namespace {

const QString kUpload = QStringLiteral("Program Upload");

} // namespace

bool ProgramUpload::RecordNext() const {
    return !Ended() && mPhase == Phase::Records && mNext < mEnd;
}

QString ProgramUpload::ProgressText() const {
    if (!mLink.mInUploadMode)
        return {};
    return mLink.mReadingIdent
               ? QStringLiteral("Reading Program Ident ... ")
               : QStringLiteral("Reading From Program Address: ") + mLink.mCurrentProgramAdd;
}

ProgramTransfer::Step ProgramUpload::Advance() {
    switch (mPhase) {
    case Phase::Start:
        return Begin();
    case Phase::IdentRead:
        return ReadIdent();
    case Phase::BoardType:
        return ReadBoardType();
    case Phase::Config:
        return ReadConfig();
    case Phase::Records:
        return ReadNextRecord();
    case Phase::Commit:
        return Commit();
    }
    return End(Step::Failed);
}

ProgramTransfer::Step ProgramUpload::Begin() {
    RSComm& l = mLink;
    l.mTransferComplete = false;
    l.mRecordsDone = l.mRecordsTotal = 0;
    l.mReadingIdent = false;
    l.mCurrentProgramAdd = QStringLiteral(" ");
    if (!l.mInUploadMode)
        return End(Step::Failed, QStringLiteral("the link was not set for an upload"));
    if (RefusedOffline(kUpload))
        return End(Step::Failed);
    l.mReadingIdent = true;
    mPhase = Phase::IdentRead;
    return Step::Continue;
}

ProgramTransfer::Step ProgramUpload::ReadIdent() {
    RSComm& l = mLink;
    QByteArray ident;
    const bool read = l.ReadBoardIdent(ident);
    l.mReadingIdent = false;
    if (!read)
        return End(Step::Failed,
                   QStringLiteral("the program identity could not be read from the board"));
    mRev = l.RevisionLine(ident);
    mPhase = Phase::BoardType;
    return Step::Continue;
}

// The board type comes from the development system's program file of the set.
ProgramTransfer::Step ProgramUpload::ReadBoardType() {
    RSComm& l = mLink;
    bool empty = false;
    if (!l.ReadUploadBoardType(&empty))
        return End(Step::Failed, empty ? QStringLiteral("%1 is empty: it names no board type")
                                             .arg(QDir::toNativeSeparators(l.mFileSet.ProgramFile))
                                       : QString());
    const ProgramArea area = ProgramAreaOf(l.mFileSet.FileBoardCode);
    mNext = area.start;
    mEnd = area.start + area.length;
    l.mRecordsTotal = int(area.length / kRecordBytes);
    mPhase = IsConfigBoard(l.mFileSet.FileBoardCode) ? Phase::Config : Phase::Records;
    if (mPhase == Phase::Records)
        ShowNextRecord();
    return Step::Continue;
}

ProgramTransfer::Step ProgramUpload::ReadConfig() {
    if (!mLink.ReadConfigLine(mLcf))
        return NotComplete();
    mPhase = Phase::Records;
    ShowNextRecord();
    return Step::Continue;
}

// Shows the record the next step reads; after the last one, writing the files is next.
void ProgramUpload::ShowNextRecord() {
    if (mNext < mEnd)
        mLink.mCurrentProgramAdd = AddressText(mNext);
    else
        mPhase = Phase::Commit;
}

ProgramTransfer::Step ProgramUpload::ReadNextRecord() {
    if (!mLink.ReadProgramRecord(mNext, mHex))
        return NotComplete();
    mNext += kRecordBytes;
    ++mLink.mRecordsDone;
    ShowNextRecord();
    return Step::Continue;
}

ProgramTransfer::Step ProgramUpload::NotComplete() {
    mLink.mPrompts.Tell(QStringLiteral("Program Upload Not Complete!\r\n\r\nHEX file not created."),
                        kUpload, PromptIcon::Error);
    mLink.OnlineMode = false;
    return End(Step::Failed);
}

ProgramTransfer::Step ProgramUpload::Commit() {
    RSComm& l = mLink;
    mHex += HexEndRecord() + "\r\n";
    if (!l.CommitUploadFiles(mRev, mLcf, mHex))
        return End(Step::Failed);
    l.mPrompts.Tell(QStringLiteral("Program Upload Complete!"), kUpload, PromptIcon::Information);
    l.OnlineMode = true;
    l.mTransferComplete = true;
    return End(Step::Finished);
}

// Nothing has been written yet; once the program was being read, the link is left offline
// as after an upload that could not complete.
void ProgramUpload::Stop(bool) {
    if (mPhase >= Phase::Config)
        mLink.OnlineMode = false;
}

void ProgramUpload::Finish() {
    mLink.mInUploadMode = false;
    mLink.mReadingIdent = false;
}

} // namespace quarvelta
