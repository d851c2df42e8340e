/*
 * Appends link trace lines to a text file and saves a finished text in one go. Open() checks the
 * target, opens it and writes the header; Append() then sends each line through WriteAll(), which
 * records the reason when a write fails. On Unix the descriptor mFd is used, elsewhere mFile.
 */
#include "link/LinkTraceFile.h"

#include "link/SafeFiles.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quarvelta {

QString TraceHeader() {
    return QStringLiteral("# QUARVELTA link trace, begun %1; times in ms from then")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

LinkTraceFile::~LinkTraceFile() {
    Close();
}

bool LinkTraceFile::IsOpen() const {
    return mFd >= 0 || mFile.isOpen();
}

void LinkTraceFile::Close() {
#ifdef Q_OS_UNIX
    if (mFd >= 0)
        ::close(mFd);
    // Back to -1, so that a second Close(), such as the destructor's after a failed Open(), cannot
    // close a descriptor number that has since been reused.
    mFd = -1;
#endif
    mFile.close();
}

bool LinkTraceFile::WriteAll(const QByteArray& data) {
#ifdef Q_OS_UNIX
    qsizetype done = 0;
    // A write may take only part of the data: if 50 of 80 bytes go out, the next pass starts at
    // byte 50 with 30 left. An interrupted call is simply repeated.
    while (done < data.size()) {
        const ssize_t n = ::write(mFd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            mFailure = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(mPath),
                                                    QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        done += n;
    }
    return true;
#else
    if (mFile.write(data) != data.size() || !mFile.flush()) {
        mFailure =
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(mPath), mFile.errorString());
        return false;
    }
    return true;
#endif
}

bool LinkTraceFile::Open(const QString& path, MonoTime base, QString* error) {
    Close();
    const auto fail = [&](const QString& why) {
        if (error != nullptr)
            *error = why;
        Close();
        return false;
    };
    if (const std::optional<QString> problem = WriteTargetProblem(path))
        return fail(*problem);
    mPath = path;
    mBase = base;
    mFailure.clear();
#ifdef Q_OS_UNIX
    // Not blocking on a FIFO put in the file's place since the check, and refusing it.
    mFd = ::open(QFile::encodeName(path).constData(),
                 O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    struct stat st {};
    if (mFd < 0 || ::fstat(mFd, &st) != 0 || !S_ISREG(st.st_mode))
        return fail(QStringLiteral("%1 cannot be written to as a regular file")
                        .arg(QDir::toNativeSeparators(path)));
#else
    mFile.setFileName(path);
    if (!mFile.open(QIODevice::WriteOnly | QIODevice::Append))
        return fail(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), mFile.errorString()));
#endif
    // The header goes out the same way as the lines, so a file that opens but cannot be written to
    // already fails here, with the reason WriteAll() left in mFailure.
    if (!WriteAll((TraceHeader() + u'\n').toUtf8()))
        return fail(mFailure);
    return true;
}

bool LinkTraceFile::Append(const LinkTraceLine& line) {
    // The first failure is final until a new Open() clears mFailure; later lines are dropped
    // rather than written after a gap.
    if (!IsOpen() || !mFailure.isEmpty())
        return false;
    return WriteAll((TraceLineText(line, mBase) + u'\n').toUtf8());
}

std::optional<QString> SaveTraceText(const QString& path, const QString& text) {
    if (const std::optional<QString> problem = WriteTargetProblem(path))
        return problem;
    // QSaveFile writes to a temporary file that replaces the target only in commit(), so a failure
    // before that leaves an existing file as it was.
    QSaveFile f(path);
    const QByteArray data = text.toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
    return std::nullopt;
}

} // namespace quarvelta
