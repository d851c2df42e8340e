#include "windows/frmColorControl.h"

#include "data/ColorControl.h"
#include "data/DataSet.h"
#include "data/modUtility.h"
#include "link/RSComm.h"
#include "ui/StepRunner.h"
#include "ui/uiUtility.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace quarvelta {
namespace {

const QString kTitle = QStringLiteral("Color Control");
constexpr int kW520 = 16, kW522 = 17, kB100 = 18, kB61 = 19; // items of the right-hand frames
constexpr int kAccessStep = 0, kLabelStep = 1, kFirstItemStep = 2;

QString Indexed(const char* name, int i) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
}

QLabel* Caption(QWidget& parent, int index, const QString& text) {
    auto* label = new QLabel(text, &parent);
    label->setObjectName(Indexed("lblDescription", index));
    return label;
}

} // namespace

frmColorControl::frmColorControl(ShellContext& shell, QWidget* parent)
    : RefreshingWindow(shell, parent) {
    setObjectName(QStringLiteral("frmColorControl"));
    setWindowTitle(kTitle);
    const modUtility& u = Shell().Utility();
    mMaxCycleDuration = u.gDataSet.Value[size_t(kItemMaxCycle)];
    mMaxOnDuration = u.gDataSet.Value[size_t(kItemMaxOn)];
    SetLabel(u.gDataSet.Value[size_t(kItemLabelNumber)]);
    for (int i = 0; i < kDuctors; ++i) {
        mColorAddress[size_t(i)] = QStringLiteral("B%1").arg(720 + i);
        mColorAddress[size_t(i + 8)] = QStringLiteral("W%1").arg(730 + 2 * i);
    }
    mColorAddress[kW520] = QStringLiteral("W520");
    mColorAddress[kW522] = QStringLiteral("W522");
    mColorAddress[kB100] = QStringLiteral("B100");
    mColorAddress[kB61] = QStringLiteral("B61");

    cmdDefault = MakeFocusSink(*this);
    mFields = new EntryFieldBinding(*this, *this, shell.UserPrompts(), *cmdDefault);
    mRecall = new StepRunner(shell.Link(), *this, [this] {
        return RecallStep() ? StepRunner::Next::Now : StepRunner::Next::Stop;
    });

    for (int f = 0; f < 4; ++f) {
        static const char* const kFrame[] = {"Color Control", "Ductor Status",
                                             "Solenoid Response Time", "Ductors Manual Control"};
        fraColorCtrl[size_t(f)] = new QGroupBox(QLatin1String(kFrame[f]), this);
        fraColorCtrl[size_t(f)]->setObjectName(Indexed("fraColorCtrl", f));
    }
    auto bind = [this](QWidget& frame, int i, int low, int high, bool duration) {
        const EntryFieldWidgets w =
            MakeEntryField(frame, QStringLiteral("ColorCtrl"), i, low, high);
        w.row->setFixedWidth(80);
        EntryFieldOptions options(kTitle);
        options.skipUnchanged = duration;
        options.entryValueFollowsCommit = true;
        mFields->Bind(*w.text, *w.spinner, options);
        txtColorCtrl[size_t(i)] = w.text;
        updColorCtrl[size_t(i)] = w.spinner;
        return w.row;
    };

    // Left: the label's durations. Fields are bound in index order (0..17).
    QGroupBox& left = *fraColorCtrl[0];
    auto* grid = new QGridLayout(&left);
    std::array<QWidget*, kFieldCount> rows{};
    for (int i = 0; i < kDuctors; ++i) {
        rows[size_t(i)] = bind(left, i, 0, mMaxOnDuration, true);
        lblDescription[size_t(i)] = Caption(left, i, QStringLiteral("#&%1:").arg(i + 1));
        lblDescription[size_t(i)]->setBuddy(txtColorCtrl[size_t(i)]);
    }
    for (int i = 0; i < kDuctors; ++i)
        rows[size_t(i + 8)] = bind(left, i + 8, kCycleMargin, mMaxCycleDuration, true);
    rows[kLabelField] = bind(left, kLabelField, 0, kLabelCount - 1, false);
    lblDescription[8] = Caption(left, 8, QStringLiteral("&Label Number:"));
    lblDescription[8]->setBuddy(txtColorCtrl[kLabelField]);
    grid->addWidget(lblDescription[8], 0, 0, 1, 2);
    grid->addWidget(rows[kLabelField], 0, 2);
    lblDescription[9] = Caption(left, 9, QStringLiteral("ON Duration (0.1 cans)"));
    lblDescription[10] = Caption(left, 10, QStringLiteral("CYCLE Duration (0.1 cans)"));
    lblDescription[11] = Caption(left, 11, QStringLiteral("Color Density"));
    for (int c = 0; c < 3; ++c) {
        lblDescription[size_t(9 + c)]->setWordWrap(true);
        grid->addWidget(lblDescription[size_t(9 + c)], 1, 1 + c);
    }
    for (int d = 0; d < kDuctors; ++d) {
        lblColorCtrl[size_t(d)] = new QLabel(QStringLiteral("0"), &left);
        lblColorCtrl[size_t(d)]->setObjectName(Indexed("lblColorCtrl", d));
        grid->addWidget(lblDescription[size_t(d)], 2 + d, 0);
        grid->addWidget(rows[size_t(d)], 2 + d, 1);
        grid->addWidget(rows[size_t(d + 8)], 2 + d, 2);
        grid->addWidget(lblColorCtrl[size_t(d)], 2 + d, 3);
    }
    grid->setRowStretch(2 + kDuctors, 1);

    // Right: station and response times, status, manual control.
    QGroupBox& response = *fraColorCtrl[2];
    auto* responseGrid = new QGridLayout(&response);
    QWidget* stationRow = bind(response, kStationField, 1, kDuctors, false);
    txtColorCtrl[kStationField]->setText(QStringLiteral("1"));
    lblDescription[14] = Caption(response, 14, QStringLiteral("&Station Number:"));
    lblDescription[14]->setBuddy(txtColorCtrl[kStationField]);
    lblDescription[15] =
        Caption(response, 15, QStringLiteral("Solenoid \"ON\" Response Time (msec):"));
    lblDescription[16] =
        Caption(response, 16, QStringLiteral("Solenoid \"OFF\" Response Time (msec):"));
    for (int s = 0; s < 4; ++s) {
        lblStatus[size_t(s)] = new QLabel(s < 2 ? QStringLiteral("0") : QStringLiteral("-"), this);
        lblStatus[size_t(s)]->setObjectName(Indexed("lblStatus", s));
    }
    responseGrid->addWidget(lblDescription[14], 0, 0);
    responseGrid->addWidget(stationRow, 0, 1);
    responseGrid->addWidget(lblDescription[15], 1, 0);
    responseGrid->addWidget(lblStatus[0], 1, 1);
    responseGrid->addWidget(lblDescription[16], 2, 0);
    responseGrid->addWidget(lblStatus[1], 2, 1);

    QGroupBox& status = *fraColorCtrl[1];
    auto* statusGrid = new QGridLayout(&status);
    lblDescription[12] = Caption(status, 12, QStringLiteral("Operational Mode:"));
    lblDescription[13] = Caption(status, 13, QStringLiteral("Ductors Auto ON:"));
    for (int s = 0; s < 2; ++s) {
        lblStatus[size_t(2 + s)]->setParent(&status);
        statusGrid->addWidget(lblDescription[size_t(12 + s)], s, 0);
        statusGrid->addWidget(lblStatus[size_t(2 + s)], s, 1);
    }
    lblStatus[0]->setParent(&response);
    lblStatus[1]->setParent(&response);

    QGroupBox& manual = *fraColorCtrl[3];
    auto* manualColumn = new QVBoxLayout(&manual);
    auto* boxes = new QHBoxLayout;
    for (int d = 0; d < kDuctors; ++d) {
        auto* box = new QCheckBox(QString::number(d + 1), &manual);
        box->setObjectName(Indexed("chkDuctorManual", d));
        // Every change of state writes the mask, whoever made it (a click, a button, the
        // refresh): the controller follows the boxes box by box.
        connect(box, &QCheckBox::toggled, this, &frmColorControl::ManualClicked);
        boxes->addWidget(box);
        chkDuctorManual[size_t(d)] = box;
    }
    manualColumn->addLayout(boxes);
    auto* buttons = new QHBoxLayout;
    cmdDuctorsManualON = new QPushButton(QStringLiteral("Ductors O&N All"), &manual);
    cmdDuctorsManualON->setObjectName(QStringLiteral("cmdDuctorsManualON"));
    cmdDuctorsManualOFF = new QPushButton(QStringLiteral("D&uctors O&FF All"), &manual);
    cmdDuctorsManualOFF->setObjectName(QStringLiteral("cmdDuctorsManualOFF"));
    connect(cmdDuctorsManualON, &QPushButton::clicked, this, [this] { SetAllManual(true); });
    connect(cmdDuctorsManualOFF, &QPushButton::clicked, this, [this] { SetAllManual(false); });
    buttons->addWidget(cmdDuctorsManualON);
    buttons->addStretch(1);
    buttons->addWidget(cmdDuctorsManualOFF);
    manualColumn->addLayout(buttons);

    auto* right = new QVBoxLayout;
    right->addWidget(&response);
    right->addWidget(&status);
    right->addWidget(&manual);
    right->addStretch(1);
    // Tab goes along a ductor's row (ON, then CYCLE) and then to the next row.
    QWidget* previous = txtColorCtrl[kLabelField];
    for (int d = 0; d < kDuctors; ++d)
        for (QWidget* next : {txtColorCtrl[size_t(d)], txtColorCtrl[size_t(d + 8)]}) {
            setTabOrder(previous, next);
            previous = next;
        }
    setTabOrder(previous, txtColorCtrl[kStationField]);

    auto* page = new QHBoxLayout(this);
    page->addWidget(&left, 0, Qt::AlignTop);
    page->addLayout(right);
    page->addStretch(1);
}

