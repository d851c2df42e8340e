/*
 * Lets the user pick a backup repository folder, then a controller, then one of its versions, and
 * loads that version's set-up file into memory. Each choice fills the next list: ShowRepository
 * opens the folder and selects the first controller, which triggers ShowVersions, which selects
 * the first version and so enables Open. The open repository in mRepo and the folder in mShownDir
 * are shared by these steps. Problems appear in the status label and leave the dialog open. Only a
 * successful read stores the bytes and title and accepts the dialog.
 */
#include "windows/frmOpenBackup.h"

#include "data/FileDialogs.h"
#include "fleet/BackupRepository.h"
#include "fleet/FleetBackup.h"
#include "ui/ShellContext.h"
#include "ui/uiUtility.h"

#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quarvelta {
namespace {

// Item data role for the full commit id. The visible column holds just its first seven characters,
// which are not enough to fetch the file by.
constexpr int kCommitRole = Qt::UserRole;

// Converted to UTC to match the column heading: 14:30 in a zone two hours ahead is shown as
// 12:30:00.
QString DateText(const QDateTime& when) {
    return when.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

frmOpenBackup::frmOpenBackup(ShellContext& shell, QWidget* parent)
    : QDialog(parent), mShell(shell) {
    setObjectName(QStringLiteral("frmOpenBackup"));
    setWindowTitle(QString::fromLatin1(kTitle));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(BuildRepositoryRow());
    // BuildLists connects a handler that uses cmdOpen, which BuildButtons creates later. This
    // works because the lists are still empty, so no current item can change in between.
    layout->addLayout(BuildLists(), 1);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    layout->addWidget(lblStatus);
    layout->addLayout(BuildButtons());

    Say(QStringLiteral("Type the backup repository's folder and press Enter, or choose it with "
                       "Browse..."));
    resize(820, 460);
    CenterForm(*this);
    txtRepository->setFocus();
}

frmOpenBackup::~frmOpenBackup() = default;

QLayout* frmOpenBackup::BuildRepositoryRow() {
    auto* label = new QLabel(QStringLiteral("&Repository:"), this);
    label->setObjectName(QStringLiteral("lblRepository"));
    txtRepository = new QLineEdit(this);
    txtRepository->setObjectName(QStringLiteral("txtRepository"));
    // The filter sees Enter before the line edit does; otherwise the dialog would pass the key on
    // to its default button.
    txtRepository->installEventFilter(this);
    label->setBuddy(txtRepository);
    cmdBrowse = new QPushButton(QStringLiteral("&Browse..."), this);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    // In a dialog, push buttons are auto-default unless told otherwise, and Browse would take over
    // Enter whenever it had the focus.
    cmdBrowse->setAutoDefault(false);
    connect(cmdBrowse, &QPushButton::clicked, this, &frmOpenBackup::Browse);
    // Leaving the field shows the folder typed, as Enter does.
    connect(txtRepository, &QLineEdit::editingFinished, this, [this] {
        // Loads only when the text differs from the folder already shown. Merely leaving the field
        // then does not reload the lists and lose the selection, nor does the focus change that
        // follows Enter.
        if (txtRepository->text().trimmed() != mShownDir)
            ShowRepository(txtRepository->text().trimmed());
    });
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(txtRepository, 1);
    row->addWidget(cmdBrowse);
    return row;
}

QLayout* frmOpenBackup::BuildLists() {
    auto* controllerLabel = new QLabel(QStringLiteral("&Controller:"), this);
    controllerLabel->setObjectName(QStringLiteral("lblController"));
    lstControllers = new QListWidget(this);
    lstControllers->setObjectName(QStringLiteral("lstControllers"));
    controllerLabel->setBuddy(lstControllers);
    // Fires for clicks, arrow keys and setCurrentRow alike, so ShowRepository need not call
    // ShowVersions itself.
    connect(lstControllers, &QListWidget::currentRowChanged, this, [this] { ShowVersions(); });

    auto* versionLabel = new QLabel(QStringLiteral("&Version:"), this);
    versionLabel->setObjectName(QStringLiteral("lblVersion"));
    grdVersions = new QTreeWidget(this);
    grdVersions->setObjectName(QStringLiteral("grdVersions"));
    grdVersions->setColumnCount(kColumns);
    grdVersions->setHeaderLabels(
        {QStringLiteral("Date (UTC)"), QStringLiteral("Commit"), QStringLiteral("Summary")});
    grdVersions->setRootIsDecorated(false);
    grdVersions->setAllColumnsShowFocus(true);
    grdVersions->setUniformRowHeights(true);
    versionLabel->setBuddy(grdVersions);
    // Open is enabled exactly while a version is current; clearing the grid removes the current
    // item and disables it again.
    connect(grdVersions, &QTreeWidget::currentItemChanged, this,
            [this] { cmdOpen->setEnabled(grdVersions->currentItem() != nullptr); });
    connect(grdVersions, &QTreeWidget::itemDoubleClicked, this, &frmOpenBackup::Open);

    auto* grid = new QGridLayout;
    grid->addWidget(controllerLabel, 0, 0);
    grid->addWidget(versionLabel, 0, 1);
    grid->addWidget(lstControllers, 1, 0);
    grid->addWidget(grdVersions, 1, 1);
    // Spare width is shared 1 to 4, leaving most of it for the version summaries.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 4);
    grid->setRowStretch(1, 1);
    return grid;
}

QLayout* frmOpenBackup::BuildButtons() {
    cmdOpen = new QPushButton(QStringLiteral("&Open"), this);
    cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
    cmdOpen->setDefault(true);
    cmdOpen->setEnabled(false);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    connect(cmdOpen, &QPushButton::clicked, this, &frmOpenBackup::Open);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cmdOpen);
    row->addWidget(cmdCancel);
    return row;
}

// Enter in the folder field shows that folder's controllers (and does not press Open).
bool frmOpenBackup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtRepository && event->type() == QEvent::KeyPress) {
        // The cast is valid only because the event type was checked first.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Loads without comparing with mShownDir, so pressing Enter again reads the same
            // folder afresh.
            ShowRepository(txtRepository->text().trimmed());
            // With no controllers to choose from, the focus stays in the field so that the path
            // can be corrected.
            if (lstControllers->count() > 0)
                lstControllers->setFocus();
            // Returning true ends the key press here; neither the line edit nor the dialog gets
            // it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmOpenBackup::Browse() {
    const std::optional<QString> dir = mShell.Dialogs().OpenFolder(
        QStringLiteral("Backup Repository"), txtRepository->text().trimmed());
    // No folder was chosen, so the field, the lists and the open repository stay as they are.
    if (!dir)
        return;
    txtRepository->setText(QDir::toNativeSeparators(*dir));
    ShowRepository(*dir);
    if (lstControllers->count() > 0)
        lstControllers->setFocus();
}

