/*
 * Replaces a file by writing its new content to a temporary in the same folder and renaming that
 * over it. SaveAtomically runs the sequence: resolve links, clear leftovers, create, write,
 * rename, sync the folder. On Unix an flock held through the descriptor tells a temporary in use
 * from an abandoned one; elsewhere only the file's age does. OwnTemporary carries the state
 * between the steps: a descriptor of -1 means it owns no file, and mRenamed means its own name is
 * gone and must not be removed again.
 */
#include "link/AtomicSave.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <filesystem>
#endif

namespace quarvelta {
namespace {

const QLatin1String kSuffix(".quarvelta-tmp");
// Shared by RandomPart and IsOwnTemporaryOf: a name made with another length would no longer be
// recognised and would stay behind.
constexpr qsizetype kRandomLength = 6;
// Where the file system keeps no locks, a temporary is taken for stale only when its writer
// would long have finished: a save takes milliseconds.
constexpr std::chrono::minutes kStaleAge{2};

// ASCII only, to match the alphabet of RandomPart; QChar's own letter test would accept other
// scripts too.
bool IsAsciiLetterOrDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

QString RandomPart() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (qsizetype i = 0; i < kRandomLength; ++i)
        s += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))]);
    return s;
}

bool OldEnough(const QFileInfo& file) {
    // A modification time in the future gives a negative age, so such a file does not count as
    // old.
    const qint64 age = file.lastModified().msecsTo(QDateTime::currentDateTime());
    return age > std::chrono::duration_cast<std::chrono::milliseconds>(kStaleAge).count();
}

#ifdef Q_OS_UNIX

QString SystemError(int e) {
    return QString::fromLocal8Bit(std::strerror(e));
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A file system without locks says so with one of these.
bool NoLocksHere(int e) {
    return e == ENOLCK || e == EOPNOTSUPP || e == EINVAL || e == ENOSYS;
}

// Removes the temporary at path when no writer holds its lock (the lock taken first, so that
// no writer can take it meanwhile, and the name checked to be still the file opened).
bool RemoveIfStale(const QString& path) {
    const QByteArray p = QFile::encodeName(path);
    // A symbolic link makes the open fail, and O_NONBLOCK keeps a FIFO of that name from blocking
    // it; the S_ISREG test then turns the FIFO away.
    const int fd = ::open(p.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        // errno is looked at only when flock failed. A lock held by a writer gives EWOULDBLOCK,
        // which NoLocksHere does not list, so that file stays whatever its age.
        const bool stale = locked || (NoLocksHere(errno) && OldEnough(QFileInfo(path)));
        removed = stale && ::lstat(p.constData(), &named) == 0 && SameFile(opened, named) &&
                  ::unlink(p.constData()) == 0;
    }
    ::close(fd);
    return removed;
}

#else

bool RemoveIfStale(const QString& path) {
    const QFileInfo fi(path);
    return fi.isFile() && !fi.isSymLink() && OldEnough(fi) && QFile::remove(path);
}

#endif

} // namespace

QString SaveTarget(const QString& path) {
    QFileInfo fi(path);
    // The bound ends the walk when links form a circle.
    for (int depth = 0; depth < 128 && fi.isSymLink(); ++depth)
        fi.setFile(fi.symLinkTarget());
    return fi.filePath();
}

bool IsOwnTemporaryOf(const QString& fileName, const QString& targetName) {
    // For "fleet.toml" the length must be 10 + 1 + 6 + 14 = 31. With the length fixed, prefix and
    // suffix cannot overlap, and exactly the random part lies between them.
    if (fileName.size() != targetName.size() + 1 + kRandomLength + kSuffix.size() ||
        !fileName.startsWith(targetName + u'.') || !fileName.endsWith(kSuffix))
        return false;
    const QStringView random = QStringView(fileName).mid(targetName.size() + 1, kRandomLength);
    return std::all_of(random.begin(), random.end(), IsAsciiLetterOrDigit);
}

int RemoveStaleTemporaries(const QString& path) {
    const QFileInfo target(SaveTarget(path));
    const QDir dir = target.absoluteDir();
    if (target.fileName().isEmpty() || !dir.exists())
        return 0;
    int removed = 0;
    // The temporary of a dot file starts with a dot itself, so hidden entries have to be listed.
    for (const QString& e : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (IsOwnTemporaryOf(e, target.fileName()) && RemoveIfStale(dir.filePath(e)))
            ++removed;
    if (removed > 0)
        SyncFolder(dir.path());
    return removed;
}

#ifdef Q_OS_UNIX

bool SyncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // EINVAL comes from file systems that cannot sync a folder; that counts as success.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

OwnTemporary::~OwnTemporary() {
    if (mFd < 0)
        return;
    // Removed while still locked, so that no cleaner can have a part in it.
    if (!mRenamed)
        ::unlink(QFile::encodeName(mPath).constData());
    ::close(mFd);
}

bool OwnTemporary::CreateAt(const QString& path, QString& error, bool* existed) {
    if (existed)
        *existed = false;
    struct stat existing {};
    const QByteArray target = QFile::encodeName(mTarget);
    // Only a regular file passes on its mode; without one the new file keeps 0666 less the umask.
    const bool keepMode = ::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode);
    const QByteArray c = QFile::encodeName(path);
    for (int attempt = 0; attempt < 10; ++attempt) {
        // O_EXCL refuses a name that exists in any form, so a file of someone else is never opened
        // or truncated.
        const int fd =
            ::open(c.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (existed)
                *existed = errno == EEXIST;
            error = SystemError(errno);
            return false;
        }
        // A cleaner that took the lock between the creation and here has removed the name:
        // then it is created again.
        struct stat opened {};
        struct stat named {};
        // Waits while a cleaner holds the lock. Where there are no locks the file is used
        // unlocked, and RemoveIfStale goes by age.
        const bool locked = ::flock(fd, LOCK_EX) == 0 || NoLocksHere(errno);
        if (!locked || ::fstat(fd, &opened) != 0 || ::lstat(c.constData(), &named) != 0 ||
            !SameFile(opened, named)) {
            ::close(fd);
            continue;
        }
        // The umask has cut the mode given to open, so the target's permissions are set
        // explicitly.
        if (keepMode)
            (void)::fchmod(fd, existing.st_mode & 07777);
        mFd = fd;
        mPath = path;
        return true;
    }
    error = QStringLiteral("it was removed each time it was created");
    return false;
}