bool frmColorControl::RecallRunning() const {
    return mRecall->Running();
}

void frmColorControl::SetLabel(int32_t label) {
    mLabelNumber = LabelIndex(label);
    mLabelBase = LabelBase(mLabelNumber);
}

void frmColorControl::ShowDensity(int d) {
    lblColorCtrl[size_t(d)]->setText(ColorDensity(IntegerValue(txtColorCtrl[size_t(d)]->text()),
                                                  IntegerValue(txtColorCtrl[size_t(d + 8)]->text()),
                                                  mMaxOnDuration));
}

// --- Preparation ---

void frmColorControl::EnableLabelNumber(bool enabled) {
    lblDescription[8]->setEnabled(enabled);
    txtColorCtrl[kLabelField]->setEnabled(enabled);
    updColorCtrl[kLabelField]->setEnabled(enabled);
}

void frmColorControl::EnableAll(bool enabled) {
    for (QGroupBox* f : fraColorCtrl)
        f->setEnabled(enabled);
    for (int i = 0; i < kFieldCount; ++i) {
        txtColorCtrl[size_t(i)]->setEnabled(enabled);
        updColorCtrl[size_t(i)]->setEnabled(enabled);
    }
    for (QLabel* l : lblDescription)
        l->setEnabled(enabled);
    for (QLabel* l : lblColorCtrl)
        l->setEnabled(enabled);
    for (QLabel* l : lblStatus)
        l->setEnabled(enabled);
    for (QCheckBox* b : chkDuctorManual)
        b->setEnabled(enabled);
    cmdDuctorsManualON->setEnabled(enabled);
    cmdDuctorsManualOFF->setEnabled(enabled);
}

