#include "link/LinkTraceFile.h"

#include "link/SafeFiles.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quarvelta {

QString TraceHeader() {
    return QStringLiteral("# QUARVELTA link trace, begun %1; times in ms from then")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

bool LinkTraceFile::Open(const QString& path, MonoTime base, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error != nullptr)
            *error = why;
        mFile.close();
        return false;
    };
    if (const std::optional<QString> problem = WriteTargetProblem(path))
        return fail(*problem);
    mPath = path;
    mBase = base;
    mFailure.clear();
#ifdef Q_OS_UNIX
    // Not blocking on a FIFO put in the file's place since the check, and refusing it.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return fail(QStringLiteral("%1 cannot be written to as a regular file")
                        .arg(QDir::toNativeSeparators(path)));
    }
    if (!mFile.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle))
        return fail(mFile.errorString());
#else
    mFile.setFileName(path);
    if (!mFile.open(QIODevice::WriteOnly | QIODevice::Append))
        return fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), mFile.errorString()));
#endif
    const QByteArray header = (TraceHeader() + u'\n').toUtf8();
    if (mFile.write(header) != header.size() || !mFile.flush())
        return fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), mFile.errorString()));
    return true;
}

bool LinkTraceFile::Append(const LinkTraceLine& line) {
    if (!mFile.isOpen() || !mFailure.isEmpty())
        return false;
    const QByteArray text = (TraceLineText(line, mBase) + u'\n').toUtf8();
    if (mFile.write(text) != text.size() || !mFile.flush()) {
        mFailure = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(mPath), mFile.errorString());
        return false;
    }
    return true;
}

std::optional<QString> SaveTraceText(const QString& path, const QString& text) {
    if (const std::optional<QString> problem = WriteTargetProblem(path))
        return problem;
    QSaveFile f(path);
    const QByteArray data = text.toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
    return std::nullopt;
}

} // namespace quarvelta
