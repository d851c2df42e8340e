#include "link/ProgramSetWriter.h"

#include "link/AtomicSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quarvelta {
namespace {

const QByteArray kHeader = "quarvelta program set replacement 1";
const QByteArray kEnd = "end";
// A live commit takes milliseconds; a record held longer belongs to a program that is stuck.
constexpr int kWaitForWriterMs = 2000;
constexpr int kPollMs = 20;
constexpr qint64 kMaxRecordBytes = 64 * 1024;

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString CannotWrite(const QString& path, const QString& why) {
    return QStringLiteral("Cannot write %1: %2").arg(Native(path), why);
}

QString Absolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// --- The record ---

// One file of the set: its new content's temporary, the old file's copy (empty: there was no
// old file) and the file itself, absolute.
struct RecordEntry {
    QString fresh, backup, target;
};

QByteArray Encoded(const QDir& folder, const QString& path) {
    return path.isEmpty() ? QByteArray("-")
                          : QFile::encodeName(folder.relativeFilePath(path)).toPercentEncoding();
}

QString Decoded(const QDir& folder, const QByteArray& field) {
    if (field == "-")
        return {};
    return QDir::cleanPath(
        folder.absoluteFilePath(QFile::decodeName(QByteArray::fromPercentEncoding(field))));
}

QByteArray RecordText(const QDir& folder, const std::vector<RecordEntry>& entries) {
    QByteArray text = kHeader + '\n';
    for (const RecordEntry& e : entries)
        text += "file " + Encoded(folder, e.fresh) + ' ' + Encoded(folder, e.backup) + ' ' +
                Encoded(folder, e.target) + '\n';
    return text + kEnd + '\n';
}

// The entries of a record; nothing when it is not one of ours. *complete: it ends with its
// end line (a record cut short by a stop has none, and may end in a partial line).
std::optional<std::vector<RecordEntry>> ParseRecord(const QByteArray& text, const QDir& folder,
                                                    bool* complete) {
    *complete = false;
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast(); // what follows the last line end: empty, or a line cut short
    if (lines.isEmpty())
        return kHeader.startsWith(text) ? std::optional(std::vector<RecordEntry>{}) : std::nullopt;
    if (lines.front() != kHeader)
        return std::nullopt;
    std::vector<RecordEntry> entries;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i] == kEnd && i == lines.size() - 1) {
            *complete = true;
            break;
        }
        const QList<QByteArray> f = lines[i].split(' ');
        if (f.size() != 4 || f[0] != "file" || f[1] == "-" || f[3] == "-")
            return std::nullopt;
        entries.push_back({Decoded(folder, f[1]), Decoded(folder, f[2]), Decoded(folder, f[3])});
    }
    return entries;
}

bool BesideAsOwnTemporary(const QString& temp, const QString& target) {
    const QFileInfo t(temp), f(target);
    return t.absolutePath() == f.absolutePath() && IsOwnTemporaryOf(t.fileName(), f.fileName());
}

// Only the set's own files are ever renamed over, and only from the tool's temporaries.
bool Belongs(const std::vector<RecordEntry>& entries, const QStringList& setFiles) {
    QSet<QString> targets;
    for (const QString& f : setFiles)
        targets.insert(Absolute(SaveTarget(f)));
    return std::all_of(entries.begin(), entries.end(), [&](const RecordEntry& e) {
        return targets.contains(e.target) && BesideAsOwnTemporary(e.fresh, e.target) &&
               (e.backup.isEmpty() || BesideAsOwnTemporary(e.backup, e.target));
    });
}

void SyncFoldersOf(const QStringList& paths) {
    QSet<QString> folders;
    for (const QString& p : paths)
        folders.insert(QFileInfo(p).absolutePath());
    for (const QString& f : folders)
        SyncFolder(f);
}

// --- Settling a record left behind ---

// Every new file into place; false when one cannot be.
bool RollForward(const std::vector<RecordEntry>& entries) {
    for (const RecordEntry& e : entries)
        if (QFileInfo::exists(e.fresh) && !RenameOver(e.fresh, e.target))
            return false;
    return true;
}

// Every old file back (a file that was new to the set goes again); false when one cannot be.
bool RollBack(const std::vector<RecordEntry>& entries) {
    bool whole = true;
    for (const RecordEntry& e : entries) {
        if (QFileInfo::exists(e.backup))
            whole = RenameOver(e.backup, e.target) && whole;
        else if (e.backup.isEmpty() && !QFileInfo::exists(e.fresh))
            whole = (QFile::remove(e.target) || !QFileInfo::exists(e.target)) && whole;
    }
    return whole;
}

#ifdef Q_OS_UNIX