bool OwnTemporary::Remove() {
    if (mFd < 0 || mRenamed)
        return false;
    const bool ok = ::unlink(QFile::encodeName(mPath).constData()) == 0;
    // Keeps the destructor from unlinking the name again, when it might already belong to another
    // file.
    mRenamed = ok; // gone: nothing more to remove
    return ok;
}

bool OwnTemporary::Write(const QByteArray& content, QString& error) {
    qsizetype done = 0;
    // write may take only part of the content, so the loop goes on from what was taken; an
    // interrupted call is repeated.
    while (done < content.size()) {
        const ssize_t n = ::write(mFd, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? SystemError(errno) : QStringLiteral("the disk took no more");
            return false;
        }
        done += n;
    }
    // Must come before the rename: otherwise a power loss could leave the target's name on content
    // that never reached the disk.
    if (::fsync(mFd) != 0) {
        error = SystemError(errno);
        return false;
    }
    return true;
}

bool RenameOver(const QString& from, const QString& to, QString* why) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (why)
        *why = SystemError(errno);
    return false;
}

void OwnTemporary::Abandon() {
    if (mFd >= 0)
        ::close(mFd);
    // With -1 the destructor does nothing. Closing has released the lock, so a later
    // RemoveStaleTemporaries can remove the file.
    mFd = -1;
}

#else

bool SyncFolder(const QString&) {
    return true;
}

OwnTemporary::~OwnTemporary() {
    if (mFd >= 0 && !mRenamed)
        QFile::remove(mPath);
}

bool OwnTemporary::CreateAt(const QString& path, QString& error, bool* existed) {
    QFile f(path);
    // Asked before the open, which creates the file and would make the answer true every time.
    if (existed)
        *existed = QFileInfo::exists(path);
    if (!f.open(QIODevice::NewOnly | QIODevice::WriteOnly)) {
        error = f.errorString();
        return false;
    }
    mPath = path;
    // No descriptor is kept here; 0 only marks that a file is owned.
    mFd = 0;
    return true;
}

bool OwnTemporary::Remove() {
    if (mFd < 0 || mRenamed)
        return false;
    mRenamed = QFile::remove(mPath);
    return mRenamed;
}

bool OwnTemporary::Write(const QByteArray& content, QString& error) {
    QFile f(mPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        f.write(content) != content.size()) {
        error = f.errorString();
        return false;
    }
    return true;
}

bool RenameOver(const QString& from, const QString& to, QString* why) {
    std::error_code e;
    // The overload with an error code reports failure through e instead of throwing.
    std::filesystem::rename(from.toStdWString(), to.toStdWString(), e);
    if (e && why)
        *why = QString::fromStdString(e.message());
    return !e;
}

void OwnTemporary::Abandon() {
    mFd = -1;
}

#endif

bool OwnTemporary::Create(QString& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        bool existed = false;
        if (CreateAt(mTarget + u'.' + RandomPart() + kSuffix, error, &existed))
            return true;
        // Only a name already taken is worth another random one; a missing folder or denied access
        // would fail the same way each time.
        if (!existed)
            return false;
    }
    error = QStringLiteral("no temporary file could be created beside it");
    return false;
}

bool OwnTemporary::RenameOnto(const QString& path, QString& error) {
    // An empty path means that no temporary was ever created.
    if (mPath.isEmpty() || !RenameOver(mPath, path, &error))
        return false;
    mRenamed = true;
    return true;
}

std::optional<QString> SaveAtomically(const QString& path, const QByteArray& content) {
    // Resolved first, so that the temporary lies in the folder of the real file: a rename cannot
    // cross file systems, and renaming over the link would replace the link.
    const QString target = SaveTarget(path);
    RemoveStaleTemporaries(target);
    OwnTemporary temp(target);
    QString error;
    // The first failing step ends the chain with its reason in error, and temp's destructor then
    // removes what was created.
    if (!temp.Create(error) || !temp.Write(content, error) || !temp.RenameOnto(target, error))
        return error;
    SyncFolder(QFileInfo(target).absolutePath());
    return std::nullopt;
}

} // namespace quarvelta
