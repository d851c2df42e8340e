// The program upload, step by step: the board's identity, the board type from the program
// file, the configuration bytes, one 16-byte record per step, then the file set at once.
#include "link/BoardTables.h"
#include "link/FieldReader.h"
#include "link/LinkAccess.h"
#include "link/ProgramTransfer.h"
#include "link/Prompts.h"
#include "link/RSComm.h"

#include <QDir>

namespace quarvelta {
namespace {

const QString kUpload = QStringLiteral("Program Upload");

// A high address byte of FFH is the attention byte, which the board takes for the start of a
// new mode selection: the top page of the address space cannot be read over the link.
constexpr uint32_t kFirstUnreadableAddress = 0xFF00;

// The board type named by the set's program file; nothing when it names none (the step that
// reads it later says why).
std::optional<int> FileBoardCode(const QString& programFile) {
    const std::optional<QByteArray> data = ReadFileHead(programFile, 64 * 1024, nullptr);
    const QByteArray field = data ? FirstField(*data) : QByteArray();
    return field.isEmpty() ? std::nullopt : std::optional<int>(uint8_t(field[0]));
}

} // namespace

bool ProgramUpload::RecordNext() const {
    return !Ended() && mPhase == Phase::Records && mNext < mEnd;
}

QString ProgramUpload::ProgressText() const {
    if (!Access().Transfer().InUploadMode)
        return {};
    return Access().Transfer().ReadingIdent ? QStringLiteral("Reading Program Ident ... ")
                                            : QStringLiteral("Reading From Program Address: ") +
                                                  Access().Transfer().CurrentProgramAdd;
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
    LinkAccess l(mLink);
    l.Transfer().Complete = false;
    l.Transfer().RecordsDone = l.Transfer().RecordsTotal = 0;
    l.Transfer().ReadingIdent = false;
    l.Transfer().CurrentProgramAdd = QStringLiteral(" ");
    if (!l.Transfer().InUploadMode)
        return End(Step::Failed, QStringLiteral("the link was not set for an upload"));
    if (RefusedTopPage())
        return End(Step::Failed);
    if (RefusedOffline(kUpload))
        return End(Step::Failed);
    l.Transfer().ReadingIdent = true;
    mPhase = Phase::IdentRead;
    return Step::Continue;
}

// A board whose program area reaches the top page cannot be uploaded whole: refused before
// anything is read, so that no file set is made that would later load an incomplete program.
bool ProgramUpload::RefusedTopPage() {
    const std::optional<int> code = FileBoardCode(Access().Files().ProgramFile);
    if (!code)
        return false;
    const ProgramArea area = ProgramAreaOf(*code);
    if (area.length == 0 || area.start + area.length <= kFirstUnreadableAddress)
        return false;
    mLink.UserPrompts().Tell(
        QStringLiteral("The program of a %1 board cannot be uploaded: its addresses %2 to %3 "
                       "cannot be read over the link, since a high address byte of FFH is the "
                       "board's attention byte.\r\n\r\nNothing was read and no file was "
                       "written.")
            .arg(BoardTypeName(*code), AddressText(kFirstUnreadableAddress),
                 AddressText(area.start + area.length - 1)),
        kUpload, PromptIcon::Warning);
    return true;
}

ProgramTransfer::Step ProgramUpload::ReadIdent() {
    LinkAccess l(mLink);
    QByteArray ident;
    const bool read = l.ReadBoardIdent(ident);
    l.Transfer().ReadingIdent = false;
    if (!read)
        return End(Step::Failed,
                   QStringLiteral("the program identity could not be read from the board"));
    mRev = l.RevisionLine(ident);
    mPhase = Phase::BoardType;
    return Step::Continue;
}

// The board type comes from the development system's program file of the set.
ProgramTransfer::Step ProgramUpload::ReadBoardType() {
    LinkAccess l(mLink);
    bool empty = false;
    if (!l.ReadUploadBoardType(&empty))
        return End(Step::Failed, empty ? QStringLiteral("%1 is empty: it names no board type")
                                             .arg(QDir::toNativeSeparators(l.Files().ProgramFile))
                                       : QString());
    const ProgramArea area = ProgramAreaOf(l.Files().FileBoardCode);
    mNext = area.start;
    mEnd = area.start + area.length;
    l.Transfer().RecordsTotal = int(area.length / kRecordBytes);
    mPhase = IsConfigBoard(l.Files().FileBoardCode) ? Phase::Config : Phase::Records;
    if (mPhase == Phase::Records)
        ShowNextRecord();
    return Step::Continue;
}

ProgramTransfer::Step ProgramUpload::ReadConfig() {
    if (!Access().ReadConfigLine(mLcf))
        return NotComplete();
    mPhase = Phase::Records;
    ShowNextRecord();
    return Step::Continue;
}

// Shows the record the next step reads; after the last one, writing the files is next.
void ProgramUpload::ShowNextRecord() {
    if (mNext < mEnd)
        Access().Transfer().CurrentProgramAdd = AddressText(mNext);
    else
        mPhase = Phase::Commit;
}

ProgramTransfer::Step ProgramUpload::ReadNextRecord() {
    if (!Access().ReadProgramRecord(mNext, mHex))
        return NotComplete();
    mNext += kRecordBytes;
    ++Access().Transfer().RecordsDone;
    ShowNextRecord();
    return Step::Continue;
}

ProgramTransfer::Step ProgramUpload::NotComplete() {
    mLink.UserPrompts().Tell(
        QStringLiteral("Program Upload Not Complete!\r\n\r\nHEX file not created."), kUpload,
        PromptIcon::Error);
    mLink.OnlineMode = false;
    return End(Step::Failed);
}

ProgramTransfer::Step ProgramUpload::Commit() {
    LinkAccess l(mLink);
    mHex += HexEndRecord() + "\r\n";
    if (!l.CommitUploadFiles(mRev, mLcf, mHex))
        return End(Step::Failed);
    mLink.UserPrompts().Tell(QStringLiteral("Program Upload Complete!"), kUpload,
                             PromptIcon::Information);
    mLink.OnlineMode = true;
    l.Transfer().Complete = true;
    return End(Step::Finished);
}

// Nothing has been written yet; once the program was being read, the link is left offline
// as after an upload that could not complete.
void ProgramUpload::Stop(bool) {
    if (mPhase >= Phase::Config)
        mLink.OnlineMode = false;
}

void ProgramUpload::Finish() {
    Access().Transfer().InUploadMode = false;
    Access().Transfer().ReadingIdent = false;
}

} // namespace quarvelta
