#include "windows/frmReportSetup.h"

#include "link/Prompts.h"
#include "report/ReportSetup.h"
#include "report/modReport.h"
#include "ui/ShellContext.h"
#include "ui/uiControlNames.h"
#include "ui/uiUtility.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quarvelta {
namespace {

// Focus that comes back from a message box or a menu is no entry into the box, nor a leaving.
bool WindowFocusChange(Qt::FocusReason r) {
    return r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason;
}

} // namespace

frmReportSetup::frmReportSetup(ShellContext& shell, QWidget* parent)
    : QDialog(parent), mReport(shell.Report()), mPrompts(shell.UserPrompts()) {
    setObjectName(QStringLiteral("frmReportSetup"));
    setWindowTitle(QStringLiteral("Report Set-up"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    BuildControls();
    Load();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    CenterForm(*this);
}

void frmReportSetup::BuildControls() {
    auto* frame = new QGroupBox(QStringLiteral("Report Options:"), this);
    frame->setObjectName(QStringLiteral("fraReportOptions"));
    const char* checks[] = {"Print Set-up Parameters", "Print Shift Data Counts",
                            "Print Label Set-up Data"};
    for (int i = 0; i < 3; ++i) {
        chkReportOptions[size_t(i)] = new QCheckBox(QString::fromLatin1(checks[i]), frame);
        chkReportOptions[size_t(i)]->setObjectName(Indexed("chkReportOptions", i));
    }
    optLabels[0] = new QRadioButton(QStringLiteral("All Labels (0-99)"), frame);
    optLabels[1] = new QRadioButton(QStringLiteral("Labels"), frame);
    mLabelOptions = new QButtonGroup(this);
    const char* captions[] = {"from:", "to:"};
    for (int i = 0; i < 2; ++i) {
        optLabels[size_t(i)]->setObjectName(Indexed("optLabels", i));
        mLabelOptions->addButton(optLabels[size_t(i)], i);
        txtLabels[size_t(i)] = new QLineEdit(frame);
        txtLabels[size_t(i)]->setObjectName(Indexed("txtLabels", i));
        txtLabels[size_t(i)]->setFixedWidth(48);
        lblLabels[size_t(i)] = new QLabel(QString::fromLatin1(captions[i]), frame);
        lblLabels[size_t(i)]->setObjectName(Indexed("lblLabels", i));
        lblLabels[size_t(i)]->setBuddy(txtLabels[size_t(i)]);
    }

    auto* grid = new QGridLayout(frame);
    for (int i = 0; i < 3; ++i)
        grid->addWidget(chkReportOptions[size_t(i)], i, 0, 1, 5);
    grid->addWidget(optLabels[0], 3, 0, 1, 5);
    grid->addWidget(optLabels[1], 4, 0);
    grid->addWidget(lblLabels[0], 4, 1);
    grid->addWidget(txtLabels[0], 4, 2);
    grid->addWidget(lblLabels[1], 4, 3);
    grid->addWidget(txtLabels[1], 4, 4);
    grid->setColumnStretch(5, 1);

    cmdFullReport = new QPushButton(QStringLiteral("&Full Report"), this);
    cmdFullReport->setObjectName(QStringLiteral("cmdFullReport"));
    cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Enter in a range box moves on (the event filter); elsewhere it presses Ok.
    cmdOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdFullReport);
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);

    // The third box's handling also runs when the dialog itself changes it.
    connect(chkReportOptions[2], &QCheckBox::toggled, this, [this] { SetLabelRangeState(); });
    connect(optLabels[0], &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            for (QLineEdit* t : txtLabels)
                t->clear();
    });
    // What the user types into a range box (a digit, a deletion, a paste) chooses the range;
    // the focus merely passing through a box does not.
    for (QLineEdit* t : txtLabels)
        connect(t, &QLineEdit::textEdited, this, [this] { optLabels[1]->setChecked(true); });
    connect(cmdFullReport, &QPushButton::clicked, this, &frmReportSetup::FullReport);
    connect(cmdOk, &QPushButton::clicked, this, &frmReportSetup::Ok);
    connect(cmdCancel, &QPushButton::clicked, this, &frmReportSetup::reject);
    // Presses on every control: one that took the focus from a refused entry does nothing.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

void frmReportSetup::Load() {
    chkReportOptions[0]->setChecked(mReport.gReportSetup);
    chkReportOptions[1]->setChecked(mReport.gReportShift);
    chkReportOptions[2]->setChecked(mReport.gReportLabels);
    SetLabelRangeState(); // also when the box kept its state
    if (mReport.gReportLabels && !mReport.gReportAllLabels) {
        optLabels[1]->setChecked(true);
        txtLabels[0]->setText(QString::number(mReport.gReportLabelFrom));
        txtLabels[1]->setText(QString::number(mReport.gReportLabelTo));
    }
}

