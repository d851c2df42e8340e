#pragma once
// The link monitor's table: one row per operation and one per likely cause under a failed
// greeting or mode switch, the failures marked, a filter, and the most recent lines only (the
// oldest go when there are more than kMaxLines). Lines arrive at the link's pace and are shown
// in batches (Commit), so that a fast link does not redraw the table for every byte.
#include "link/LinkTrace.h"

#include <QAbstractTableModel>

#include <deque>
#include <vector>

namespace quarvelta {

class LinkMonitorModel final : public QAbstractTableModel {
public:
    enum Column { kTime, kOperation, kAddress, kValue, kOut, kIn, kResult, kColumnCount };
    static constexpr qsizetype kMaxLines = 50000; // minutes of a real line

    // Times are shown in ms from base.
    explicit LinkMonitorModel(MonoTime base, QObject* parent = nullptr);

    // A line from the link, shown by the next Commit.
    void Add(const LinkTraceLine& line);
    // Shows the lines added since the last Commit that pass the filter; how many were added.
    qsizetype Commit();
    qsizetype Pending() const { return mTotal - mCommitted; }
    // Rows whose text contains filterText (ignoring case), and only failures if asked.
    void SetFilter(const QString& filterText, bool failuresOnly);
    void Clear();

    qsizetype LineCount() const { return qsizetype(mLines.size()); }
    qsizetype FailedCount() const { return mFailed; }
    bool IsCauseRow(int row) const;
    const LinkTraceLine& LineAt(int row) const;
    // The rows shown, as a trace file has them (one line per row, causes indented).
    QString ShownText() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        qsizetype line; // counted from the first line ever added
        int cause;      // -1: the line itself; else its cause of that index
    };
    const LinkTraceLine& Line(qsizetype n) const { return mLines[size_t(n - mDropped)]; }
    bool Passes(const LinkTraceLine& line) const;
    void RowsOf(qsizetype n, std::vector<Row>& rows) const;
    QString CellText(const Row& row, int column) const;
    void DropOldest();

    MonoTime mBase;
    std::deque<LinkTraceLine> mLines;
    qsizetype mDropped = 0;   // lines dropped from the front so far
    qsizetype mTotal = 0;     // lines added so far
    qsizetype mCommitted = 0; // lines up to here are in the rows (when they pass)
    qsizetype mFailed = 0;    // failed lines among those kept
    std::vector<Row> mRows;
    QString mFilter;
    bool mFailuresOnly = false;
};

} // namespace quarvelta
