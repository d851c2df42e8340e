/*
 * Lines arriving from the link trace go straight into the model, where they wait as pending until
 * Refresh commits them on a timer tick. The model's insert and reset signals then lead to
 * SpanCauses, which widens the cause rows in the table. Pausing stops only the commit, so the
 * counts under the table go on rising while the rows stand still. The sink is registered once the
 * controls exist and removed first in the destructor, because its callback uses the model.
 */
#include "windows/frmLinkMonitor.h"

#include "data/FileDialogs.h"
#include "link/ErrorMessage.h"
#include "link/LinkMonitorModel.h"
#include "link/LinkTraceFile.h"
#include "link/Prompts.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

namespace quarvelta {
namespace {

constexpr int kErrPathAccess = 75;
const QString kTitle = QStringLiteral("Link Monitor");

// The clock is read on each call, so the heading carries the time of saving, not of opening. It
// ends in a line break so that the first row starts on a line of its own.
QString SavedHeader() {
    return QStringLiteral("# QUARVELTA link monitor, saved %1; times in ms from when the monitor "
                          "was opened\n")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

} // namespace

frmLinkMonitor::frmLinkMonitor(LinkTrace& trace, FileDialogs& dialogs, Prompts& prompts,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), mTrace(trace), mDialogs(dialogs), mPrompts(prompts),
      mModel(new LinkMonitorModel(trace.Now(), this)) {
    setObjectName(QStringLiteral("frmLinkMonitor"));
    setWindowTitle(kTitle);
    // Closing deletes the window, and with that the destructor gives up the sink. The window must
    // therefore be created with new, and a pointer kept to it is no longer valid after closing.
    setAttribute(Qt::WA_DeleteOnClose);

    cmdPause = new QPushButton(QStringLiteral("&Pause"), this);
    cmdPause->setObjectName(QStringLiteral("cmdPause"));
    cmdPause->setCheckable(true);
    auto* lblFilter = new QLabel(QStringLiteral("F&ilter:"), this);
    lblFilter->setObjectName(QStringLiteral("lblFilter"));
    txtFilter = new QLineEdit(this);
    txtFilter->setObjectName(QStringLiteral("txtFilter"));
    txtFilter->setClearButtonEnabled(true);
    // The access key in the label (Alt+I) works only through a buddy: it puts the cursor in the
    // filter box.
    lblFilter->setBuddy(txtFilter);
    chkFailures = new QCheckBox(QStringLiteral("&Failures only"), this);
    chkFailures->setObjectName(QStringLiteral("chkFailures"));
    cmdSave = new QPushButton(QStringLiteral("&Save..."), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdClear = new QPushButton(QStringLiteral("C&lear"), this);
    cmdClear->setObjectName(QStringLiteral("cmdClear"));

    grdTraffic = new QTableView(this);
    grdTraffic->setObjectName(QStringLiteral("grdTraffic"));
    grdTraffic->setModel(mModel);
    grdTraffic->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdTraffic->setWordWrap(false);
    grdTraffic->verticalHeader()->hide();
    grdTraffic->verticalHeader()->setDefaultSectionSize(grdTraffic->fontMetrics().height() + 4);
    grdTraffic->horizontalHeader()->setStretchLastSection(true);
    const int digit = grdTraffic->fontMetrics().horizontalAdvance(u'0');
    // Widths in digits for the columns before kResult; that one is left out because the last
    // section stretches. With a digit 8 pixels wide the first column gets 8 * 8 + 12 = 76 pixels.
    // The loop reads one entry for each column before kResult, so a column added there needs a
    // width here too.
    const int widths[] = {8, 14, 20, 8, 22, 22};
    for (int c = 0; c < LinkMonitorModel::kResult; ++c)
        grdTraffic->setColumnWidth(c, widths[c] * digit + 12);
    lblCounts = new QLabel(this);
    lblCounts->setObjectName(QStringLiteral("lblCounts"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(cmdPause);
    bar->addSpacing(12);
    bar->addWidget(lblFilter);
    bar->addWidget(txtFilter, 1);
    bar->addWidget(chkFailures);
    bar->addSpacing(12);
    bar->addWidget(cmdSave);
    bar->addWidget(cmdClear);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(grdTraffic, 1);
    layout->addWidget(lblCounts);
    resize(1000, 420);

    // Refreshing on the toggle itself shows the held lines at once on resuming, and the pause text
    // at once on pausing, without waiting for the next tick.
    connect(cmdPause, &QPushButton::toggled, this, [this] { Refresh(); });
    connect(txtFilter, &QLineEdit::textChanged, this, &frmLinkMonitor::FilterChanged);
    connect(chkFailures, &QCheckBox::toggled, this, &frmLinkMonitor::FilterChanged);
    connect(cmdSave, &QPushButton::clicked, this, &frmLinkMonitor::Save);
    connect(cmdClear, &QPushButton::clicked, this, &frmLinkMonitor::Cleared);
    connect(mModel, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { SpanCauses(first, last); });
    // After a reset the row numbers stand for other lines, so the old spans go and every row is
    // looked at again. An empty model gives the range 0 to -1, for which SpanCauses does nothing.
    connect(mModel, &QAbstractItemModel::modelReset, this, [this] {
        grdTraffic->clearSpans();
        SpanCauses(0, mModel->rowCount() - 1);
    });
    // A plain QWidget, unlike a QDialog, does not close on Esc by itself.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    // The callback captures this window, so the number returned here must be kept to remove the
    // sink before the window goes.
    mSink = mTrace.AddSink([this](const LinkTraceLine& line) { mModel->Add(line); });
    // The timer is both a member and a child. Members are destroyed before the base class deletes
    // its children, and a destroyed QObject leaves its parent, so it is not deleted twice.
    mTimer.setParent(this);
    connect(&mTimer, &QTimer::timeout, this, &frmLinkMonitor::Refresh);
    mTimer.start(kRefreshMs);
    ShowCounts();
}

frmLinkMonitor::~frmLinkMonitor() {
    // This runs while the model still exists; it is a child and is deleted only later, by the base
    // class destructor.
    mTrace.RemoveSink(mSink);
}

bool frmLinkMonitor::Paused() const {
    return cmdPause->isChecked();
}

void frmLinkMonitor::Refresh() {
    if (!Paused()) {
        QScrollBar* bar = grdTraffic->verticalScrollBar();
        // Read before Commit, since new rows can raise the maximum: a bar at 40 of 40 may stand at
        // 40 of 43 afterwards and no longer look like the end. A user who has scrolled up to read
        // is left where they are.
        const bool atEnd = bar->value() == bar->maximum();
        if (mModel->Commit() > 0 && atEnd)
            grdTraffic->scrollToBottom();
    }
    ShowCounts();
}

// A cause's text runs from the address column to the end of the row.
void frmLinkMonitor::SpanCauses(int first, int last) {
    // Both ends are included, and a last row below the first means no rows.
    for (int row = first; row <= last; ++row)
        if (mModel->IsCauseRow(row))
            grdTraffic->setSpan(row, LinkMonitorModel::kAddress, 1,
                                LinkMonitorModel::kColumnCount - LinkMonitorModel::kAddress);
}

void frmLinkMonitor::ShowCounts() {
    // LineCount includes the lines still pending, so they are taken off: 120 lines with 5 pending
    // read as 115 operations.
    QString t = QStringLiteral("%1 operations, %2 failed")
                    .arg(mModel->LineCount() - mModel->Pending())
                    .arg(mModel->FailedCount());
    if (Paused())
        t += QStringLiteral("; paused: %1 more not shown yet").arg(mModel->Pending());
    if (lblCounts->text() != t)
        lblCounts->setText(t);
}

void frmLinkMonitor::FilterChanged() {
    // Text and box are both read whichever of them changed, so the two conditions stay in force
    // together. This also runs while the table is paused.
    mModel->SetFilter(txtFilter->text(), chkFailures->isChecked());
    ShowCounts();
}

void frmLinkMonitor::Cleared() {
    mModel->Clear();
    ShowCounts();
}

void frmLinkMonitor::Save() {
    const std::optional<QString> path =
        mDialogs.SaveFile(QStringLiteral("Save Link Monitor"),
                          QStringLiteral("Text Files(*.txt)|*.txt|All Files(*.*)|*.*|"),
                          QDir::homePath() + QStringLiteral("/link-monitor.txt"));
    if (!path)
        return;
    // The text is put together after the path has been chosen, so it holds the rows shown at that
    // moment. SaveTraceText returns a text only when the save failed; success is not announced.
    if (const std::optional<QString> problem =
            SaveTraceText(*path, SavedHeader() + mModel->ShownText()))
        mPrompts.Tell(ErrorMessageText(kErrPathAccess, *problem),
                      QStringLiteral("LinkMonitor Save"), PromptIcon::Information);
}

} // namespace quarvelta
