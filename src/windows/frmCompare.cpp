/*
 * Builds a modal dialog that lists the differences of a finished comparison, one table row each,
 * and records whether the user asked for a download. The constructor creates the widgets, has Fill
 * load and sort the rows once, then runs Filter, which runs again whenever the section box
 * changes. Cells carry hidden keys beside their text: one decides the sort order, the other, on
 * the item cell, tells Filter the row's section. Filtering only hides rows, so the table keeps the
 * whole result and both row counts are taken from it.
 */
#include "windows/frmCompare.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include <limits>

namespace quarvelta {
namespace {

constexpr int kKeyRole = Qt::UserRole;
constexpr int kSectionRole = Qt::UserRole + 1;

// Numbers inside a text compare by value: "label 9" before "label 10".
QString NaturalKey(const QString& text) {
    // Static, so the pattern is compiled once and not for each cell.
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    QString key;
    qsizetype at = 0;
    for (auto it = digits.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Each run of digits is padded with zeros to ten places, so "Label 9" becomes "label
        // 0000000009" and "label 10" becomes "label 0000000010"; plain text comparison then orders
        // them by value. A run longer than ten digits stays as it is.
        key += text.mid(at, m.capturedStart() - at).toCaseFolded() +
               m.captured().rightJustified(10, u'0');
        at = m.capturedEnd();
    }
    return key + text.mid(at).toCaseFolded();
}

// A cell that sorts by its key: a number, or a text compared as NaturalKey makes it.
class SortItem final : public QTableWidgetItem {
public:
    SortItem(const QString& text, const QVariant& key) : QTableWidgetItem(text) {
        setData(kKeyRole, key.typeId() == QMetaType::QString ? NaturalKey(key.toString()) : key);
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    bool operator<(const QTableWidgetItem& other) const override {
        const QVariant a = data(kKeyRole), b = other.data(kKeyRole);
        // Both keys must be qlonglong to compare as numbers. A key stored as a plain int would
        // fall through to the text comparison, where "10" sorts before "9".
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong)
            return a.toLongLong() < b.toLongLong();
        return a.toString() < b.toString();
    }
};

// A missing value gets the lowest 64-bit number, which no int32_t can reach, so in ascending order
// it stands before every real value, negative ones included.
QVariant NumberKey(const std::optional<int32_t>& v) {
    return QVariant::fromValue<qlonglong>(v ? *v : std::numeric_limits<qlonglong>::min());
}

// Gives one address when the sides agree or only one has any, otherwise both: "W10" and "W12" show
// as "W10 / W12".
QString Address(const ItemDifference& d) {
    if (d.addressA.isEmpty() || d.addressB.isEmpty() || d.addressA == d.addressB)
        return d.addressA.isEmpty() ? d.addressB : d.addressA;
    return d.addressA + QStringLiteral(" / ") + d.addressB;
}

} // namespace

frmCompare::frmCompare(const CompareResult& result, const QString& fileCaption, QWidget* parent)
    : QDialog(parent), mDifferences(int(result.differences.size())) {
    setObjectName(QStringLiteral("frmCompare"));
    setWindowTitle(QString::fromLatin1(kTitle));
    setModal(true);

    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);
    const QString summary = CompareSummary(result);
    lblSummary->setText(
        result.Equal()
            ? QStringLiteral("The controller holds the values of %1: %2.").arg(fileCaption, summary)
            : QStringLiteral("Controller against %1: %2.").arg(fileCaption, summary));

    auto* sectionLabel = new QLabel(QStringLiteral("&Section:"), this);
    cboSection = new QComboBox(this);
    cboSection->setObjectName(QStringLiteral("cboSection"));
    // -1 stands for no filter, so the section values stored below must not be negative.
    cboSection->addItem(QStringLiteral("All sections"), -1);
    for (DataSection s : {DataSection::Setup, DataSection::Shift, DataSection::Labels})
        cboSection->addItem(SectionName(s), int(s));
    sectionLabel->setBuddy(cboSection);
    lblShown = new QLabel(this);
    lblShown->setObjectName(QStringLiteral("lblShown"));
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(sectionLabel);
    filterRow->addWidget(cboSection);
    filterRow->addStretch(1);
    filterRow->addWidget(lblShown);

