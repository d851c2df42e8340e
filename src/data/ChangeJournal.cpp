#include "data/ChangeJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace quarvelta {

QString DefaultChangeJournalPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/quarvelta/change-journal.txt");
}

// One JSON object per line.
bool ChangeJournal::Append(const ChangeEntry& e, QString* error) const {
    QDir().mkpath(QFileInfo(mPath).absolutePath());
    QFile f(mPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QJsonObject o{{QStringLiteral("when"), e.when.toUTC().toString(Qt::ISODateWithMs)},
                  {QStringLiteral("user"), e.user},
                  {QStringLiteral("host"), e.host},
                  {QStringLiteral("port"), e.port},
                  {QStringLiteral("board"), e.board},
                  {QStringLiteral("address"), e.address},
                  {QStringLiteral("meaning"), e.meaning},
                  {QStringLiteral("new"), e.newValue}};
    if (e.oldValue)
        o.insert(QStringLiteral("old"), QString::number(*e.oldValue));
    const QByteArray line = QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    if (f.write(line) != line.size()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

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
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The last piece is empty after a complete last line, and torn otherwise.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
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