void frmColorControl::PrepareOnline() {
    mFields->AbandonEditing();
    EnableAll(true);
    // The online iteration enables the label number when F119 grants access.
    EnableLabelNumber(false);
    // The station number, then the two maxima: the first steps of this pass.
    mPrepareRequests = 3;
}

bool frmColorControl::PrepareStep(int step) {
    RSComm& link = Shell().Link();
    if (step == 0 && !link.CommError)
        link.RSWrite(QStringLiteral("B63"), txtColorCtrl[kStationField]->text());
    else if (step == 1 && !link.CommError)
        mMaxCycleDuration = IntegerValue(link.RSRead(QStringLiteral("W690")));
    else if (step == 2 && !link.CommError)
        mMaxOnDuration = IntegerValue(link.RSRead(QStringLiteral("B692")));
    // A failed request stops the rest of the preparation, not the pass: its reads fail too
    // and the next pass takes the tool offline.
    return true;
}

void frmColorControl::PrepareOffline() {
    mFields->AbandonEditing();
    mOfflineEditingSeen = Shell().Utility().gOfflineEditing;
    EnableAll(false);
    if (!mOfflineEditingSeen)
        return;
    fraColorCtrl[0]->setEnabled(true);
    for (int i = 0; i <= kLabelField; ++i) {
        txtColorCtrl[size_t(i)]->setEnabled(true);
        updColorCtrl[size_t(i)]->setEnabled(true);
    }
    for (int i = 0; i <= 11; ++i)
        lblDescription[size_t(i)]->setEnabled(true);
    for (QLabel* l : lblColorCtrl)
        l->setEnabled(true);
}

