/*
 * Classifies what a path leads to and words a refusal when that is unsuitable. Both public
 * functions take one Look from LookAt, compare its kind with what they accept, and pass anything
 * else to Describe. They differ only over a path with nothing there, which a write accepts and a
 * read refuses. The answer describes the moment of the call, as nothing is opened or held.
 */
#include "link/SafeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <utility>
#endif

namespace quarvelta {
namespace {

enum class Kind {
    Absent,
    Regular,
    Directory,
    CharDevice,
    BlockDevice,
    Fifo,
    Socket,
    Other,
    Unknown
};

struct Look {
    Kind kind = Kind::Unknown;
    QString why; // for Unknown: the system's reason
};

// What is at path, symlinks followed (a dangling one counts as nothing there).
Look LookAt(const QString& path) {
    // An empty path counts as Absent, so WriteTargetProblem raises no objection to it.
    if (path.isEmpty())
        return {Kind::Absent, {}};
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        // Other failures, such as ENOTDIR for a path that runs through a regular file, become
        // Unknown, which both checks refuse.
        if (errno == ENOENT)
            return {Kind::Absent, {}};
        return {Kind::Unknown, QString::fromLocal8Bit(std::strerror(errno))};
    }
    static constexpr std::pair<mode_t, Kind> kKinds[] = {
        {S_IFREG, Kind::Regular},     {S_IFDIR, Kind::Directory}, {S_IFCHR, Kind::CharDevice},
        {S_IFBLK, Kind::BlockDevice}, {S_IFIFO, Kind::Fifo},      {S_IFSOCK, Kind::Socket}};
    // The type is a number within S_IFMT, not a set of flags, so the whole field is compared: on
    // Linux S_IFBLK (060000) contains the bits of S_IFCHR (020000).
    for (const auto& [mode, kind] : kKinds)
        if ((st.st_mode & S_IFMT) == mode)
            return {kind, {}};
    return {Kind::Other, {}};
#else
    // Here devices, pipes and sockets are not told apart, and Unknown never arises.
    const QFileInfo fi(path);
    if (!fi.exists())
        return {Kind::Absent, {}};
    if (fi.isDir())
        return {Kind::Directory, {}};
    return {fi.isFile() ? Kind::Regular : Kind::Other, {}};
#endif
}

QString Describe(const QString& path, const Look& look) {
    const QString p = QDir::toNativeSeparators(path);
    if (look.kind == Kind::Absent)
        return QStringLiteral("%1 does not exist").arg(p);
    if (look.kind == Kind::Unknown)
        return QStringLiteral("%1 cannot be examined: %2").arg(p, look.why);
    // Stays null for Other, which selects the general wording below.
    const char* what = look.kind == Kind::Directory     ? "a directory"
                       : look.kind == Kind::CharDevice  ? "a character device"
                       : look.kind == Kind::BlockDevice ? "a block device"
                       : look.kind == Kind::Fifo        ? "a FIFO (named pipe)"
                       : look.kind == Kind::Socket      ? "a socket"
                                                        : nullptr;
    return what ? QStringLiteral("%1 is %2, not a regular file").arg(p, QLatin1String(what))
                : QStringLiteral("%1 is not a regular file").arg(p);
}

} // namespace

std::optional<QString> WriteTargetProblem(const QString& path) {
    const Look look = LookAt(path);
    if (look.kind == Kind::Absent || look.kind == Kind::Regular)
        return std::nullopt;
    return Describe(path, look);
}

std::optional<QString> ReadSourceProblem(const QString& path) {
    const Look look = LookAt(path);
    if (look.kind == Kind::Regular)
        return std::nullopt;
    return Describe(path, look);
}

} // namespace quarvelta