void frmReportSetup::SetLabelRangeState() {
    const bool on = chkReportOptions[2]->isChecked();
    // Neither option may be selected while they are off; an exclusive group cannot show that.
    mLabelOptions->setExclusive(false);
    optLabels[0]->setChecked(on);
    optLabels[1]->setChecked(false);
    mLabelOptions->setExclusive(true);
    for (int i = 0; i < 2; ++i) {
        optLabels[size_t(i)]->setEnabled(on);
        lblLabels[size_t(i)]->setEnabled(on);
        txtLabels[size_t(i)]->clear();
        txtLabels[size_t(i)]->setEnabled(on);
    }
}

void frmReportSetup::FullReport() {
    if (mChecking || !LeaveRangeBox())
        return;
    // By its access key too the button takes the focus, so that no emptied box keeps it.
    cmdFullReport->setFocus(Qt::ShortcutFocusReason);
    for (QCheckBox* c : chkReportOptions)
        c->setChecked(true);
    optLabels[0]->setChecked(true);
    for (QLineEdit* t : txtLabels)
        t->clear();
}

void frmReportSetup::Ok() {
    if (mChecking || !LeaveRangeBox())
        return;
    mReport.gReportSetup = chkReportOptions[0]->isChecked();
    mReport.gReportShift = chkReportOptions[1]->isChecked();
    mReport.gReportLabels = chkReportOptions[2]->isChecked();
    mReport.gReportAllLabels = optLabels[0]->isChecked();
    mReport.gReportLabelFrom = LabelRangeValue(txtLabels[0]->text());
    mReport.gReportLabelTo = LabelRangeValue(txtLabels[1]->text());
    mClosing = true;
    accept();
}

void frmReportSetup::reject() {
    // The options stay as they were; a range a box has accepted stays stored.
    mClosing = true;
    QDialog::reject();
}

// --- The range boxes ---

int frmReportSetup::RangeBoxIndex(const QObject* o) const {
    for (int i = 0; i < 2; ++i)
        if (o == txtLabels[size_t(i)])
            return i;
    return -1;
}

void frmReportSetup::RangeBoxEntered(int i, Qt::FocusReason reason) {
    QLineEdit* box = txtLabels[size_t(i)];
    if (box->text().isEmpty())
        (i == 0 ? mReport.gReportLabelFrom : mReport.gReportLabelTo) = 0;
    // Whatever the box showed, typing replaces a 0.
    box->setText(QStringLiteral("0"));
    SelectText(*box);
    if (reason == Qt::MouseFocusReason) // the click itself places the cursor afterwards
        QTimer::singleShot(0, box, [box] { SelectText(*box); });
}

bool frmReportSetup::CheckRange(int i) {
    if (CheckLabelRangeText(txtLabels[size_t(i)]->text())) {
        mReport.gReportLabelFrom = LabelRangeValue(txtLabels[0]->text());
        mReport.gReportLabelTo = LabelRangeValue(txtLabels[1]->text());
        return true;
    }
    mChecking = true;
    mPrompts.Tell(QString::fromLatin1(kLabelRangeErrorText),
                  QString::fromLatin1(kLabelRangeErrorTitle), PromptIcon::Warning);
    txtLabels[size_t(i)]->clear();
    mRangeRejected = true;
    txtLabels[size_t(i)]->setFocus(Qt::OtherFocusReason);
    mRangeRejected = false;
    mChecking = false;
    return false;
}

bool frmReportSetup::LeaveRangeBox() {
    const int i = RangeBoxIndex(focusWidget());
    return i < 0 || CheckRange(i);
}

bool frmReportSetup::RangeBoxEvent(int i, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn: {
        const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
        if (!mRangeRejected && !WindowFocusChange(r))
            RangeBoxEntered(i, r);
        return false;
    }
    case QEvent::FocusOut: {
        // The focus has gone already (to Cancel: no valid entry is needed to leave).
        const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
        if (mClosing || mChecking || WindowFocusChange(r) || focusWidget() == cmdCancel)
            return false;
        if (!CheckRange(i)) {
            if (r == Qt::MouseFocusReason) {
                mSwallowPress = true;
                QTimer::singleShot(0, this, [this] { mSwallowPress = false; });
            }
        } else if (optLabels[0]->isChecked()) {
            // Passed through with "All Labels" still chosen: the 0 it showed to type over goes.
            txtLabels[size_t(i)]->clear();
        }
        return false;
    }
    case QEvent::KeyPress: {
        const auto* k = static_cast<QKeyEvent*>(event);
        const bool moves = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ||
                           k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        if (!moves || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0)
            return false;
        // Swallowed, and the focus moves on as a Tab would move it, once the entry is accepted.
        if (!mChecking && CheckRange(i))
            focusNextPrevChild(k->key() != Qt::Key_Backtab);
        return true;
    }
    default:
        return false;
    }
}

bool frmReportSetup::eventFilter(QObject* watched, QEvent* event) {
    if (const int i = RangeBoxIndex(watched); i >= 0 && RangeBoxEvent(i, event))
        return true;
    // A click takes the focus before the control sees the press: when the check of the box it
    // left refused the entry, the press that follows must not act either.
    if (mSwallowPress && (event->type() == QEvent::MouseButtonPress ||
                          event->type() == QEvent::MouseButtonDblClick)) {
        mSwallowPress = false;
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quarvelta
