#pragma once
// What the Change Journal window shows: the journal's entries newest first, those of one
// controller and a time span, and the CSV of what is shown.
#include "data/ChangeJournal.h"

#include <QByteArray>
#include <QStringList>

namespace quarvelta {

struct JournalFilter {
    QString controller; // as ControllerOf names it; empty: every controller
    QDateTime from;     // invalid: no lower bound (inclusive)
    QDateTime to;       // invalid: no upper bound (inclusive)
};

// "/dev/ttyUSB0" or "/dev/ttyUSB0 (QVC100 rev 10)": the port and the board known there.
QString ControllerOf(const ChangeEntry& e);
// Every controller of the journal once, sorted.
QStringList JournalControllers(const std::vector<ChangeEntry>& journal);
// The entries that pass the filter, newest first (entries of the same time in reverse order
// of the journal).
std::vector<ChangeEntry> FilteredNewestFirst(const std::vector<ChangeEntry>& journal,
                                             const JournalFilter& filter);

// A header line "Time,User,Host,Port,Board,Address,Meaning,Old value,New value" and one line
// per entry in the given order; the time in UTC as ISO 8601 with milliseconds.
QByteArray ChangeJournalCsv(const std::vector<ChangeEntry>& entries);

} // namespace quarvelta
