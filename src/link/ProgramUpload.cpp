// The program upload, step by step: the board's identity, the board type from the program
// file, the configuration bytes, one 16-byte record per step, then the file set at once.
#include "link/BoardConstants.h"
#include "link/BoardTables.h"
#include "link/ErrorMessage.h"
#include "link/FieldReader.h"
#include "link/IntelHex.h"
#include "link/LinkAccess.h"
#include "link/ProgramSetWriter.h"
#include "link/ProgramTransfer.h"
#include "link/Prompts.h"
#include "link/RSComm.h"
#include "link/SafeFiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace quarvelta {
namespace {

constexpr int kErrFileNotFound = 53;
constexpr int kErrPathAccess = 75;

const QString kUpload = QStringLiteral("Program Upload");
const QString kUploadError = QStringLiteral("RSComm-Upload Program");

QByteArray MarkHexByte(int value) {
    return quarvelta::HEX2MarkHEX(
               QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper())
        .toLatin1();
}

// The ten identity bytes; false on a failed read.
bool ReadBoardIdent(LinkAccess& l, QByteArray& ident) {
    ident.clear();
    for (int i = 0; i < 10; ++i) {
        const QString v = l.ReadAddress(QStringLiteral("B%1").arg(board::kIdentAddress + i));
        // An unreadable byte is a failure too: a zero in its place would be a wrong identity.
        if (l.Link().CommError || v.isEmpty())
            return false;
        ident.append(char(LeadingNumber(v)));
    }
    return true;
}

// The revision file's line: the eight ident bytes as they are, checksum and revision in
// mark-hex.
QByteArray RevisionLine(const QByteArray& ident) {
    return ident.left(8) + MarkHexByte(uint8_t(ident[8])) + MarkHexByte(uint8_t(ident[9])) + "\r\n";
}

// The configuration file's line from the configuration bytes; false on a failed read.
bool ReadConfigLine(LinkAccess& l, QByteArray& line) {
    int bytes[3] = {0, 0, 0}; // B8190, B8189, B8188
    for (int i = 0; i < 3; ++i) {
        const QString v = l.ReadAddress(QStringLiteral("B%1").arg(board::kConfigAddress + 2 - i));
        if (l.Link().CommError || v.isEmpty())
            return false;
        bytes[i] = int(LeadingNumber(v));
    }
    const int v36 = bytes[0] == 3 ? 1 : bytes[0] == 5 ? 2 : 3;
    const int v39 = std::min(bytes[1], 9); // one digit is all the file has room for
    const int v40 = bytes[2] == 5 ? 1 : bytes[2] == 10 ? 2 : 3;
    line = BoardFamilyCode(l.Files().FileBoardCode).toLatin1() + QByteArray(34, '0') +
           QByteArray::number(v36) + "00" + QByteArray::number(v39) + QByteArray::number(v40) +
           "000%\r\n";
    return true;
}

// One 16-byte record of the program area, appended to the HEX text; false on a failed read.
bool ReadProgramRecord(LinkAccess& l, uint32_t address, QByteArray& hexText) {
    QByteArray data;
    for (uint32_t i = 0; i < ProgramUpload::kRecordBytes; ++i) {
        const QString v =
            l.Link().CommError ? QString() : l.ReadAddress(QStringLiteral("B%1").arg(address + i));
        if (l.Link().CommError || v.isEmpty())
            return false;
        data.append(char(LeadingNumber(v)));
    }
    hexText += HexRecordLine(uint16_t(address), data) + "\r\n";
    return true;
}

// Writes the file set only now that all of it has been read, so that a failed upload leaves
// an existing set as it was; the set is replaced as one unit (ProgramSetWriter.h).
bool CommitUploadFiles(LinkAccess& l, const QByteArray& rev, const QByteArray& lcf,
                       const QByteArray& hex) {
    // Nothing is written unless every file can be: a device or FIFO is never replaced.
    for (const QString& path : {l.Files().HexFile, l.Files().LcfFile, l.Files().RevFile}) {
        const std::optional<QString> problem = WriteTargetProblem(path);
        if (problem && (path != l.Files().LcfFile || !lcf.isEmpty())) {
            l.Link().UserPrompts().Tell(ErrorMessageText(kErrPathAccess, *problem), kUploadError,
                                        PromptIcon::Information);
            return false;
        }
    }
    std::vector<ProgramSetFile> files = {{l.Files().HexFile, hex}};
    if (!lcf.isEmpty())
        files.push_back({l.Files().LcfFile, lcf});
    files.push_back({l.Files().RevFile, rev});
    QString error;
    if (CommitProgramSet(l.Files().CommitRecord, files, error))
        return true;
    l.Link().UserPrompts().Tell(ErrorMessageText(kErrPathAccess, error), kUploadError,
                                PromptIcon::Information);
    return false;
}

// The board type from the development system's program file of the set. False when there is
// none: after the error message when the file is missing or unreadable, else with *empty set.
bool ReadUploadBoardType(LinkAccess& l, bool* empty) {
    *empty = false;
    if (!QFileInfo::exists(l.Files().ProgramFile)) {
        l.Link().UserPrompts().Tell(
            ErrorMessageText(kErrFileNotFound,
                             QStringLiteral("File not found: %1").arg(l.Files().ProgramFile)),
            kUploadError, PromptIcon::Information);
        return false;
    }
    QByteArray field;
    bool readFailed = false;
    if (!l.Files().ReadProgramFirstField(field, kUploadError, l.Link().UserPrompts(),
                                         &readFailed)) {
        *empty = !readFailed;
        return false;
    }
    l.Files().FileBoardCode = uint8_t(field[0]);
    l.Files().FileBoardName = BoardTypeName(l.Files().FileBoardCode);
    return true;
}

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
    // Empty before the upload mode is set and again after the end, because Finish() clears the
    // flag.
    if (!Access().Transfer().InUploadMode)
        return {};
    return Access().Transfer().ReadingIdent ? QStringLiteral("Reading Program Ident ... ")
                                            : QStringLiteral("Reading From Program Address: ") +
                                                  Access().Transfer().CurrentProgramAdd;
}

