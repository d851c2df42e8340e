/*
 * Keeps the trace lines in a deque and shows them through a separate list of rows, so that a
 * filter changes the rows and not the lines. Lines are numbered from the first one ever added:
 * mDropped counts those gone from the front, mCommitted those already considered for rows, mTotal
 * those added. They never fall and keep that order, and mTotal - mDropped is the length of the
 * deque. Add only stores; Commit turns waiting lines into rows, while DropOldest, SetFilter and
 * Clear rebuild or empty the rows inside a model reset.
 */
#include "link/LinkMonitorModel.h"

#include <QBrush>
#include <QColor>
#include <QFontDatabase>

namespace quarvelta {
namespace {

const QColor kFailedBackground(255, 226, 226);
const QColor kFailedText(150, 0, 0);

} // namespace

LinkMonitorModel::LinkMonitorModel(MonoTime base, QObject* parent)
    : QAbstractTableModel(parent), mBase(base) {}

void LinkMonitorModel::Add(const LinkTraceLine& line) {
    mLines.push_back(line);
    ++mTotal;
    if (line.Failed())
        ++mFailed;
    // A table held for long on a fast link does not take all memory meanwhile.
    if (qsizetype(mLines.size()) > 2 * kMaxLines)
        DropOldest();
}

bool LinkMonitorModel::Passes(const LinkTraceLine& line) const {
    if (mFailuresOnly && !line.Failed())
        return false;
    // The text searched is the whole trace line with its causes, so a match in one cause shows the
    // line and all its causes. Without a filter text the line is not formatted at all.
    return mFilter.isEmpty() || TraceLineText(line, mBase).contains(mFilter, Qt::CaseInsensitive);
}

void LinkMonitorModel::RowsOf(qsizetype n, std::vector<Row>& rows) const {
    const LinkTraceLine& line = Line(n);
    if (!Passes(line))
        return;
    // The line's own row comes first, then its causes in order; ShownText depends on this to write
    // each cause below its line.
    rows.push_back({n, -1});
    for (int c = 0; c < line.causes.size(); ++c)
        rows.push_back({n, c});
}

// The oldest tenth goes at once, so that a long session drops lines now and then, not one per
// line added.
void LinkMonitorModel::DropOldest() {
    // Leaves nine tenths of kMaxLines: 50,001 lines lose 5,001 and keep 45,000.
    const qsizetype drop = qsizetype(mLines.size()) - kMaxLines * 9 / 10;
    for (qsizetype i = 0; i < drop; ++i) {
        if (mLines.front().Failed())
            --mFailed;
        mLines.pop_front();
    }
    mDropped += drop;
    // Lines can go before they were committed. Without this step Commit would start at numbers
    // below mDropped, and the deque index in Line would wrap.
    mCommitted = std::max(mCommitted, mDropped);
    beginResetModel();
    std::vector<Row> rows;
    for (qsizetype n = mDropped; n < mCommitted; ++n)
        RowsOf(n, rows);
    mRows.swap(rows);
    endResetModel();
}

qsizetype LinkMonitorModel::Commit() {
    // Must come before the loop: it rebuilds the rows up to mCommitted and may move mCommitted on.
    if (qsizetype(mLines.size()) > kMaxLines)
        DropOldest();
    std::vector<Row> rows;
    for (qsizetype n = mCommitted; n < mTotal; ++n)
        RowsOf(n, rows);
    mCommitted = mTotal;
    // The last row given to beginInsertRows is inclusive, so an empty batch has no range to
    // announce. mCommitted has already moved on, so lines that failed the filter are not tested
    // again by the next Commit.
    if (rows.empty())
        return 0;
    const int first = int(mRows.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    mRows.insert(mRows.end(), rows.begin(), rows.end());
    endInsertRows();
    return qsizetype(rows.size());
}

void LinkMonitorModel::SetFilter(const QString& filterText, bool failuresOnly) {
    mFilter = filterText.trimmed();
    mFailuresOnly = failuresOnly;
    beginResetModel();
    mRows.clear();
    // Stops at mCommitted: lines still waiting meet the new filter in Commit.
    for (qsizetype n = mDropped; n < mCommitted; ++n)
        RowsOf(n, mRows);
    endResetModel();
}

void LinkMonitorModel::Clear() {
    beginResetModel();
    // Numbering goes on over a Clear: with 100 lines dropped and 40 kept, all three counters
    // become 140. Lines still waiting are discarded too.
    mDropped += qsizetype(mLines.size());
    mLines.clear();
    mCommitted = mTotal = mDropped;
    mFailed = 0;
    mRows.clear();
    endResetModel();
}

bool LinkMonitorModel::IsCauseRow(int row) const {
    return row >= 0 && size_t(row) < mRows.size() && mRows[size_t(row)].cause >= 0;
}

const LinkTraceLine& LinkMonitorModel::LineAt(int row) const {
    // The row must exist, as nothing checks it here. The reference holds until DropOldest or Clear
    // removes the line.
    return Line(mRows[size_t(row)].line);
}

QString LinkMonitorModel::ShownText() const {
    QString text;
    for (const Row& r : mRows) {
        const LinkTraceLine& line = Line(r.line);
        if (r.cause < 0) {
            LinkTraceLine bare = line;
            bare.causes.clear(); // the cause rows follow as rows of their own
            text += TraceLineText(bare, mBase);
        } else {
            text += CauseText(r.cause + 1, line.causes[r.cause]);
        }
        text += u'\n';
    }
    return text;
}

int LinkMonitorModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(mRows.size());
}

int LinkMonitorModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QString LinkMonitorModel::CellText(const Row& row, int column) const {
    const LinkTraceLine& line = Line(row.line);
    if (row.cause >= 0) {
        if (column == kOperation)
            return QStringLiteral("likely cause %1").arg(row.cause + 1);
        return column == kAddress ? line.causes[row.cause] : QString();
    }
    switch (column) {
    case kTime:
        return TimeText(line, mBase);
    case kOperation:
        return OperationText(line.op);
    case kAddress:
        return line.subject;
    case kValue:
        return line.value;
    case kOut:
        return OutBytesText(line);
    case kIn:
        return InBytesText(line);
    case kResult:
        return ResultText(line);
    default:
        return {};
    }
}

QVariant LinkMonitorModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= mRows.size())
        return {};
    const Row& row = mRows[size_t(index.row())];
    const bool failed = Line(row.line).Failed();
    switch (role) {
    case Qt::DisplayRole:
        return CellText(row, index.column());
    case Qt::BackgroundRole:
        return failed ? QVariant(QBrush(kFailedBackground)) : QVariant();
    case Qt::ForegroundRole:
        // Causes can also stand under a line that succeeded (a slow network port); those keep the
        // plain colours.
        return failed && (index.column() == kResult || row.cause >= 0)
                   ? QVariant(QBrush(kFailedText))
                   : QVariant();
    case Qt::FontRole:
        return index.column() == kOut || index.column() == kIn
                   ? QVariant(QFontDatabase::systemFont(QFontDatabase::FixedFont))
                   : QVariant();
    case Qt::ToolTipRole:
        return CellText(row, index.column());
    default:
        return {};
    }
}

QVariant LinkMonitorModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The order must follow enum Column, whose values index this table.
    static const char* const kHeaders[kColumnCount] = {"Time (ms)", "Operation", "Address", "Value",
                                                       "Bytes out", "Bytes in",  "Result"};
    return section >= 0 && section < kColumnCount ? QString::fromLatin1(kHeaders[section])
                                                  : QVariant();
}

} // namespace quarvelta