// --- Refresh ---

bool frmColorControl::RefreshOnlineStep(int step) {
    if (step < mPrepareRequests)
        return PrepareStep(step);
    step -= mPrepareRequests;
    RSComm& link = Shell().Link();
    if (mRecalling)
        return false;
    if (step == kAccessStep) {
        mLabelAccess = NumericValue(link.RSRead(QStringLiteral("F119"))) > 0;
        if (link.CommError)
            return false;
        EnableLabelNumber(mLabelAccess);
        return true;
    }
    if (step == kLabelStep) {
        if (mFields->State().Editing(kLabelField))
            return true;
        const QString label = link.RSRead(QStringLiteral("W686"));
        if (link.CommError)
            return false;
        txtColorCtrl[kLabelField]->setText(label);
        SetLabel(IntegerValue(label));
        Shell().Utility().gDataSet.Value[size_t(kItemLabelNumber)] = mLabelNumber;
        return true;
    }
    const int i = step - kFirstItemStep;
    mDataRead = link.RSRead(mColorAddress[size_t(i)]);
    if (link.CommError)
        return false;
    mInRefresh = true;
    ShowOnlineItem(i);
    mInRefresh = false;
    return true;
}

void frmColorControl::ShowOnlineItem(int i) {
    const bool editing = i < kDurationFields && mFields->State().Editing(i);
    if (i < kDuctors) {
        if (!editing)
            txtColorCtrl[size_t(i)]->setText(mDataRead);
    } else if (i < kDurationFields) {
        if (!editing) {
            txtColorCtrl[size_t(i)]->setText(mDataRead);
            ShowDensity(i - 8);
        }
    } else if (i == kW520 || i == kW522) {
        lblStatus[size_t(i - kW520)]->setText(mDataRead);
    } else if (i == kB100) {
        const int32_t mode = IntegerValue(mDataRead);
        lblStatus[2]->setText((mode & 1) != 0   ? QStringLiteral("AUTO")
                              : (mode & 2) != 0 ? QStringLiteral("MAN")
                                                : QStringLiteral("OFF"));
        lblStatus[3]->setText((mode & 4) != 0 ? QStringLiteral("ON") : QStringLiteral("OFF"));
        if ((mode & 2) != 0) {
            if (mLabelAccess)
                SetManualAccess(true);
        } else {
            ClearManual();
        }
    } else if (i == kB61) {
        if (!mLabelAccess) {
            ClearManual();
            return;
        }
        const int32_t mask = IntegerValue(mDataRead);
        for (int d = 0; d < kDuctors; ++d)
            chkDuctorManual[size_t(d)]->setChecked((mask & (1 << d)) != 0);
    }
}

