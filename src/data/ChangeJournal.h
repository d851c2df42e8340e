#pragma once
// The change journal: every value this tool writes to a controller, from any window or command,
// appended to one file in the user's data folder. A backup reads it to tell a value written by
// the tool from one changed at the machine.
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace quarvelta {

struct ChangeEntry {
    QDateTime when; // UTC
    QString user;
    QString host;
    QString port;    // the device or port the value went through ("/dev/ttyUSB0", "3")
    QString board;   // the controller's identity as the link read it ("ABC rev 10"), or empty
    QString address; // "B692"
    QString meaning; // "Maximum ON duration", or empty when the address is not a data-set item
    std::optional<qint64> oldValue; // when the tool knew it
    QString newValue;               // as written
    friend bool operator==(const ChangeEntry&, const ChangeEntry&) = default;
};

// <user's data folder>/change-journal.txt
QString DefaultChangeJournalPath();

class ChangeJournal {
public:
    explicit ChangeJournal(QString path) : mPath(std::move(path)) {}
    const QString& Path() const { return mPath; }
    // Appends one entry (one line, flushed); false with the reason when it could not.
    bool Append(const ChangeEntry& entry, QString* error = nullptr) const;
    // Every entry in order; a torn last line (a crash while appending) is left out, never the
    // lines before it. A missing file is an empty journal.
    std::vector<ChangeEntry> Read(QString* error = nullptr) const;

private:
    QString mPath;
};

// Where a value that differs between two backups of the controller on `port` came from: the
// tool, when the journal has a write of `newValue` to `address` through that port in
// (since, until]; else the machine.
enum class ChangeOrigin { Tool, Machine };
ChangeOrigin OriginOf(const std::vector<ChangeEntry>& journal, const QString& port,
                      const QString& address, const QString& newValue, const QDateTime& since,
                      const QDateTime& until);

} // namespace quarvelta
