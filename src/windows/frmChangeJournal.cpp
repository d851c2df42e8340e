/*
 * Shows the change journal as a table and saves the shown rows as CSV. Reload fills mEntries from
 * the journal, rebuilds the controller list and calls ShowFiltered, which derives mShown from
 * mEntries and the filter controls and fills the table from it. A change of a filter control goes
 * straight to ShowFiltered without reading the journal again. Save writes mShown, so the file
 * follows the filter as last shown.
 */
#include "windows/frmChangeJournal.h"

#include "data/ChangeJournalView.h"
#include "data/FileDialogs.h"
#include "link/AtomicSave.h"
#include "link/ErrorMessage.h"
#include "link/Prompts.h"
#include "ui/ShellContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quarvelta {
namespace {

constexpr int kErrPathAccess = 75;
const QString kTitle = QStringLiteral("Change Journal");
const QString kAllControllers = QStringLiteral("(all controllers)");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Starts disabled to match its unticked check box; the toggled handler in BuildFilterFrame enables
// it.
QDateTimeEdit* TimeEdit(const QString& name, QWidget* parent) {
    auto* edit = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(kTimeFormat);
    edit->setCalendarPopup(true);
    edit->setEnabled(false);
    return edit;
}

// One cell per column, in the order of the header labels in BuildTable; the two lists must change
// together. An entry without an old value gets an empty cell, which sets it apart from an old
// value of 0.
QStringList RowOf(const ChangeEntry& e) {
    return {e.when.toLocalTime().toString(kTimeFormat),
            e.user,
            e.host,
            e.port,
            e.board,
            e.address,
            e.meaning,
            e.oldValue ? QString::number(*e.oldValue) : QString(),
            e.newValue};
}

} // namespace

frmChangeJournal::frmChangeJournal(ShellContext& shell, QString journalPath, QWidget* parent)
    : QWidget(parent, Qt::Window), mShell(shell), mJournal(std::move(journalPath)) {
    setObjectName(QStringLiteral("frmChangeJournal"));
    setWindowTitle(kTitle);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 480);
    auto* layout = new QVBoxLayout(this);
    // The three builders make the widgets that the layouts below refer to, and Reload needs all of
    // them, so it comes last.
    BuildFilterFrame();
    BuildTable();
    BuildButtons();
    auto* filters = new QHBoxLayout;
    auto* lblController = new QLabel(QStringLiteral("&Controller:"), this);
    lblController->setObjectName(QStringLiteral("lblController"));
    lblController->setBuddy(cboController);
    filters->addWidget(lblController);
    filters->addWidget(cboController, 1);
    filters->addWidget(chkFrom);
    filters->addWidget(dtpFrom);
    filters->addWidget(chkTo);
    filters->addWidget(dtpTo);
    layout->addLayout(filters);
    layout->addWidget(grdJournal, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblCount, 1);
    buttons->addWidget(cmdRefresh);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);
    Reload();
    grdJournal->setFocus();
}

void frmChangeJournal::BuildFilterFrame() {
    cboController = new QComboBox(this);
    cboController->setObjectName(QStringLiteral("cboController"));
    chkFrom = new QCheckBox(QStringLiteral("&From:"), this);
    chkFrom->setObjectName(QStringLiteral("chkFrom"));
    dtpFrom = TimeEdit(QStringLiteral("dtpFrom"), this);
    chkTo = new QCheckBox(QStringLiteral("&To:"), this);
    chkTo->setObjectName(QStringLiteral("chkTo"));
    dtpTo = TimeEdit(QStringLiteral("dtpTo"), this);
    // ShowFiltered uses the table and the count label, which do not exist until the other builders
    // have run, so nothing in this method may change a control after its handler is connected.
    connect(cboController, &QComboBox::currentIndexChanged, this, [this] { ShowFiltered(); });
    for (auto [check, edit] : {std::pair{chkFrom, dtpFrom}, std::pair{chkTo, dtpTo}}) {
        // The init-capture copies the pointer, because a structured binding cannot be captured by
        // name before C++20.
        connect(check, &QCheckBox::toggled, this, [this, edit = edit](bool on) {
            edit->setEnabled(on);
            ShowFiltered();
        });
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this] { ShowFiltered(); });
    }
}