void frmColorControl::RefreshOffline() {
    modUtility& u = Shell().Utility();
    if (u.gOfflineEditing != mOfflineEditingSeen) {
        mOfflineEditingSeen = u.gOfflineEditing;
        Refresh().Reprepare();
    }
    mMaxCycleDuration = u.gDataSet.Value[size_t(kItemMaxCycle)];
    mMaxOnDuration = u.gDataSet.Value[size_t(kItemMaxOn)];
    if (!mFields->State().Editing(kLabelField))
        SetLabel(IntegerValue(txtColorCtrl[kLabelField]->text()));
    u.gDataSet.Value[size_t(kItemLabelNumber)] = mLabelNumber;
    for (int i = 0; i < kDurationFields; ++i) {
        if (mFields->State().Editing(i))
            continue;
        txtColorCtrl[size_t(i)]->setText(QString::number(u.gDataSet.Value[size_t(mLabelBase + i)]));
        if (i >= kDuctors)
            ShowDensity(i - 8);
    }
}

// --- Entries ---

void frmColorControl::BeforeEditing(int i) {
    if (i == kStationField)
        return;
    RSComm& link = Shell().Link();
    QLineEdit& field = *txtColorCtrl[size_t(i)];
    if (!link.OnlineMode) {
        field.setText(QString::number(
            i == kLabelField ? mLabelNumber
                             : Shell().Utility().gDataSet.Value[size_t(mLabelBase + i)]));
    } else if (!link.CommError) {
        const QString v =
            link.RSRead(i == kLabelField ? QStringLiteral("W686") : mColorAddress[size_t(i)]);
        if (!link.CommError)
            field.setText(v);
    }
}

void frmColorControl::PrepareRange(int i) {
    if (i >= kDurationFields)
        return;
    const DurationRange r =
        i < kDuctors
            ? OnRange(IntegerValue(txtColorCtrl[size_t(i + 8)]->text()), mMaxOnDuration)
            : CycleRange(IntegerValue(txtColorCtrl[size_t(i - 8)]->text()), mMaxCycleDuration);
    mFields->Spinner(i).SetRange(r.low, r.high);
}

EnterMove frmColorControl::OnEnter(int i) {
    if (i == kLabelField) {
        mLabelByEnter = true;
        return Shell().Link().OnlineMode ? EnterMove::FocusSink : EnterMove::Tab;
    }
    mRecalling = false;
    return EnterMove::Tab;
}

void frmColorControl::OnEscape(int) {
    mLabelByEnter = false;
    mRecalling = false;
}

void frmColorControl::SpinnerChanged(int i) {
    mLabelSpun = i == kLabelField;
    mFields->State().CheckAndCommit(i);
}

void frmColorControl::CommitEntry(int i, int32_t value) {
    modUtility& u = Shell().Utility();
    RSComm& link = Shell().Link();
    const QString text = QString::number(value);
    if (i < kDurationFields) {
        u.gDataSet.Value[size_t(mLabelBase + i)] = value;
        if (!link.OnlineMode)
            return;
        if (!link.CommError) {
            link.RSWrite(mColorAddress[size_t(i)], text);
            ShowDensity(i % kDuctors);
        }
        if (!link.CommError)
            link.RSWrite(u.gDataSet.Address[size_t(mLabelBase + i)], text);
    } else if (i == kLabelField) {
        const bool changed = value != mFields->State().EntryValue(kLabelField);
        u.gDataSet.Value[size_t(kItemLabelNumber)] = value;
        if (!link.OnlineMode) {
            // The field Enter moves on to shows the new label's item at once, not the old one's.
            SetLabel(value);
            return;
        }
        if (link.CommError)
            return;
        if (RecallRunning()) {
            // A new number during a recall, typed or spun: written on the recall's next turn,
            // then the recall starts again with it.
            mLabelWriteDue = text;
            mLabelSpun = true;
        } else if (changed) {
            // The number goes out as the recall's first request, on a turn of its own: the key
            // or spin that committed it may share its turn with a step of the refresh.
            mLabelWriteDue = text;
            RecallLabel();
        } else {
            link.RSWrite(QStringLiteral("W686"), text);
            EndRecall();
        }
    } else if (i == kStationField) {
        // Every accepted station is written, even while CommError is set: the board selects
        // the solenoid whose response times it reports.
        if (link.OnlineMode)
            link.RSWrite(QStringLiteral("B63"),
                         QString::number((int64_t(1) << ((value - 1) & 31)) & 255));
    }
}

// --- Label recall ---

