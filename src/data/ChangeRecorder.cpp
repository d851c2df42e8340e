/*
 * Turns the values a link reports into journal entries. Install hooks the recorder to the link:
 * reads arrive in ValueRead, which remembers the numbers by address, and writes arrive in Record,
 * which has EntryFor build the entry and then appends it. The remembered numbers supply the old
 * value of a later write, with the working data set as the second source.
 */
#include "data/ChangeRecorder.h"

#include "data/DataSet.h"
#include "data/Passcode.h"
#include "link/RSComm.h"

#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace quarvelta {
namespace {

// Addresses are compared and remembered in this form, so " b692" and "B692" are the same entry in
// the table of last values.
QString Key(const QString& address) {
    return address.trimmed().toUpper();
}

bool IsPasscode(const QString& address) {
    return Key(address) == QLatin1String(kPasscodeAddress);
}

// Built on the first call and kept, so later lookups need not normalise the item map again.
const std::vector<QString>& DefaultAddresses() {
    static const std::vector<QString> addresses = [] {
        std::vector<QString> a;
        for (int i = 0; i < kDataItemCount; ++i)
            a.push_back(Key(DefaultAddress(i)));
        return a;
    }();
    return addresses;
}

// The item index of an address in the working set (or the item map), or -1.
int ItemOf(const QString& key, const DataSet* working) {
    if (working != nullptr) {
        for (size_t i = 0; i < working->Address.size(); ++i)
            if (working->Address[i].compare(key, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    const std::vector<QString>& defaults = DefaultAddresses();
    for (size_t i = 0; i < defaults.size(); ++i)
        if (defaults[i] == key)
            return int(i);
    return -1;
}

// Takes whole numbers only: " 007 " gives 7, while an empty text or "12.5" gives no value.
std::optional<qint64> NumberOf(const QString& text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

} // namespace

// The environment is asked first, then the system's user database for the real user id, which
// still gives a name when a job runs without these variables.
QString JournalUser() {
    for (const char* name : {"USER", "LOGNAME", "USERNAME"}) {
        const QString v = qEnvironmentVariable(name);
        if (!v.isEmpty())
            return v;
    }
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_name != nullptr)
        return QString::fromLocal8Bit(pw->pw_name);
    return QStringLiteral("unknown");
}

QString JournalHost() {
    return QSysInfo::machineHostName();
}

// The special addresses are tested before the items, so an item cannot hide them. Key trims the
// text, so the prefix "PLS " matches only when something follows it.
QString MeaningOfAddress(const QString& address, const DataSet* working) {
    const QString key = Key(address);
    if (key == QLatin1String("PROGRAM"))
        return QStringLiteral("Program download");
    if (key.startsWith(QLatin1String("PLS ")))
        return QStringLiteral("PLS setting");
    if (IsPasscode(key))
        return QStringLiteral("Passcode");
    const int i = ItemOf(key, working);
    return i >= 0 ? DataItem(i).meaning : QString();
}

ChangeRecorder::ChangeRecorder(ChangeJournal journal, Context context)
    : mJournal(std::move(journal)), mContext(std::move(context)) {}

// Both callbacks hold this object's address, so it must not be moved or copied in place of the
// original once installed.
void ChangeRecorder::Install(RSComm& link) {
    mLink = &link;
    link.SetWriteJournal([this](const QString& a, const QString& v) { Record(a, v); });
    link.SetReadNotice([this](const QString& a, const QString& v) { ValueRead(a, v); });
}

// A value that is not a whole number leaves the number remembered earlier in place.
void ChangeRecorder::ValueRead(const QString& address, const QString& value) {
    if (const std::optional<qint64> v = NumberOf(value))
        mLastRead.insert(Key(address), *v);
}

ChangeEntry ChangeRecorder::EntryFor(const QString& address, const QString& value) const {
    ChangeEntry e;
    e.when = QDateTime::currentDateTimeUtc();
    e.user = JournalUser();
    e.host = JournalHost();
    e.port = mContext.port ? mContext.port() : QString();
    e.board = mLink != nullptr ? mLink->KnownBoard() : QString();
    e.address = address.trimmed();
    const DataSet* working = mContext.workingSet ? mContext.workingSet() : nullptr;
    e.meaning = MeaningOfAddress(address, working);
    // The passcode word is a secret: the journal says that it was sent, not what it was.
    e.newValue = IsPasscode(address) ? QStringLiteral("(hidden)") : value.trimmed();
    // Returning here keeps an old passcode out of the entry too, not just the new one.
    if (IsPasscode(address))
        return e;
    const QString key = Key(address);
    // A value seen on the link goes before the working set, which may differ from the board.
    if (const auto read = mLastRead.constFind(key); read != mLastRead.constEnd()) {
        e.oldValue = *read;
    } else if (const int i = working != nullptr ? ItemOf(key, working) : -1;
               i >= 0 && size_t(i) < working->Value.size()) {
        // The working set may hold the very value being written (a download, an entry that
        // stored it first): then it says nothing about the board's old one.
        const qint64 held = working->Value[size_t(i)];
        // With 50 held, writing "60" records 50 as the old value, while writing "50" leaves the
        // old value unknown. A text that is not a number differs from any held one.
        if (NumberOf(value) != held)
            e.oldValue = held;
    }
    return e;
}

void ChangeRecorder::Record(const QString& address, const QString& value) {
    // The entry must be built before the new value is remembered below, or it would show the new
    // value as the old one. After a read of 10, writes of 20 and 30 record the old values 10 and
    // 20.
    const ChangeEntry e = EntryFor(address, value);
    QString error;
    // A failed append does not stop the recorder: the written value is still remembered, so the
    // next entry for that address has the right old value.
    if (!mJournal.Append(e, &error) && !mTold) {
        mTold = true;
        if (mNotice)
            mNotice(mJournal.Path(), error);
    }
    // What was written is what the board holds now.
    if (const std::optional<qint64> v = NumberOf(value); v && !IsPasscode(address))
        mLastRead.insert(Key(address), *v);
}

} // namespace quarvelta
