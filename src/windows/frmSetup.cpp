/*
 * Shows and edits four numeric parameters and an eight-bit feedback mask. Online, the refresh
 * reads one item per step from the controller; offline, it takes all of them from the working data
 * set in one go. A change travels the other way: into the data set first, then to the controller
 * if the link is online without an error. Fields being edited are left alone by both refreshes,
 * and mUpdating keeps a refresh of the check boxes from being taken for a user's click.
 */
#include "windows/frmSetup.h"

#include "data/DataSet.h"
#include "data/modUtility.h"
#include "link/RSComm.h"
#include "ui/uiControlNames.h"
#include "ui/uiUtility.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarvelta {
namespace {

// The five set-up items in window order: the four cycling parameters, then the feedback mask.
struct SetupItem {
    const char* caption;
    const char* address;
    int minimum;
    int maximum;
};
// The position in this table is also the field index, the online refresh step and the index into
// mSetupAddress, and for the first four rows the offset from kFirstSetupItem in the data set.
// Moving a row therefore means changing all of these together. The mask's row is used only for its
// address, as it has no entry field.
constexpr SetupItem kItems[] = {
    {"Maximum &Cycle Duration (0.1 cans):", "W690", 140, 650},
    {"M&aximum ON Duration (0.1 cans):", "B692", 0, 200},
    {"&Response Time Compensation (msec):", "B1013", 0, 65},
    {"Color &Gain % (CG-100% per 2000CPM):", "B1014", 50, 150},
    {"", "B694", 0, 255},
};
constexpr int kMaskStep = frmSetup::kFieldCount; // the refresh step (and item) of the mask

} // namespace

frmSetup::frmSetup(ShellContext& shell, QWidget* parent) : RefreshingWindow(shell, parent) {
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("Set-Up"));
    // Runs to kFieldCount inclusive, so that the mask's address is copied after those of the four
    // fields.
    for (int i = 0; i <= kFieldCount; ++i)
        mSetupAddress[size_t(i)] = QLatin1String(kItems[i].address);

    // Made before the binding, which is handed a reference to it.
    cmdDefault = MakeFocusSink(*this);
    mFields = new EntryFieldBinding(*this, *this, shell.UserPrompts(), *cmdDefault);

    fraSetup[0] = new QGroupBox(QStringLiteral("Cycling Parameters"), this);
    auto* rows = new QGridLayout(fraSetup[0]);
    for (int i = 0; i < kFieldCount; ++i) {
        const SetupItem& item = kItems[i];
        auto* label = new QLabel(QLatin1String(item.caption), fraSetup[0]);
        label->setObjectName(Indexed("lblDescription", i));
        const EntryFieldWidgets w =
            MakeEntryField(*fraSetup[0], QStringLiteral("Setup"), i, item.minimum, item.maximum);
        w.row->setFixedWidth(90);
        label->setBuddy(w.text);
        mFields->Bind(*w.text, *w.spinner, EntryFieldOptions(QStringLiteral("Set-up")));
        rows->addWidget(label, i, 0);
        rows->addWidget(w.row, i, 1);
        lblDescription[size_t(i)] = label;
        txtSetup[size_t(i)] = w.text;
        updSetup[size_t(i)] = w.spinner;
    }

    fraSetup[1] = new QGroupBox(QStringLiteral("Feedback Enable"), this);
    auto* feedback = new QVBoxLayout(fraSetup[1]);
    auto* boxes = new QHBoxLayout;
    for (int d = 0; d < kDuctorBoxes; ++d) {
        auto* box = new QCheckBox(QStringLiteral("&%1").arg(d + 1), fraSetup[1]);
        box->setObjectName(Indexed("chkFeedback", d));
        // Also runs when the refresh sets the box; mUpdating tells the two apart.
        connect(box, &QCheckBox::toggled, this, &frmSetup::FeedbackClicked);
        boxes->addWidget(box);
        chkFeedback[size_t(d)] = box;
    }
    feedback->addLayout(boxes);
    auto* buttons = new QHBoxLayout;
    cmdEnableFeedbackAll = new QPushButton(QStringLiteral("&Enable All"), fraSetup[1]);
    cmdEnableFeedbackAll->setObjectName(QStringLiteral("cmdEnableFeedbackAll"));
    cmdDisableFeedbackAll = new QPushButton(QStringLiteral("D&isable All"), fraSetup[1]);
    cmdDisableFeedbackAll->setObjectName(QStringLiteral("cmdDisableFeedbackAll"));
    // 255 has all eight bits set, one for each check box.
    connect(cmdEnableFeedbackAll, &QPushButton::clicked, this,
            [this] { SetFeedbackMask(QStringLiteral("255")); });
    connect(cmdDisableFeedbackAll, &QPushButton::clicked, this,
            [this] { SetFeedbackMask(QStringLiteral("0")); });
    buttons->addWidget(cmdEnableFeedbackAll);
    buttons->addStretch(1);
    buttons->addWidget(cmdDisableFeedbackAll);
    feedback->addLayout(buttons);

    for (int f = 0; f < 2; ++f)
        fraSetup[size_t(f)]->setObjectName(Indexed("fraSetup", f));
    auto* column = new QVBoxLayout;
    column->addWidget(fraSetup[0]);
    column->addWidget(fraSetup[1]);
    column->addStretch(1);
    auto* page = new QHBoxLayout(this);
    page->addLayout(column);
    page->addStretch(1);
}