void frmColorControl::RecallLabel() {
    mRecallBase = LabelBase(IntegerValue(txtColorCtrl[kLabelField]->text()));
    mRecallItem = 0;
    mRecallWriteDue = false;
    mRecalling = true;
    mLabelSpun = false;
    for (int i = 0; i < kDurationFields; ++i)
        txtColorCtrl[size_t(i)]->setText(QStringLiteral("-"));
    Refresh().Pause();
    mRecall->Start();
}

// One request per turn: a ductor's read, then on the next turn its write; the end (and the
// focus move to ductor 1, which reads that field again) on a turn of its own.
bool frmColorControl::RecallStep() {
    RSComm& link = Shell().Link();
    if (!mLabelWriteDue.isEmpty()) {
        const QString number = std::exchange(mLabelWriteDue, QString());
        // Written whatever the window's state, the number having been accepted online; not
        // once the link has been closed meanwhile (offline nothing goes to the board).
        if (link.OnlineMode && !link.CommError) {
            link.RSWrite(QStringLiteral("W686"), number);
            return true;
        }
    }
    if (!mRecallWriteDue && mLabelSpun) {
        mLabelSpun = false;
        mRecallItem = 0;
        mRecallBase = LabelBase(IntegerValue(txtColorCtrl[kLabelField]->text()));
    }
    if (!Refresh().Active() || !link.OnlineMode || mRecallItem >= kDurationFields) {
        EndRecall();
        return false;
    }
    const int i = mRecallItem;
    if (!mRecallWriteDue) {
        const QString v = link.RSRead(Shell().Utility().gDataSet.Address[size_t(mRecallBase + i)]);
        mDataRead = v;
        if (link.CommError) {
            EndRecall();
            return false;
        }
        if (i < kDuctors) {
            mRecallValue = RecalledOn(v, mMaxOnDuration);
            mRecalledOn[size_t(i)] = IntegerValue(mRecallValue);
        } else {
            mRecallValue = RecalledCycle(v, mRecalledOn[size_t(i - 8)], mMaxCycleDuration);
        }
        mRecallWriteDue = true;
        return true;
    }
    mRecallWriteDue = false;
    if (!link.CommError) {
        link.RSWrite(mColorAddress[size_t(i)], mRecallValue);
        txtColorCtrl[size_t(i)]->setText(mRecallValue);
        if (i >= kDuctors)
            ShowDensity(i - 8);
    }
    mFields->State().EndEditing(i);
    ++mRecallItem;
    return true;
}

void frmColorControl::EndRecall() {
    mRecalling = false;
    mLabelWriteDue.clear();
    // Called from the recall's last step (its runner stops on return) or with no recall running.
    if (mRecall->Running())
        Refresh().Resume();
    if (mLabelByEnter) {
        mLabelByEnter = false;
        txtColorCtrl[0]->setFocus(Qt::OtherFocusReason);
    }
}

// --- Manual control ---

void frmColorControl::SetManualAccess(bool enabled) {
    fraColorCtrl[3]->setEnabled(enabled);
    for (QCheckBox* b : chkDuctorManual)
        b->setEnabled(enabled);
    cmdDuctorsManualON->setEnabled(enabled);
    cmdDuctorsManualOFF->setEnabled(enabled);
}

void frmColorControl::ClearManual() {
    fraColorCtrl[3]->setEnabled(false);
    for (QCheckBox* b : chkDuctorManual) {
        b->setChecked(false);
        b->setEnabled(false);
    }
    cmdDuctorsManualON->setEnabled(false);
    cmdDuctorsManualOFF->setEnabled(false);
}

void frmColorControl::ManualClicked() {
    int mask = 0;
    for (int d = 0; d < kDuctors; ++d)
        if (chkDuctorManual[size_t(d)]->isChecked())
            mask |= 1 << d;
    RSComm& link = Shell().Link();
    if (link.OnlineMode && !link.CommError) {
        link.RSWrite(QStringLiteral("B61"), QString::number(mask));
        if (!mInRefresh)
            mFields->HoldRefresh();
    }
}

void frmColorControl::SetAllManual(bool on) {
    for (QCheckBox* b : chkDuctorManual)
        b->setChecked(on);
}

} // namespace quarvelta