void frmChangeJournal::BuildTable() {
    grdJournal = new QTableWidget(0, 9, this);
    grdJournal->setObjectName(QStringLiteral("grdJournal"));
    grdJournal->setHorizontalHeaderLabels(
        {QStringLiteral("Time"), QStringLiteral("User"), QStringLiteral("Host"),
         QStringLiteral("Port"), QStringLiteral("Board"), QStringLiteral("Address"),
         QStringLiteral("Meaning"), QStringLiteral("Old"), QStringLiteral("New")});
    grdJournal->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdJournal->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdJournal->setTabKeyNavigation(false); // Tab leaves the table for the next control
    grdJournal->verticalHeader()->setVisible(false);
    grdJournal->horizontalHeader()->setStretchLastSection(true);
}

void frmChangeJournal::BuildButtons() {
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    cmdRefresh = new QPushButton(QStringLiteral("&Refresh"), this);
    cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));
    cmdSave = new QPushButton(QStringLiteral("&Save..."), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    // The access key is L, as Alt+C goes to the controller box.
    cmdClose = new QPushButton(QStringLiteral("C&lose"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    connect(cmdRefresh, &QPushButton::clicked, this, [this] { Reload(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { close(); });
    // Esc closes it, as it closes the link monitor and the trend.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void frmChangeJournal::Reload() {
    QString error;
    // On an error the message comes first, then whatever Read returned is still shown. The
    // controllers are filled before ShowFiltered, because the filter reads the chosen one from the
    // box.
    mEntries = mJournal.Read(&error);
    if (!error.isEmpty())
        mShell.UserPrompts().Tell(ErrorMessageText(kErrPathAccess, error), kTitle,
                                  PromptIcon::Information);
    FillControllers();
    ShowFiltered();
}

// The controllers of the journal, keeping the one chosen while it is still there.
void frmChangeJournal::FillControllers() {
    // Entry 0 is the caption for all controllers, so only an index above 0 counts as a choice.
    const QString chosen =
        cboController->currentIndex() > 0 ? cboController->currentText() : QString();
    // clear, addItem and setCurrentIndex would otherwise run ShowFiltered on a half-filled list;
    // Reload runs it once afterwards.
    QSignalBlocker block(cboController);
    cboController->clear();
    cboController->addItem(kAllControllers);
    cboController->addItems(JournalControllers(mEntries));
    const int at = chosen.isEmpty() ? 0 : cboController->findText(chosen);
    // findText gives -1 for a controller that has left the journal, and the box falls back to
    // entry 0.
    cboController->setCurrentIndex(std::max(at, 0));
}

void frmChangeJournal::ShowFiltered() {
    JournalFilter filter;
    if (cboController->currentIndex() > 0)
        filter.controller = cboController->currentText();
    // The time limits count only while their box is ticked; otherwise the filter's field stays as
    // constructed.
    if (chkFrom->isChecked())
        filter.from = dtpFrom->dateTime();
    if (chkTo->isChecked())
        filter.to = dtpTo->dateTime();
    mShown = FilteredNewestFirst(mEntries, filter);
    grdJournal->setRowCount(int(mShown.size()));
    for (int r = 0; r < int(mShown.size()); ++r) {
        const QStringList cells = RowOf(mShown[size_t(r)]);
        // setItem hands the new item to the table, which deletes the one it replaces, so the old
        // cells need no clearing first.
        for (int c = 0; c < cells.size(); ++c)
            grdJournal->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    grdJournal->resizeColumnsToContents();
    if (!mShown.empty())
        grdJournal->setCurrentCell(0, 0);
    lblCount->setText(
        QStringLiteral("%1 of %2 changes shown").arg(mShown.size()).arg(mEntries.size()));
}

void frmChangeJournal::Save() {
    const std::optional<QString> path =
        mShell.Dialogs().SaveFile(QStringLiteral("Save Change Journal"),
                                  QStringLiteral("CSV Files(*.csv)|*.csv|All Files(*.*)|*.*|"),
                                  QDir::homePath() + QStringLiteral("/change-journal.csv"));
    // No path means that the dialog gave none: nothing is written and nothing is said.
    if (!path)
        return;
    // SaveAtomically returns a text only when the save fails; that text goes into the message.
    if (const std::optional<QString> problem = SaveAtomically(*path, ChangeJournalCsv(mShown)))
        mShell.UserPrompts().Tell(ErrorMessageText(kErrPathAccess, *problem),
                                  QStringLiteral("Change Journal Save"), PromptIcon::Information);
}

} // namespace quarvelta
