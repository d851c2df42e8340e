#pragma once
// What turns the link's writes into change journal entries: the link says address and value;
// the recorder adds the time, user, host, port, board, the item's meaning and the old value.
// The main window and the command-line session each install one on their link.
#include "data/ChangeJournal.h"

#include <QHash>
#include <functional>

namespace quarvelta {

class RSComm;
struct DataSet;

class ChangeRecorder {
public:
    struct Context {
        // The port the values go through as the user knows it ("/dev/ttyUSB0", "3").
        std::function<QString()> port;
        // The working data set (meaning of its items; old value where the board's is not
        // known), or nullptr.
        std::function<const DataSet*()> workingSet = [] { return nullptr; };
    };

    ChangeRecorder(ChangeJournal journal, Context context);

    // Becomes the link's write journal and the listener of its reads; the recorder must
    // outlive the link's use of it.
    void Install(RSComm& link);
    // Told once, the first time an entry cannot be appended (the write itself has happened):
    // the journal's path and why.
    void SetFailureNotice(std::function<void(const QString& path, const QString& why)> notice) {
        mNotice = std::move(notice);
    }

    // The entry for one written value, as Record appends it.
    ChangeEntry EntryFor(const QString& address, const QString& value) const;
    void Record(const QString& address, const QString& value);
    void ValueRead(const QString& address, const QString& value);

    const ChangeJournal& Journal() const { return mJournal; }

private:
    ChangeJournal mJournal;
    Context mContext;
    RSComm* mLink = nullptr;
    QHash<QString, qint64> mLastRead; // by upper-case address
    std::function<void(const QString&, const QString&)> mNotice;
    bool mTold = false;
};

// The meaning of an address: the data-set item it is (in `working` when given, else the item
// map's default addresses), or of a program download or PLS setting; empty when none.
QString MeaningOfAddress(const QString& address, const DataSet* working);

// The login name and the computer's name, as the journal records them.
QString JournalUser();
QString JournalHost();

} // namespace quarvelta