void frmOpenBackup::ShowRepository(const QString& dir) {
    // Recorded even if opening fails, so leaving the field does not try the same bad folder again.
    mShownDir = dir;
    if (txtRepository->text().trimmed() != dir)
        txtRepository->setText(dir);
    // Everything from the previous folder goes before the new one is tried. A failed open then
    // leaves empty lists, not versions that belong to another repository.
    lstControllers->clear();
    grdVersions->clear();
    cmdOpen->setEnabled(false);
    mRepo.reset();
    if (dir.isEmpty()) {
        Say(QString());
        return;
    }
    QString why;
    mRepo = BackupRepository::Open(dir, false, &why);
    if (!mRepo) {
        Say(QStringLiteral("This folder is not a backup repository: %1").arg(why));
        return;
    }
    for (const QString& name : mRepo->Controllers())
        lstControllers->addItem(name);
    if (lstControllers->count() == 0) {
        Say(QStringLiteral("No controller has a backup in %1").arg(dir));
        return;
    }
    // The status is cleared before the row is selected. Selecting runs ShowVersions at once, and
    // clearing afterwards would wipe any message it had just shown.
    Say(QString());
    lstControllers->setCurrentRow(0);
}

void frmOpenBackup::ShowVersions() {
    grdVersions->clear();
    cmdOpen->setEnabled(false);
    const QListWidgetItem* controller = lstControllers->currentItem();
    // Clearing the controller list also leads here, with no current item; the version grid then
    // just stays empty.
    if (!mRepo || controller == nullptr)
        return;
    QString why;
    const std::vector<BackupVersion> versions = mRepo->History(controller->text(), &why);
    for (const BackupVersion& v : versions) {
        auto* row =
            new QTreeWidgetItem(grdVersions, {DateText(v.when), v.commit.left(7), v.summary});
        // Stored on the date column, where Open looks it up again.
        row->setData(kDate, kCommitRole, v.commit);
    }
    // A reason given by History takes precedence; without one, the controller simply has no backup
    // in this folder.
    if (versions.empty()) {
        Say(why.isEmpty()
                ? QStringLiteral("%1 has no backup in %2").arg(controller->text(), mShownDir)
                : why);
        return;
    }
    Say(QString());
    // Fits the columns before the summary to their contents. The summary, being the last column,
    // takes the remaining width by Qt's default.
    for (int c = 0; c < kSummary; ++c)
        grdVersions->resizeColumnToContents(c);
    // Selects the first version in the order History returned them, which also enables Open
    // through currentItemChanged.
    grdVersions->setCurrentItem(grdVersions->topLevelItem(0));
}

// Reads the version's set-up file from the repository; the dialog stays open when it has none.
void frmOpenBackup::Open() {
    const QListWidgetItem* controller = lstControllers->currentItem();
    const QTreeWidgetItem* version = grdVersions->currentItem();
    // A double click calls this directly, without going through the button's enabled state, so the
    // selection is checked here too.
    if (!mRepo || controller == nullptr || version == nullptr)
        return;
    const QString name = controller->text();
    const QString commit = version->data(kDate, kCommitRole).toString();
    QString why;
    // The path inside the repository is the controller's name, a forward slash and the file name;
    // it is not a native file system path, so the separator is the same on each platform.
    const std::optional<QByteArray> bytes =
        mRepo->FileAt(commit, name + u'/' + QLatin1String(kSetupFileName), &why);
    if (!bytes) {
        Say(why);
        return;
    }
    // The bytes and title are stored before accept(), so both are in place when the dialog reports
    // its result. A failed read returns earlier and changes neither.
    mBytes = *bytes;
    mChosenTitle = QStringLiteral("%1 of %2 (%3)").arg(name, version->text(kDate), commit.left(7));
    accept();
}

// Each message replaces the one before it, and a null string clears the line.
void frmOpenBackup::Say(const QString& text) {
    lblStatus->setText(text);
}

} // namespace quarvelta