    grdDifferences = new QTableWidget(0, kColumns, this);
    grdDifferences->setObjectName(QStringLiteral("grdDifferences"));
    grdDifferences->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Section"),
                                               QStringLiteral("Address"), QStringLiteral("Meaning"),
                                               QStringLiteral("Unit"), QStringLiteral("Controller"),
                                               QStringLiteral("File %1").arg(fileCaption)});
    grdDifferences->verticalHeader()->hide();
    // One line of text a row, so that a long list shows many rows at once.
    grdDifferences->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    grdDifferences->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDifferences->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdDifferences->setAlternatingRowColors(true);
    Fill(result);

    cmdDownload = new QPushButton(QStringLiteral("&Download File to Controller"), this);
    cmdDownload->setObjectName(QStringLiteral("cmdDownload"));
    // Buttons in a dialog are auto-default unless told otherwise; switched off here, so that Enter
    // in the table cannot start a download.
    cmdDownload->setAutoDefault(false);
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);
    connect(cmdDownload, &QPushButton::clicked, this, [this] {
        // Set before accept() ends the dialog, so the flag is ready when the caller looks at it.
        // Closing by reject() leaves it false.
        mDownload = true;
        accept();
    });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdDownload);
    buttons->addWidget(cmdClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSummary);
    layout->addLayout(filterRow);
    layout->addWidget(grdDifferences, 1);
    layout->addLayout(buttons);
    // Connected only now, because adding the first entry to the box already changes its index and
    // would have run Filter before the table existed.
    connect(cboSection, &QComboBox::currentIndexChanged, this, [this] { Filter(); });
    Filter();
    resize(900, 520);
    grdDifferences->setFocus();
}

void frmCompare::Fill(const CompareResult& result) {
    // The rows must exist first, as setItem does not insert a cell outside the table.
    grdDifferences->setRowCount(int(result.differences.size()));
    int row = 0;
    for (const ItemDifference& d : result.differences) {
        // Sections in their order, labels by number, items by index within them.
        const qlonglong sectionKey = qlonglong(d.section) * 100000 + d.item;
        const auto put = [this, row](int column, const QString& text, const QVariant& key) {
            auto* cell = new SortItem(text, key);
            if (column == kItem || column == kController || column == kFile)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdDifferences->setItem(row, column, cell);
        };
        put(kItem, QString::number(d.item), QVariant::fromValue<qlonglong>(d.item));
        put(kSection, GroupHeading(d), QVariant::fromValue(sectionKey));
        put(kAddress, Address(d), Address(d));
        put(kMeaning, d.info.meaning, d.info.meaning);
        put(kUnit, d.info.unit, d.info.unit);
        put(kController, ValueText(d.valueA), NumberKey(d.valueA));
        put(kFile, ValueText(d.valueB), NumberKey(d.valueB));
        // The section travels with the item cell when the rows are sorted, so Filter can read it
        // at whatever row the cell has reached.
        grdDifferences->item(row, kItem)->setData(kSectionRole, int(d.section));
        ++row;
    }
    // Sorting stays off until all cells are in; otherwise setting a cell in the sorted column
    // could move its row, and the remaining cells would land in another one.
    grdDifferences->setSortingEnabled(true);
    grdDifferences->sortByColumn(kSection, Qt::AscendingOrder);
    // Fill runs before the first Filter, so the widths are measured with no row hidden.
    grdDifferences->resizeColumnsToContents();
    grdDifferences->horizontalHeader()->setStretchLastSection(true);
}

void frmCompare::Filter() {
    const int wanted = cboSection->currentData().toInt();
    int shown = 0;
    for (int row = 0; row < grdDifferences->rowCount(); ++row) {
        const bool show =
            wanted < 0 || grdDifferences->item(row, kItem)->data(kSectionRole).toInt() == wanted;
        grdDifferences->setRowHidden(row, !show);
        shown += show ? 1 : 0;
    }
    lblShown->setText(QStringLiteral("%1 of %2 shown").arg(shown).arg(mDifferences));
}

// Counts from the hidden flags of the table itself, so it needs no counter kept in step with
// Filter: 12 rows with 5 hidden give 7.
int frmCompare::ShownRows() const {
    int shown = 0;
    for (int row = 0; row < grdDifferences->rowCount(); ++row)
        shown += grdDifferences->isRowHidden(row) ? 0 : 1;
    return shown;
}

} // namespace quarvelta
