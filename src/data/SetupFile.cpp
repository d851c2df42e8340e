#include "data/SetupFile.h"

#include "data/modUtility.h"
#include "link/AtomicSave.h"
#include "link/FieldReader.h"
#include "link/Prompts.h"
#include "link/SafeFiles.h"

#include <QFileInfo>
#include <QtEndian>

#include <utility>

namespace quarvelta {

namespace {

// Bounds-checked little-endian reading over a byte array: every read first checks that the
// bytes are there, so no count or length in the file can make it read past the end.
class ByteReader {
public:
    explicit ByteReader(const QByteArray& b) : mB(b) {}
    qsizetype Left() const { return mB.size() - mPos; }
    qsizetype Pos() const { return mPos; }
    // The count is 64 bits wide so that a caller can pass 4 * count for a count near the 32-bit
    // limit without overflow. A negative n is refused.
    bool Has(qint64 n) const { return n >= 0 && n <= Left(); }
    uint16_t U16() { return Take<uint16_t>(); }
    int32_t I32() { return Take<int32_t>(); }
    QString Latin1(qsizetype n) {
        const QString s = QString::fromLatin1(mB.constData() + mPos, n);
        mPos += n;
        return s;
    }
    void Skip(qsizetype n) { mPos += n; }

private:
    // Checks nothing itself: the caller must have asked Has for the size first. Going through
    // qFromLittleEndian makes the result independent of the host's byte order and of the alignment
    // of mPos.
    template <typename T> T Take() {
        const T v = qFromLittleEndian<T>(mB.constData() + mPos);
        mPos += qsizetype(sizeof(T));
        return v;
    }
    // Only a reference is held, so the byte array must outlive the reader.
    const QByteArray& mB;
    qsizetype mPos = 0;
};

// count may be used only when status is Valid; a refused header can leave a negative or
// meaningless count here.
struct ArrayHeader {
    int32_t count = 0;
    QString why; // empty when fine
    SdtStatus status = SdtStatus::Valid;
};

// The descriptor in front of each array: dimensions (1), element count, lower bound (0).
ArrayHeader ReadArrayHeader(ByteReader& r, const char* what) {
    ArrayHeader h;
    const qsizetype at = r.Pos();
    // Ten bytes are the whole header: 2 for the dimensions, 4 for the count and 4 for the lower
    // bound. One check covers the three reads below.
    if (!r.Has(10)) {
        h.status = SdtStatus::Damaged;
        h.why = QStringLiteral("the %1 table's header at byte %2 is cut off").arg(what).arg(at);
        return h;
    }
    const uint16_t dims = r.U16();
    h.count = r.I32();
    const int32_t lower = r.I32();
    if (dims != 1 || h.count < 0 || lower != 0) {
        // Another shape would put every item in the wrong place: not a file of this program.
        h.status = SdtStatus::Invalid;
        h.why = QStringLiteral("the %1 table at byte %2 has %3 dimension(s), %4 elements and "
                               "lower bound %5 (expected 1, a count and 0)")
                    .arg(what)
                    .arg(at)
                    .arg(dims)
                    .arg(h.count)
                    .arg(lower);
    }
    return h;
}

SdtReadResult Fail(SdtStatus s, QString why) {
    SdtReadResult r;
    r.status = s;
    r.why = std::move(why);
    return r;
}

} // namespace

// Walks the image once from front to back and returns at the first thing that does not fit, so a
// result that is not Valid carries no partly read data. The smallest valid image is 22 bytes: an
// empty key (2) and two empty tables (10 each). The two tables may have different counts; they are
// not compared.
SdtReadResult ParseSetupFile(const QByteArray& bytes, int keepItems) {
    ByteReader r(bytes);
    SdtReadResult out;
    if (!r.Has(2))
        return Fail(SdtStatus::Damaged, QStringLiteral("the file is too short for a set-up file"));
    const uint16_t keyLength = r.U16();
    if (!r.Has(keyLength))
        return Fail(SdtStatus::Damaged,
                    QStringLiteral("the version key of %1 bytes runs past the end").arg(keyLength));
    out.data.Version = r.Latin1(keyLength);

    ArrayHeader h = ReadArrayHeader(r, "address");
    if (h.status != SdtStatus::Valid)
        return Fail(h.status, h.why);
    // Each address takes at least its two length bytes: a count the rest of the file cannot
    // hold is caught here, before anything is reserved for it.
    if (!r.Has(2 * qint64(h.count)))
        return Fail(SdtStatus::Damaged,
                    QStringLiteral("%1 addresses cannot fit in the %2 bytes left")
                        .arg(h.count)
                        .arg(r.Left()));
    // A negative keepItems counts as 0. With 500 addresses in the file and keepItems 300, 300 are
    // stored and the other 200 are only stepped over.
    const int keepAddresses = std::min(h.count, std::max(keepItems, 0));
    out.data.Address.reserve(size_t(keepAddresses));
    for (int32_t i = 0; i < h.count; ++i) {
        if (!r.Has(2))
            return Fail(SdtStatus::Damaged, QStringLiteral("address %1 is cut off").arg(i));
        const uint16_t k = r.U16();
        if (!r.Has(k))
            return Fail(SdtStatus::Damaged,
                        QStringLiteral("address %1 of %2 bytes runs past the end").arg(i).arg(k));
        // Addresses beyond the limit must still be walked one by one, because only their lengths
        // tell where the value table begins.
        if (i < keepAddresses)
            out.data.Address.push_back(r.Latin1(k));
        else
            r.Skip(k);
    }

    h = ReadArrayHeader(r, "value");
    if (h.status != SdtStatus::Valid)
        return Fail(h.status, h.why);
    // Values have a fixed size, so this one check covers the whole table and the loop below needs
    // none. With 10 values claimed and 36 bytes left, 40 are needed and the file is Damaged.
    if (!r.Has(4 * qint64(h.count)))
        return Fail(
            SdtStatus::Damaged,
            QStringLiteral("%1 values cannot fit in the %2 bytes left").arg(h.count).arg(r.Left()));
    // Nothing follows the values, so those beyond the limit are simply left unread.
    const int keepValues = std::min(h.count, std::max(keepItems, 0));
    out.data.Value.reserve(size_t(keepValues));
    for (int32_t i = 0; i < keepValues; ++i)
        out.data.Value.push_back(r.I32());
    out.status = SdtStatus::Valid;
    return out;
}

namespace {

void PutU16(QByteArray& b, uint16_t v) {
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
void PutI32(QByteArray& b, int32_t v) {
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}
// One byte per character; a length field cannot say more than 65535.
void PutString(QByteArray& b, const QString& s) {
    // The text is cut before it is converted, and the length written is that of the converted
    // bytes, so the length field matches what follows it. Characters outside Latin-1 do not
    // survive the conversion.
    const QByteArray latin1 = s.left(0xFFFF).toLatin1();
    PutU16(b, uint16_t(latin1.size()));
    b.append(latin1);
}
void PutArrayHeader(QByteArray& b, size_t count) {
    PutU16(b, 1);
    PutI32(b, int32_t(count));
    PutI32(b, 0);
}

} // namespace

// Must write exactly what ParseSetupFile reads: the same order, the same header for both tables
// and a length before each text. A change to one needs the same change to the other.
QByteArray SerializeSetupFile(const DataSet& d) {
    QByteArray b;
    // Only an estimate to save reallocations: an address of six characters takes 2 + 6 = 8 bytes
    // and a value takes 4. Longer texts just make the array grow.
    b.reserve(qsizetype(32 + 8 * d.Address.size() + 4 * d.Value.size()));
    PutString(b, d.Version);
    PutArrayHeader(b, d.Address.size());
    for (const QString& a : d.Address)
        PutString(b, a);
    PutArrayHeader(b, d.Value.size());
    for (int32_t v : d.Value)
        PutI32(b, v);
    return b;
}

SdtReadResult ReadSetupFile(const QString& path) {
    QString error;
    // A file that cannot be read has no bytes to judge, so it is reported as Invalid with the
    // reader's reason.
    const std::optional<QByteArray> bytes = ReadFileHead(path, kMaxSetupFileBytes, &error);
    if (!bytes)
        return Fail(SdtStatus::Invalid, error);
    return ParseSetupFile(*bytes);
}

bool WriteSetupFile(const QString& path, const DataSet& d, QString* error) {
    if (const std::optional<QString> problem = WriteTargetProblem(path)) {
        if (error)
            *error = *problem;
        return false;
    }
    const std::optional<QString> why = SaveAtomically(path, SerializeSetupFile(d));
    if (why && error)
        *error = *why;
    return !why;
}

// --- File commands ---

SetupFileCommands::SetupFileCommands(modUtility& u, Prompts& prompts, FileDialogs& dialogs)
    : mU(u), mPrompts(prompts), mDialogs(dialogs), mNow(GeneralDateNow) {}

void SetupFileCommands::UpdateCaption() {
    if (mCaption)
        mCaption(mU.Caption());
}

SaveChangesAnswer SetupFileCommands::AskSaveChanges() {
    if (!mU.DataSetChanged())
        return SaveChangesAnswer::NoChange;
    // Any answer other than Yes or No ends up as Cancel, the one that keeps the data and stops the
    // caller.
    switch (mPrompts.Ask(QStringLiteral("Save Changes to File?"), QString::fromLatin1(kTitle),
                         PromptIcon::Question, PromptButtons::YesNoCancel)) {
    case PromptAnswer::Yes:
        return SaveChangesAnswer::Yes;
    case PromptAnswer::No:
        return SaveChangesAnswer::No;
    default:
        return SaveChangesAnswer::Cancel;
    }
}

bool SetupFileCommands::CheckSaveChanges() {
    switch (AskSaveChanges()) {
    case SaveChangesAnswer::NoChange:
    case SaveChangesAnswer::No:
        return true;
    case SaveChangesAnswer::Yes:
        // Going on after a cancelled or failed save would throw the unsaved data away.
        return FileSave();
    case SaveChangesAnswer::Cancel:
        break;
    }
    return false;
}

bool SetupFileCommands::FileNew() {
    if (!CheckSaveChanges())
        return false;
    // gFileNamePath is left alone, so the next Open dialog still starts at the last file. The
    // untitled flag is what sends the next Save to FileSaveAs.
    mU.gDataSet = mU.gDefaultDataSet;
    mU.gSavedDataSet = mU.gDataSet;
    mU.gFileUntitled = true;
    mU.gFileNameCaption = QString::fromLatin1(modUtility::kUnnamedCaption);
    UpdateCaption();
    return true;
}

bool SetupFileCommands::FileOpen() {
    return OpenLoop(std::nullopt);
}

bool SetupFileCommands::FileOpen(const QString& path) {
    return OpenLoop(path);
}

// Each round runs the save check, takes a path and tries it. It ends with true once a file is
// accepted, and with false on a cancelled check or dialog, an unreadable file or a cancelled
// version question. Only No to the version question starts another round, and the save question
// then comes up again if the data set still counts as changed.
bool SetupFileCommands::OpenLoop(std::optional<QString> chosen) {
    for (;;) {
        if (!CheckSaveChanges())
            return false;
        Pump();
        // The path given by the caller is used up in the first round; without the exchange,
        // declining that file would offer the same one again for ever.
        std::optional<QString> path = std::exchange(chosen, std::nullopt);
        if (!path)
            path = mDialogs.OpenFile(QStringLiteral("Open"), QString::fromLatin1(kSetupFileFilter),
                                     mU.gFileNamePath);
        if (!path)
            return false;
        bool again = false;
        if (OpenChosen(*path, again))
            return true;
        if (!again)
            return false;
    }
}

// Reads the chosen file and accepts it; again is set when the user wants to pick another.
bool SetupFileCommands::OpenChosen(const QString& path, bool& again) {
    mU.gFileDataSet = DataSet{};
    SdtReadResult read = ReadSetupFile(path);
    Pump();
    if (!TakeRead(std::move(read), path, again))
        return false;
    Accept(path);
    return true;
}

bool SetupFileCommands::OpenBytes(const QByteArray& bytes, const QString& title) {
    mU.gFileDataSet = DataSet{};
    bool again = false;
    if (!TakeRead(ParseSetupFile(bytes), title, again))
        return false;
    AcceptUntitled(title);
    return true;
}

// Puts a valid record into gFileDataSet, after the question about a file of another version;
// false (with the message) when it is not taken.
bool SetupFileCommands::TakeRead(SdtReadResult read, const QString& shownName, bool& again) {
    if (read.status != SdtStatus::Valid) {
        // Nothing is taken from a file that cannot be read; the user is told why.
        mPrompts.Tell(QStringLiteral("The set-up file could not be opened:\r\n") + shownName +
                          QStringLiteral("\r\n\r\n") + read.why +
                          QStringLiteral("\r\n\r\nThe data set has not been changed."),
                      QString::fromLatin1(kTitle), PromptIcon::Warning);
        return false;
    }
    mU.gFileDataSet = std::move(read.data);
    if (mU.gFileDataSet.Version != mU.gVersionKey) {
        const PromptAnswer a = mPrompts.Ask(
            QStringLiteral("File created by set-up program version: ") + mU.gFileDataSet.Version +
                QStringLiteral("\r\nData tables may not be properly aligned.\r\n\r\n"
                               "Do you wish to continue?"),
            QString::fromLatin1(kTitle), PromptIcon::Information, PromptButtons::YesNoCancel);
        if (a != PromptAnswer::Yes) {
            again = a == PromptAnswer::No;
            return false;
        }
    }
    return true;
}

void SetupFileCommands::Accept(const QString& path) {
    // The record has the element counts the file gave, so it is resized before it becomes the
    // working set, whose items are read by index elsewhere, as in ShiftExportText.
    ResizeToDataCount(mU.gFileDataSet);
    mU.gDataSet = mU.gFileDataSet;
    // Both copies keep the version key of the file. The program's own key replaces it only in
    // FileSave.
    mU.gSavedDataSet = mU.gDataSet;
    mU.gFileUntitled = false;
    mU.gFileNamePath = QFileInfo(path).absoluteFilePath();
    mU.gFileNameTitle = QFileInfo(path).fileName();
    // With no clock set the time is left empty rather than keeping that of the previous file.
    mU.gUploadNOW = mNow ? mNow() : QString();
    mU.gFileNameCaption = u'[' + mU.gFileNameTitle + u']';
    UpdateCaption();
}

// As New leaves it: nothing to save yet and no file name (the Open dialog keeps its folder),
// but the values and the caption are the opened ones.
void SetupFileCommands::AcceptUntitled(const QString& title) {
    ResizeToDataCount(mU.gFileDataSet);
    mU.gDataSet = mU.gFileDataSet;
    mU.gSavedDataSet = mU.gDataSet;
    mU.gFileUntitled = true;
    mU.gFileNameTitle = title;
    mU.gUploadNOW = mNow ? mNow() : QString();
    mU.gFileNameCaption = u'[' + title + u']';
    UpdateCaption();
}

bool SetupFileCommands::FileSave() {
    // This cannot loop: FileSaveAs clears the flag before it calls back here.
    if (mU.gFileUntitled)
        return FileSaveAs();
    // The record carries the current key; it becomes the working set's only once written, so
    // a failed save of a file from another version still counts as unsaved.
    DataSet record = mU.gDataSet;
    record.Version = mU.gVersionKey;
    QString error;
    if (!WriteSetupFile(mU.gFileNamePath, record, &error)) {
        mPrompts.Tell(QStringLiteral("The set-up file could not be saved:\r\n") + mU.gFileNamePath +
                          QStringLiteral("\r\n\r\n") + error +
                          QStringLiteral("\r\n\r\nThe data set has not been saved."),
                      QString::fromLatin1(kTitle), PromptIcon::Warning);
        return false;
    }
    // The key is set before the working set is copied to gSavedDataSet; in the other order the two
    // would differ in Version right after a successful save of a file from another version.
    mU.gDataSet.Version = mU.gVersionKey;
    mU.gFileNameCaption = u'[' + mU.gFileNameTitle + u']';
    UpdateCaption();
    mU.gSavedDataSet = mU.gDataSet;
    Pump();
    return true;
}

bool SetupFileCommands::FileSaveAs() {
    const std::optional<QString> path = mDialogs.SaveFile(
        QStringLiteral("Save As"), QString::fromLatin1(kSetupFileFilter), QString());
    if (!path)
        return false;
    // The new name holds only if the file is written; otherwise the data set keeps its old
    // name (or none), and a later Save asks again.
    const bool untitled = mU.gFileUntitled;
    const QString oldPath = mU.gFileNamePath;
    const QString oldTitle = mU.gFileNameTitle;
    // These three must be set before FileSave, which takes its target from them, and they are put
    // back if it fails. The flag comes first in importance: left true, FileSave would open this
    // dialog again.
    mU.gFileUntitled = false;
    mU.gFileNamePath = QFileInfo(*path).absoluteFilePath();
    mU.gFileNameTitle = QFileInfo(*path).fileName();
    if (FileSave())
        return true;
    mU.gFileUntitled = untitled;
    mU.gFileNamePath = oldPath;
    mU.gFileNameTitle = oldTitle;
    return false;
}

// Takes the parts two at a time: "Text Files|*.txt;*.log|" splits into a description, a pattern
// list and an empty last part, and gives "Text Files(*.txt *.log)". The empty part left by the
// closing "|" has no partner, so the loop stops before it.
QStringList QtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        // Qt separates the patterns inside the parentheses by spaces, not semicolons.
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ');
        if (description.isEmpty())
            continue;
        // A description that already shows its patterns is kept as it is.
        out.push_back(description.contains(u'(') ? description
                                                 : description + u'(' + patterns + u')');
    }
    return out;
}

} // namespace quarvelta