// A record left behind, under its lock while it is settled.
class HeldRecord {
public:
    enum class State { Held, Gone, Busy, Failed };
    ~HeldRecord() {
        if (mFd >= 0)
            ::close(mFd);
    }
    State Open(const QString& path, QByteArray& content, QString& error);

private:
    int mFd = -1;
};

HeldRecord::State HeldRecord::Open(const QString& path, QByteArray& content, QString& error) {
    const QByteArray p = QFile::encodeName(path);
    for (int waited = 0;; waited += kPollMs) {
        const int fd = ::open(p.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT)
            return State::Gone;
        if (fd < 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            return State::Failed;
        }
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        struct stat opened {};
        struct stat named {};
        if (locked && ::fstat(fd, &opened) == 0 && ::lstat(p.constData(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            mFd = fd;
            QFile f;
            if (!f.open(mFd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
                error = f.errorString();
                return State::Failed;
            }
            content = f.read(kMaxRecordBytes);
            return State::Held;
        }
        ::close(fd);
        if (!locked && waited >= kWaitForWriterMs)
            return State::Busy;
        if (!locked)
            QThread::msleep(kPollMs);
    }
}

#else

class HeldRecord {
public:
    enum class State { Held, Gone, Busy, Failed };
    State Open(const QString& path, QByteArray& content, QString& error) {
        QFile f(path);
        if (!f.exists())
            return State::Gone;
        if (!f.open(QIODevice::ReadOnly)) {
            error = f.errorString();
            return State::Failed;
        }
        content = f.read(kMaxRecordBytes);
        return State::Held;
    }
};

#endif

bool SettleRecord(const QString& recordPath, const QStringList& setFiles, QString& error) {
    HeldRecord held;
    QByteArray content;
    QString why;
    switch (held.Open(recordPath, content, why)) {
    case HeldRecord::State::Gone:
        return true;
    case HeldRecord::State::Busy:
        error = QStringLiteral("%1: the program files are being replaced by another program")
                    .arg(Native(recordPath));
        return false;
    case HeldRecord::State::Failed:
        error = QStringLiteral("Cannot read %1: %2").arg(Native(recordPath), why);
        return false;
    case HeldRecord::State::Held:
        break;
    }
    const QDir folder = QFileInfo(recordPath).absoluteDir();
    bool complete = false;
    const std::optional<std::vector<RecordEntry>> entries = ParseRecord(content, folder, &complete);
    if (!entries || !Belongs(*entries, setFiles)) {
        error = QStringLiteral("%1 is not a record of this program file set; nothing was changed")
                    .arg(Native(recordPath));
        return false;
    }
    QStringList touched = {recordPath};
    for (const RecordEntry& e : *entries)
        touched << e.target;
    // Complete: the new set is carried into place. Incomplete: the writer stopped before it
    // renamed anything, and the old set is whole as it is.
    if (complete && !RollForward(*entries) && !RollBack(*entries)) {
        error = QStringLiteral("%1: the stopped replacement of the program files can be neither "
                               "completed nor undone")
                    .arg(Native(recordPath));
        return false;
    }
    for (const RecordEntry& e : *entries) {
        QFile::remove(e.fresh);
        if (!e.backup.isEmpty())
            QFile::remove(e.backup);
    }
    SyncFoldersOf(touched);
    QFile::remove(recordPath);
    SyncFolder(folder.path());
    return true;
}

// --- The commit ---

struct Pending {
    QString path, target;
    std::unique_ptr<OwnTemporary> fresh, backup;
    bool replaced = false;
};

class SetCommit {
public:
    SetCommit(const QString& recordPath, const CommitHook& hook)
        : mRecordPath(recordPath), mRecord(recordPath), mHook(hook) {}
    bool Run(const std::vector<ProgramSetFile>& files, QString& error);

private:
    bool Prepare(const ProgramSetFile& file, QString& error);
    bool WriteRecord(QString& error);
    bool Swap(QString& error);
    bool Step(const QString& path, QString& error);
    void Undo();
    void Abandon();
    void SyncFolders() const;

    QString mRecordPath;
    OwnTemporary mRecord;
    const CommitHook& mHook;
    std::vector<Pending> mFiles;
};

bool SetCommit::Run(const std::vector<ProgramSetFile>& files, QString& error) {
    for (const ProgramSetFile& f : files)
        if (!Prepare(f, error))
            return false;
    SyncFolders(); // the temporaries are on disk before the record names them
    if (!WriteRecord(error))
        return false;
    if (!Swap(error))
        return false;
    SyncFolders();
    mRecord.Remove(); // the set is whole: the record goes, then the copies of the old files
    SyncFolder(QFileInfo(mRecordPath).absolutePath());
    for (Pending& p : mFiles)
        p.backup.reset();
    return true;
}

// The new content beside the file, and a copy of the old file to go back to.
bool SetCommit::Prepare(const ProgramSetFile& file, QString& error) {
    Pending p;
    p.path = file.path;
    p.target = SaveTarget(file.path);
    RemoveStaleTemporaries(p.target);
    QString why;
    p.fresh = std::make_unique<OwnTemporary>(p.target);
    if (!p.fresh->Create(why) || !p.fresh->Write(file.content, why)) {
        error = CannotWrite(file.path, why);
        return false;
    }
    if (QFileInfo(p.target).isFile()) {
        QFile old(p.target);
        if (!old.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("Cannot read %1: %2").arg(Native(p.target), old.errorString());
            return false;
        }
        const QByteArray content = old.readAll();
        p.backup = std::make_unique<OwnTemporary>(p.target);
        if (!p.backup->Create(why) || !p.backup->Write(content, why)) {
            error = CannotWrite(file.path, why);
            return false;
        }
    }
    mFiles.push_back(std::move(p));
    return true;
}

bool SetCommit::WriteRecord(QString& error) {
    std::vector<RecordEntry> entries;
    for (const Pending& p : mFiles)
        entries.push_back({Absolute(p.fresh->Path()),
                           p.backup ? Absolute(p.backup->Path()) : QString(), Absolute(p.target)});
    QString why;
    bool existed = false;
    if (!mRecord.CreateAt(mRecordPath, why, &existed)) {
        error = existed ? QStringLiteral("%1: the program files are being replaced by another "
                                         "program")
                              .arg(Native(mRecordPath))
                        : CannotWrite(mRecordPath, why);
        return false;
    }
    if (!mRecord.Write(RecordText(QFileInfo(mRecordPath).absoluteDir(), entries), why)) {
        error = CannotWrite(mRecordPath, why);
        return false;
    }
    SyncFolder(QFileInfo(mRecordPath).absolutePath());
    return true;
}

// The old revision file goes first, so that a reader that knows nothing of the record finds no
// revision file (which the download refuses) rather than a new image with the old identity.
bool SetCommit::Swap(QString& error) {
    const QString oldRevision = mFiles.back().target;
    if (QFileInfo::exists(oldRevision)) {
        if (!Step(oldRevision, error))
            return false;
        QFile old(oldRevision);
        if (!old.remove()) {
            error =
                QStringLiteral("Cannot remove %1: %2").arg(Native(oldRevision), old.errorString());
            Undo();
            return false;
        }
    }
    for (Pending& p : mFiles) {
        QString why;
        if (!Step(p.target, error))
            return false;
        if (!p.fresh->RenameOnto(p.target, why)) {
            error = CannotWrite(p.path, why);
            Undo();
            return false;
        }
        p.replaced = true;
    }
    return true;
}

// The test's say before a step; false (with the reason) when the step is not to be done. A
// failing step undoes what was done; a stop leaves everything as it is.
bool SetCommit::Step(const QString& path, QString& error) {
    const CommitStep step = mHook ? mHook(path) : CommitStep::Go;
    if (step == CommitStep::Go)
        return true;
    error = CannotWrite(path, QStringLiteral("the replacement was interrupted"));
    if (step == CommitStep::Stop)
        Abandon();
    else
        Undo();
    return false;
}

// A step failed while this program runs: the old files go back in place. When even that is
// not possible, everything stays for the next load to settle.
void SetCommit::Undo() {
    std::vector<RecordEntry> entries;
    for (const Pending& p : mFiles)
        entries.push_back({p.replaced ? QString() : p.fresh->Path(),
                           p.backup ? p.backup->Path() : QString(), p.target});
    if (!RollBack(entries)) {
        Abandon();
        return;
    }
    SyncFolders();
    mRecord.Remove();
}

void SetCommit::Abandon() {
    mRecord.Abandon();
    for (Pending& p : mFiles) {
        p.fresh->Abandon();
        if (p.backup)
            p.backup->Abandon();
    }
}

void SetCommit::SyncFolders() const {
    QStringList paths;
    for (const Pending& p : mFiles)
        paths << p.target;
    SyncFoldersOf(paths);
}

} // namespace

bool SettleProgramSet(const QString& recordPath, const QStringList& setFiles, QString& error) {
    const QFileInfo record(recordPath);
    if ((record.exists() || record.isSymLink()) && !SettleRecord(recordPath, setFiles, error))
        return false;
    for (const QString& f : setFiles)
        RemoveStaleTemporaries(f);
    return true;
}

bool CommitProgramSet(const QString& recordPath, const std::vector<ProgramSetFile>& files,
                      QString& error, const CommitHook& hook) {
    if (files.empty())
        return true;
    QStringList paths;
    for (const ProgramSetFile& f : files)
        paths << f.path;
    if (!SettleProgramSet(recordPath, paths, error))
        return false;
    SetCommit commit(recordPath, hook);
    return commit.Run(files, error);
}

} // namespace quarvelta
