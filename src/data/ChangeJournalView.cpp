/*
 * Prepares journal entries for display: names their controllers, filters and orders them, and
 * turns a list into CSV. ControllerOf supplies both the names offered and the names the filter
 * compares, so a chosen name finds its entries again.
 */
#include "data/ChangeJournalView.h"

#include "data/DataSetExport.h"

#include <algorithm>

namespace quarvelta {

// Entries of one port with and without a known board get different names, and so count as separate
// controllers.
QString ControllerOf(const ChangeEntry& e) {
    return e.board.isEmpty() ? e.port : QStringLiteral("%1 (%2)").arg(e.port, e.board);
}

QStringList JournalControllers(const std::vector<ChangeEntry>& journal) {
    QStringList names;
    for (const ChangeEntry& e : journal)
        names << ControllerOf(e);
    names.removeDuplicates();
    names.sort();
    return names;
}

std::vector<ChangeEntry> FilteredNewestFirst(const std::vector<ChangeEntry>& journal,
                                             const JournalFilter& filter) {
    std::vector<ChangeEntry> shown;
    // Walking backwards matters for equal times, which the stable sort leaves in this order: A at
    // 10:00, B at 10:00 and C at 09:59 are collected as C, B, A and end as B, A, C.
    for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
        if (!filter.controller.isEmpty() && ControllerOf(*it) != filter.controller)
            continue;
        if (filter.from.isValid() && it->when < filter.from)
            continue;
        if (filter.to.isValid() && it->when > filter.to)
            continue;
        shown.push_back(*it);
    }
    // Two programs append to one journal, so its order is nearly but not always by time.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const ChangeEntry& a, const ChangeEntry& b) { return a.when > b.when; });
    return shown;
}

// The fields must stay in the order of the header. An unknown old value gives an empty field, not
// 0, and an empty list gives the header alone.
QByteArray ChangeJournalCsv(const std::vector<ChangeEntry>& entries) {
    QString csv =
        QStringLiteral("Time,User,Host,Port,Board,Address,Meaning,Old value,New value\r\n");
    for (const ChangeEntry& e : entries) {
        const QStringList fields = {
            CsvField(e.when.toUTC().toString(Qt::ISODateWithMs), false),
            CsvField(e.user),
            CsvField(e.host),
            CsvField(e.port),
            CsvField(e.board),
            CsvField(e.address),
            CsvField(e.meaning),
            e.oldValue ? QString::number(*e.oldValue) : QString(),
            CsvField(e.newValue, false),
        };
        csv += fields.join(u',') + QStringLiteral("\r\n");
    }
    return csv.toUtf8();
}

} // namespace quarvelta
