/*
 * Keeps the journal as a text file with one JSON object per line, and answers from its entries
 * whether a value was written by the tool. Append builds a line with LineOf and writes it under a
 * file lock; Read turns complete lines back into entries and passes over what it cannot parse. The
 * key names are shared between LineOf and Read, so a change to one must be made in the other, and
 * files already written still carry the old names. OriginOf works on entries already read and does
 * not touch the file.
 */
#include "data/ChangeJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvelta {

// The generic data location does not depend on the application's name, so programs with different
// names reach the same file. The folder need not exist yet: Append creates it.
QString DefaultChangeJournalPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/quarvelta/change-journal.txt");
}

namespace {

// Compact JSON escapes line ends inside strings, so a text with a newline in it still takes up one
// line of the file.
QByteArray LineOf(const ChangeEntry& e) {
    QJsonObject o{{QStringLiteral("when"), e.when.toUTC().toString(Qt::ISODateWithMs)},
                  {QStringLiteral("user"), e.user},
                  {QStringLiteral("host"), e.host},
                  {QStringLiteral("port"), e.port},
                  {QStringLiteral("board"), e.board},
                  {QStringLiteral("address"), e.address},
                  {QStringLiteral("meaning"), e.meaning},
                  {QStringLiteral("new"), e.newValue}};
    // Left out when unknown, which keeps an unknown old value apart from 0. It is stored as text
    // because a JSON number read as a double is exact only up to 2^53.
    if (e.oldValue)
        o.insert(QStringLiteral("old"), QString::number(*e.oldValue));
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

// Reads errno, so it must be called before any other system call can overwrite it; Append calls it
// ahead of close for that reason.
QString SystemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The file's last byte is not a line end: an append was cut off there.
bool EndsTorn(int fd) {
    // An empty file counts as whole, and so does one whose size or last byte cannot be read. The
    // answer holds only while the caller has the lock, since another program could append right
    // after.
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size == 0)
        return false;
    char last = '\n';
    return pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n';
}

// One write may take only part of the data: if 120 of 300 bytes went out, the next round starts at
// byte 120 with 180 left. A signal that interrupts the call before anything is written just
// repeats it.
bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

// One JSON object per line. Each append holds an exclusive lock on the file, so that two
// programs appending at once never interleave their lines; it starts a new line after a torn
// one (so that the torn piece cannot swallow the entry), and reaches the disk (fsync) before it
// returns.
bool ChangeJournal::Append(const ChangeEntry& e, QString* error) const {
    QDir().mkpath(QFileInfo(mPath).absolutePath());
    const QByteArray path = QFile::encodeName(mPath);
    // Reading is needed as well as appending, because EndsTorn looks at the last byte through the
    // same descriptor.
    const int fd = ::open(path.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error)
            *error = SystemError();
        return false;
    }
    // Waits until any other holder of the lock is done. The check for a torn end must come after
    // this, or it could see another program's half-written line.
    bool ok = flock(fd, LOCK_EX) == 0;
    if (ok) {
        const QByteArray line = (EndsTorn(fd) ? QByteArray("\n") : QByteArray()) + LineOf(e);
        ok = WriteAll(fd, line) && fsync(fd) == 0;
    }
    if (!ok && error)
        *error = SystemError();
    ::close(fd); // releases the lock
    return ok;
}

// A file that is missing and one that cannot be opened both give an empty list; only the second
// sets the error text. No lock is taken, so a line still being written can show up as an
// unfinished last piece.
std::vector<ChangeEntry> ChangeJournal::Read(QString* error) const {
    std::vector<ChangeEntry> entries;
    QFile f(mPath);
    if (!f.exists())
        return entries;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return entries;
    }
    // "a\nb\n" splits into "a", "b" and an empty piece, "a\nb" into "a" and "b"; the loop drops
    // the last piece in both cases, so the second yields only "a".
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The last piece is empty after a complete last line, and torn otherwise.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        // A torn piece that a later append closed with a line end fails to parse here, gives an
        // empty object and is skipped.
        const QJsonObject o = QJsonDocument::fromJson(lines[i]).object();
        if (o.isEmpty())
            continue;
        ChangeEntry e;
        e.when =
            QDateTime::fromString(o.value(QStringLiteral("when")).toString(), Qt::ISODateWithMs);
        e.user = o.value(QStringLiteral("user")).toString();
        e.host = o.value(QStringLiteral("host")).toString();
        e.port = o.value(QStringLiteral("port")).toString();
        e.board = o.value(QStringLiteral("board")).toString();
        e.address = o.value(QStringLiteral("address")).toString();
        e.meaning = o.value(QStringLiteral("meaning")).toString();
        e.newValue = o.value(QStringLiteral("new")).toString();
        if (o.contains(QStringLiteral("old")))
            e.oldValue = o.value(QStringLiteral("old")).toString().toLongLong();
        entries.push_back(std::move(e));
    }
    return entries;
}

// Port and value must match exactly, the address in any case: a write of "5" to "B692" is found
// for "b692", but not for the value "05". Without a match, as with an empty journal, the answer is
// Machine.
ChangeOrigin OriginOf(const std::vector<ChangeEntry>& journal, const QString& port,
                      const QString& address, const QString& newValue, const QDateTime& since,
                      const QDateTime& until) {
    for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
        if (it->when <= since)
            break;
        if (it->when <= until && it->port == port &&
            it->address.compare(address, Qt::CaseInsensitive) == 0 && it->newValue == newValue)
            return ChangeOrigin::Tool;
    }
    return ChangeOrigin::Machine;
}

} // namespace quarvelta