// Runs the one phase that is due. A phase that succeeds sets mPhase for the next call and returns
// Continue; one that fails goes through End().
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
    const bool read = ReadBoardIdent(l, ident);
    l.Transfer().ReadingIdent = false;
    if (!read)
        return End(Step::Failed,
                   QStringLiteral("the program identity could not be read from the board"));
    mRev = RevisionLine(ident);
    mPhase = Phase::BoardType;
    return Step::Continue;
}

// The board type comes from the development system's program file of the set.
ProgramTransfer::Step ProgramUpload::ReadBoardType() {
    LinkAccess l(mLink);
    bool empty = false;
    if (!ReadUploadBoardType(l, &empty))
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
    LinkAccess l(mLink);
    if (!ReadConfigLine(l, mLcf))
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
    LinkAccess l(mLink);
    if (!ReadProgramRecord(l, mNext, mHex))
        return NotComplete();
    mNext += kRecordBytes;
    ++Access().Transfer().RecordsDone;
    ShowNextRecord();
    return Step::Continue;
}

// The common end for a failed configuration or record read. The records collected so far are not
// written, and the link is left offline.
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
    if (!CommitUploadFiles(l, mRev, mLcf, mHex))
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
    // Relies on the order in which the phases are declared: Config, Records and Commit all count,
    // while a stop in an earlier phase leaves OnlineMode alone. Nothing is sent to the board, so
    // the argument is not needed.
    if (mPhase >= Phase::Config)
        mLink.OnlineMode = false;
}

// Reached through End() on success, failure and cancel alike, so the next upload has to set
// InUploadMode again before Begin() accepts it.
void ProgramUpload::Finish() {
    Access().Transfer().InUploadMode = false;
    Access().Transfer().ReadingIdent = false;
}

} // namespace quarvelta
