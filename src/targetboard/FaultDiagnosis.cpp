// The fault and communication-error diagnosis of the target board.
#include "targetboard/FaultDiagnosis.h"

#include "link/ErrorMessage.h"
#include "link/FieldReader.h"
#include "link/ProgramPaths.h"
#include "link/Prompts.h"
#include "link/RSComm.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <climits>

namespace quarvelta {
namespace {

// Indexed by FaultItem. B8177 stands twice because item 1 displays the last fault while item 3
// selects the corrective action. A change of order here must be matched in kCaptionPrefixes and
// the enum.
constexpr std::array<int, kFaultItemCount> kItemAddresses = {8176, 8177, 8175, 8177, 8179, 8178};
// The captions "<prefix><code>H"; the slot shows its number, item 3 has no caption.
constexpr std::array<const char*, kFaultItemCount> kCaptionPrefixes = {
    "Current Fault: Code = ",      "Last Fault: Code = ",     nullptr, nullptr,
    "Current Comm Error: Code = ", "Last Comm Error: Code = "};
// The reset clears the last codes before the current ones.
constexpr std::array<int, 4> kResetAddresses = {8178, 8179, 8177, 8176};

struct ActionRow {
    int from, to; // the code range, both included
    const char* text;
};

// Tested in this order; a code in none of the ranges gets kOtherAction.
constexpr ActionRow kActions[] = {
    {1, 63,
     "Replace CO-CPU board at \"CO-CPU Slot\" and try again.  "
     "If fault persists, peplace P6132 processor board and try again.  "
     "If fault persists, verify proper use of \"sfunc05/06/12\" in user program."},
    {66, 66,
     "Verify connection of cable between computer \"COM\" port and target board \"PROG PORT\".  "
     "Verify cable wiring and connectors.  If fault persists, replace target board and/or "
     "try a different computer."},
    {69, 69,
     "User program executed an sfunc09() system fault function call.  See User "
     "program for details on source of fault and corrective action."},
    {92, 93,
     "Program is invalid.  Re-dump program to target board.  If fault persists, "
     "verify cable connections between computer and target board.  If fault persists, "
     "replace target board."},
    {0, 0, "None"},
    {123, INT_MAX, "None"},
};
constexpr const char* kOtherAction =
    "Reset fault and try again.  If fault persists, replace target board and try "
    "again.  See Kaldex Manual for more details.";

// The value of a code text read as hexadecimal; 0 when it holds no hexadecimal number.
int HexValue(const QString& codeText) {
    // Parsed as 64 bits so that a code such as "FFFFFFFF" still converts and is then clamped to
    // INT_MAX; a negative number becomes 0.
    bool ok = false;
    const qlonglong v = codeText.toLongLong(&ok, 16);
    return ok ? int(std::clamp<qlonglong>(v, 0, INT_MAX)) : 0;
}

// Keeps one empty slot per code asked for, so descriptions has the same length whether or not the
// lookup succeeded.
DescriptionLookup Refused(int number, QString description, qsizetype codes) {
    DescriptionLookup r;
    r.descriptions.resize(size_t(codes));
    r.error = DiagnosisError{number, std::move(description)};
    return r;
}

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

int FaultItemAddress(int k) {
    return k >= 0 && k < kFaultItemCount ? kItemAddresses[size_t(k)] : 0;
}

QString FaultCodeText(int value) {
    // A negative value is treated as 0 and gives "00". The width of 2 is a minimum: 10 gives "0A"
    // and 300 gives "12C".
    return QStringLiteral("%1").arg(uint(std::max(value, 0)), 2, 16, QLatin1Char('0')).toUpper();
}

QString CorrectiveAction(const QString& codeText) {
    // The link-failure code "42" is 66 and picks the cable check; "5C" is 92 and asks for a new
    // program dump; "40" is 64, lies in no range and gets kOtherAction. Empty or unreadable text
    // counts as 0, which gives "None".
    const int c = HexValue(codeText);
    for (const ActionRow& row : kActions)
        if (c >= row.from && c <= row.to)
            return QString::fromLatin1(row.text);
    return QString::fromLatin1(kOtherAction);
}

void TellFirstPassError(Prompts& prompts, const DiagnosisError& error) {
    prompts.Tell(ErrorMessageText(error.number, error.description),
                 QString::fromLatin1(kFirstPassErrorTitle), PromptIcon::Information);
}

QString FaultDescriptionFile(const QString& programDir) {
    return ProgramFilePath(programDir, QStringLiteral("support/FaultErrCodes.txt"));
}

QString CommErrorDescriptionFile(const QString& programDir) {
    return ProgramFilePath(programDir, QStringLiteral("support/CommErrCodes.txt"));
}

DescriptionLookup LookUpDescriptions(const QByteArray& data, const QString& fileName,
                                     const QStringList& codeTexts) {
    DescriptionLookup r;
    r.descriptions.resize(size_t(codeTexts.size()));
    FieldReader fields(data);
    int record = 0;
    // Fields come in pairs of code and description. Reading goes on after a match, so a later
    // record with the same code replaces the earlier one, and an incomplete last record is
    // noticed; the matches found so far are then dropped.
    while (const std::optional<QByteArray> code = fields.Next()) {
        ++record;
        const std::optional<QByteArray> description = fields.Next();
        if (!description)
            return Refused(kErrDescriptionIncomplete,
                           QStringLiteral("The description file %1 is damaged: its last record "
                                          "(record %2, code \"%3\") has no description.")
                               .arg(Native(fileName))
                               .arg(record)
                               .arg(FieldText(*code)),
                           codeTexts.size());
        const QString codeField = FieldText(*code);
        // Two items can hold the same code, so every slot is compared. The empty text of an item
        // not read must not match a record with an empty code field.
        for (qsizetype i = 0; i < codeTexts.size(); ++i)
            if (!codeTexts[i].isEmpty() &&
                codeField.compare(codeTexts[i], Qt::CaseInsensitive) == 0)
                r.descriptions[size_t(i)] = FieldText(*description);
    }
    return r;
}

DescriptionLookup LookUpDescriptionFile(const QString& path, const QStringList& codeTexts) {
    const QFileInfo info(path);
    // exists() follows links and is false for a broken one; isSymLink() keeps such a link from
    // passing as a missing file, so it is refused by the next test.
    if (!info.exists() && !info.isSymLink())
        return LookUpDescriptions({}, path, codeTexts);
    if (!info.isFile())
        return Refused(kErrDescriptionNotAFile,
                       QStringLiteral("The description file %1 cannot be read: there is no "
                                      "regular file of that name (a folder, device or broken "
                                      "link stands in its place).")
                           .arg(Native(path)),
                       codeTexts.size());
    if (info.size() > kMaxDescriptionFileBytes)
        return Refused(kErrDescriptionTooLarge,
                       QStringLiteral("The description file %1 is not read: it holds %2 bytes, "
                                      "more than the %3 a description file may hold.")
                           .arg(Native(path))
                           .arg(info.size())
                           .arg(kMaxDescriptionFileBytes),
                       codeTexts.size());
    QString why;
    // One byte beyond the limit tells a file that grew since it was looked at.
    const std::optional<QByteArray> data = ReadFileHead(path, kMaxDescriptionFileBytes + 1, &why);
    if (!data)
        return Refused(
            kErrDescriptionUnreadable,
            QStringLiteral("The description file %1 cannot be read: %2.").arg(Native(path), why),
            codeTexts.size());
    if (data->size() > kMaxDescriptionFileBytes)
        return Refused(kErrDescriptionTooLarge,
                       QStringLiteral("The description file %1 is not read: it holds more than "
                                      "the %2 bytes a description file may hold.")
                           .arg(Native(path))
                           .arg(kMaxDescriptionFileBytes),
                       codeTexts.size());
    return LookUpDescriptions(*data, path, codeTexts);
}

// --- The pass ---

FaultStatusPass::FaultStatusPass(RSComm& link, bool slotShown)
    : mLink(link), mSlotShown(slotShown) {}

FaultStatusPass::Step FaultStatusPass::Next() {
    if (mPhase == Phase::End)
        return mError ? Step::Failed : Step::Done;
    if (mLink.Busy())
        return Step::Continue;
    switch (mPhase) {
    case Phase::Items:
        return ReadItem();
    case Phase::FaultTexts:
        if (!ApplyDescriptions(FaultDescriptionFile(mLink.ProgramDir()), kCurrentFault))
            return Fail();
        mPhase = Phase::Slot;
        return Step::Continue;
    case Phase::Slot:
        if (mSlotShown && !mLink.CommError) {
            const QString slot =
                mLink.RSRead(QStringLiteral("B%1").arg(FaultItemAddress(kCoCpuSlot)));
            if (!mLink.CommError && mLink.LastResult() == LinkResult::Ok)
                mTab.caption[kCoCpuSlot] = QStringLiteral("CO-CPU Slot: ") + slot;
        }
        mPhase = Phase::ActionAndCommTexts;
        return Step::Continue;
    case Phase::ActionAndCommTexts:
        mTab.text[kActionFault] = CorrectiveAction(mTab.codeText[kActionFault]);
        if (!ApplyDescriptions(CommErrorDescriptionFile(mLink.ProgramDir()), kCurrentCommError))
            return Fail();
        mPhase = Phase::End;
        return Step::Done;
    case Phase::End:
        break;
    }
    return Step::Done;
}

FaultStatusPass::Step FaultStatusPass::ReadItem() {
    const int k = mItem++;
    int value = 0;
    if (!mLink.CommError)
        value = int(LeadingNumber(mLink.RSRead(QStringLiteral("B%1").arg(FaultItemAddress(k)))));
    // A byte whose answer was lost is shown as not read, never as its "0".
    const bool read = !mLink.CommError && mLink.LastResult() == LinkResult::Ok;
    const QString code = read ? FaultCodeText(value) : QString::fromLatin1(kCommErrorCodeText);
    mTab.codeText[size_t(k)] = code;
    if (k != kCoCpuSlot && read && value != 0)
        mTab.resetEnabled = true;
    if (const char* prefix = kCaptionPrefixes[size_t(k)])
        mTab.caption[size_t(k)] = QLatin1String(prefix) + code + u'H';
    else if (k == kCoCpuSlot && mSlotShown)
        mTab.caption[size_t(k)] = QStringLiteral("CO-CPU Slot: %1").arg(HexValue(code));
    if (mItem == kFaultItemCount)
        mPhase = Phase::FaultTexts;
    return Step::Continue;
}

// The descriptions of an item and the one after it from a file; false (with the error kept)
// when the file is unusable.
bool FaultStatusPass::ApplyDescriptions(const QString& path, int first) {
    const DescriptionLookup found = LookUpDescriptionFile(
        path, {mTab.codeText[size_t(first)], mTab.codeText[size_t(first + 1)]});
    if (found.error) {
        mError = found.error;
        return false;
    }
    // A code without a record leaves its text unset, so the window keeps what it shows. With first
    // = 4 the results go to items 4 and 5.
    for (size_t i = 0; i < 2; ++i)
        if (found.descriptions[i])
            mTab.text[size_t(first) + i] = *found.descriptions[i];
    return true;
}

// Relies on ApplyDescriptions having stored mError: once the phase is End, Next() tells Failed
// from Done by that alone.
FaultStatusPass::Step FaultStatusPass::Fail() {
    mPhase = Phase::End;
    return Step::Failed;
}

// --- Reset ---

bool ConfirmFaultReset(Prompts& prompts) {
    // Only an explicit Yes counts; No and Cancel both return false.
    return prompts.Ask(QStringLiteral("Target Board will be reinitialized.\r\n\r\nDo you wish "
                                      "to continue?"),
                       QStringLiteral("WARNING - Fault Code Reset!"), PromptIcon::Error,
                       PromptButtons::YesNoCancel) == PromptAnswer::Yes;
}

FaultReset::Step FaultReset::Next() {
    if (mLink.Busy())
        return Step::Continue;
    // Checked before each write, so losing the link part way leaves the addresses not yet reached
    // unwritten.
    if (!mLink.OnlineMode || mLink.CommError)
        return Step::Stopped;
    if (mNext >= int(kResetAddresses.size()))
        return Step::Written;
    mLink.RSWrite(QStringLiteral("B%1").arg(kResetAddresses[size_t(mNext++)]), QStringLiteral("0"));
    if (mLink.CommError)
        return Step::Stopped;
    // The call that makes the fourth write reports Written itself, so no fifth call is needed.
    return mNext >= int(kResetAddresses.size()) ? Step::Written : Step::Continue;
}

} // namespace quarvelta