// --- Refresh cycle ---

void frmSetup::EnableControls(bool enabled) {
    for (QGroupBox* f : fraSetup)
        f->setEnabled(enabled);
    for (int i = 0; i < kFieldCount; ++i) {
        lblDescription[size_t(i)]->setEnabled(enabled);
        txtSetup[size_t(i)]->setEnabled(enabled);
        updSetup[size_t(i)]->setEnabled(enabled);
    }
    for (QCheckBox* box : chkFeedback)
        box->setEnabled(enabled);
    cmdEnableFeedbackAll->setEnabled(enabled);
    cmdDisableFeedbackAll->setEnabled(enabled);
}

void frmSetup::PrepareOnline() {
    mFields->AbandonEditing();
    EnableControls(true);
}

void frmSetup::PrepareOffline() {
    mFields->AbandonEditing();
    // Remembered so that RefreshOffline() can notice when offline editing is switched while the
    // window stays offline.
    mOfflineEditingSeen = Shell().Utility().gOfflineEditing;
    EnableControls(mOfflineEditingSeen);
}

// Steps 0 to 3 read the fields and step 4 the mask. Only a communication error returns false; a
// skipped or unread item still counts as a finished step.
bool frmSetup::RefreshOnlineStep(int step) {
    RSComm& link = Shell().Link();
    mDataRead = link.RSRead(mSetupAddress[size_t(step)]);
    if (link.CommError)
        return false;
    if (link.LastResult() != LinkResult::Ok)
        return true; // not read (its answer was lost): the field keeps what it showed
    if (step == kMaskStep)
        ShowFeedbackMask(IntegerValue(mDataRead));
    else if (!mFields->State().Editing(step))
        txtSetup[size_t(step)]->setText(mDataRead);
    return true;
}

void frmSetup::RefreshOffline() {
    const modUtility& u = Shell().Utility();
    // The controls are enabled or disabled only in the prepare step, so a changed setting needs
    // that step again. The new value is stored first, so the next refresh sees no difference and
    // does not repeat it.
    if (u.gOfflineEditing != mOfflineEditingSeen) {
        mOfflineEditingSeen = u.gOfflineEditing;
        Refresh().Reprepare();
    }
    for (int i = 0; i < kFieldCount; ++i)
        if (!mFields->State().Editing(i))
            txtSetup[size_t(i)]->setText(
                QString::number(u.gDataSet.Value[size_t(kFirstSetupItem + i)]));
    ShowFeedbackMask(u.gDataSet.Value[size_t(kItemFeedbackMask)]);
}

// --- Entries ---

void frmSetup::CommitEntry(int i, int32_t value) {
    // The data set takes the value even when nothing can be sent, so offline changes are kept
    // there.
    Shell().Utility().gDataSet.Value[size_t(kFirstSetupItem + i)] = value;
    RSComm& link = Shell().Link();
    if (link.OnlineMode && !link.CommError)
        link.RSWrite(mSetupAddress[size_t(i)], QString::number(value));
}

void frmSetup::SpinnerChanged(int i) {
    // The stepped value is stored and written as it is: a step cannot leave the range.
    mFields->State().CommitWithoutCheck(i);
}

// --- Feedback enable ---

void frmSetup::ShowFeedbackMask(int32_t mask) {
    // setChecked() emits toggled at once for each box that changes. Without the flag, showing mask
    // 5 over cleared boxes would call SetFeedbackMask() with 1 after the first box and with 5
    // after the third, sending half-built masks to the controller.
    mUpdating = true;
    // Box d stands for bit d, so mask 5 (1 + 4) checks the boxes captioned 1 and 3. Bits above the
    // eighth are not shown.
    for (int d = 0; d < kDuctorBoxes; ++d)
        chkFeedback[size_t(d)]->setChecked((mask & (1 << d)) != 0);
    mUpdating = false;
}

void frmSetup::FeedbackClicked() {
    if (mUpdating)
        return;
    // The mask is rebuilt from all the boxes, not just the one clicked: with boxes 1 and 8 checked
    // it is 1 + 128 = 129.
    int mask = 0;
    for (int d = 0; d < kDuctorBoxes; ++d)
        if (chkFeedback[size_t(d)]->isChecked())
            mask |= 1 << d;
    SetFeedbackMask(QString::number(mask));
}

// Shared by the check boxes and the two buttons. It does not touch the boxes itself: after Enable
// All or Disable All they change when a refresh next shows the mask, from the data set offline or
// from the controller online.
void frmSetup::SetFeedbackMask(const QString& text) {
    Shell().Utility().gDataSet.Value[size_t(kItemFeedbackMask)] = IntegerValue(text);
    RSComm& link = Shell().Link();
    if (link.OnlineMode && !link.CommError) {
        link.RSWrite(mSetupAddress[size_t(kMaskStep)], text);
        mFields->HoldRefresh();
    }
}

} // namespace quarvelta
