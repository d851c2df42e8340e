/*
 * Edits the ON and CYCLE durations of eight ductors for one label, shows solenoid response times
 * and status, and switches ductors by hand. Online, RefreshOnlineStep makes at most one request
 * per step: first the preparation, then the label access, the label in use and the items of
 * mColorAddress. Offline, RefreshOffline fills the same fields from the data set. An accepted
 * entry reaches CommitEntry, which updates the data set for durations and label and, online,
 * writes to the controller. A new label online starts a recall, which pauses the refresh, takes
 * one request per RecallTurn and ends in EndRecall.
 */
#include "windows/frmColorControl.h"

#include "data/ColorControl.h"
#include "data/DataSet.h"
#include "data/modUtility.h"
#include "link/Prompts.h"
#include "link/RSComm.h"
#include "ui/StepRunner.h"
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

#include <algorithm>
#include <optional>

namespace quarvelta {
namespace {

const QString kTitle = QStringLiteral("Color Control");
// Step numbers after the preparation requests have been subtracted; from kFirstItemStep on, the
// step minus 2 is the index into mColorAddress.
constexpr int kAccessStep = 0, kLabelStep = 1, kFirstItemStep = 2;
// The window's array sizes must match the data module's counts, since one index runs through both;
// a mismatch stops the build.
static_assert(frmColorControl::kAddressCount == kColorAddressCount);
static_assert(frmColorControl::kDurationFields == kDurationCount);

QLabel* Caption(QWidget& parent, int index, const QString& text) {
    auto* label = new QLabel(text, &parent);
    label->setObjectName(Indexed("lblDescription", index));
    return label;
}

QLabel* StatusValue(QWidget& parent, int index, const QString& text) {
    auto* label = new QLabel(text, &parent);
    label->setObjectName(Indexed("lblStatus", index));
    return label;
}

QGroupBox* Frame(QWidget& parent, int index, const char* caption) {
    auto* frame = new QGroupBox(QLatin1String(caption), &parent);
    frame->setObjectName(Indexed("fraColorCtrl", index));
    return frame;
}

} // namespace

frmColorControl::frmColorControl(ShellContext& shell, QWidget* parent)
    : RefreshingWindow(shell, parent), mLabelRecall(shell.Utility().gDataSet) {
    setObjectName(QStringLiteral("frmColorControl"));
    setWindowTitle(kTitle);
    const modUtility& u = Shell().Utility();
    // Taken before the frames are built: BuildDurationFrame uses both maxima as the upper limits
    // of its fields.
    mMaxCycleDuration = u.gDataSet.Value[size_t(kItemMaxCycle)];
    mMaxOnDuration = u.gDataSet.Value[size_t(kItemMaxOn)];
    SetLabel(u.gDataSet.Value[size_t(kItemLabelNumber)]);
    mColorAddress = ColorAddresses();

    cmdDefault = MakeFocusSink(*this);
    mFields = new EntryFieldBinding(*this, *this, shell.UserPrompts(), *cmdDefault);
    mRecall = new StepRunner(shell.Link(), *this, [this] {
        return RecallTurn() ? StepRunner::Next::Now : StepRunner::Next::Stop;
    });

    fraDurations = Frame(*this, 0, "Color Control");
    fraStatus = Frame(*this, 1, "Ductor Status");
    fraResponse = Frame(*this, 2, "Solenoid Response Time");
    fraManual = Frame(*this, 3, "Ductors Manual Control");
    // Fields are bound in index order (0..17).
    BuildDurationFrame();
    // Binds field 17, so it has to follow BuildDurationFrame with fields 0 to 16; Bind is given no
    // index of its own.
    BuildResponseFrame();
    BuildStatusFrame();
    BuildManualFrame();
    LayOut();
}

// --- Frames ---

QWidget* frmColorControl::BindField(QWidget& frame, int i, int low, int high, bool duration) {
    const EntryFieldWidgets w = MakeEntryField(frame, QStringLiteral("ColorCtrl"), i, low, high);
    w.row->setFixedWidth(80);
    EntryFieldOptions options(kTitle);
    options.skipUnchanged = duration;
    options.entryValueFollowsCommit = true;
    mFields->Bind(*w.text, *w.spinner, options);
    txtColorCtrl[size_t(i)] = w.text;
    updColorCtrl[size_t(i)] = w.spinner;
    return w.row;
}

// Left: the label number, then a row per ductor: its ON and CYCLE durations and density.
void frmColorControl::BuildDurationFrame() {
    QGroupBox& frame = *fraDurations;
    // ON fields are 0 to 7 and CYCLE fields 8 to 15, so two loops keep the binding in index order:
    // ductor 3 has fields 2 and 10. The rows are kept in arrays because the grid is filled ductor
    // by ductor later.
    std::array<QWidget*, kDuctors> onRows{}, cycleRows{};
    for (int d = 0; d < kDuctors; ++d) {
        onRows[size_t(d)] = BindField(frame, d, 0, mMaxOnDuration, true);
        // The text becomes "#&1:" for the first ductor, so Alt+1 goes to its ON field through the
        // buddy.
        lblDuctor[size_t(d)] = Caption(frame, d, QStringLiteral("#&%1:").arg(d + 1));
        lblDuctor[size_t(d)]->setBuddy(txtColorCtrl[size_t(d)]);
    }
    for (int d = 0; d < kDuctors; ++d)
        cycleRows[size_t(d)] =
            BindField(frame, kDuctors + d, kCycleMargin, mMaxCycleDuration, true);
    QWidget* labelRow = BindField(frame, kLabelField, 0, kLabelCount - 1, false);
    lblLabelNumber = Caption(frame, 8, QStringLiteral("&Label Number:"));
    lblLabelNumber->setBuddy(txtColorCtrl[kLabelField]);
    lblOnHeading = Caption(frame, 9, QStringLiteral("ON Duration (0.1 cans)"));
    lblCycleHeading = Caption(frame, 10, QStringLiteral("CYCLE Duration (0.1 cans)"));
    lblDensityHeading = Caption(frame, 11, QStringLiteral("Color Density"));

    auto* grid = new QGridLayout(&frame);
    grid->addWidget(lblLabelNumber, 0, 0, 1, 2);
    grid->addWidget(labelRow, 0, 2);
    int column = 1;
    for (QLabel* heading : {lblOnHeading, lblCycleHeading, lblDensityHeading}) {
        heading->setWordWrap(true);
        grid->addWidget(heading, 1, column++);
    }
    for (int d = 0; d < kDuctors; ++d) {
        lblColorCtrl[size_t(d)] = new QLabel(QStringLiteral("0"), &frame);
        lblColorCtrl[size_t(d)]->setObjectName(Indexed("lblColorCtrl", d));
        grid->addWidget(lblDuctor[size_t(d)], 2 + d, 0);
        grid->addWidget(onRows[size_t(d)], 2 + d, 1);
        grid->addWidget(cycleRows[size_t(d)], 2 + d, 2);
        grid->addWidget(lblColorCtrl[size_t(d)], 2 + d, 3);
    }
    grid->setRowStretch(2 + kDuctors, 1);
}

// The station whose solenoid response times are shown.
void frmColorControl::BuildResponseFrame() {
    QGroupBox& frame = *fraResponse;
    QWidget* stationRow = BindField(frame, kStationField, 1, kDuctors, false);
    txtColorCtrl[kStationField]->setText(QStringLiteral("1"));
    lblStationCaption = Caption(frame, 14, QStringLiteral("&Station Number:"));
    lblStationCaption->setBuddy(txtColorCtrl[kStationField]);
    lblOnResponseCaption =
        Caption(frame, 15, QStringLiteral("Solenoid \"ON\" Response Time (msec):"));
    lblOffResponseCaption =
        Caption(frame, 16, QStringLiteral("Solenoid \"OFF\" Response Time (msec):"));
    lblOnResponse = StatusValue(frame, 0, QStringLiteral("0"));
    lblOffResponse = StatusValue(frame, 1, QStringLiteral("0"));
    auto* grid = new QGridLayout(&frame);
    grid->addWidget(lblStationCaption, 0, 0);
    grid->addWidget(stationRow, 0, 1);
    grid->addWidget(lblOnResponseCaption, 1, 0);
    grid->addWidget(lblOnResponse, 1, 1);
    grid->addWidget(lblOffResponseCaption, 2, 0);
    grid->addWidget(lblOffResponse, 2, 1);
}

void frmColorControl::BuildStatusFrame() {
    QGroupBox& frame = *fraStatus;
    lblModeCaption = Caption(frame, 12, QStringLiteral("Operational Mode:"));
    lblAutoOnCaption = Caption(frame, 13, QStringLiteral("Ductors Auto ON:"));
    lblMode = StatusValue(frame, 2, QStringLiteral("-"));
    lblAutoOn = StatusValue(frame, 3, QStringLiteral("-"));
    auto* grid = new QGridLayout(&frame);
    grid->addWidget(lblModeCaption, 0, 0);
    grid->addWidget(lblMode, 0, 1);
    grid->addWidget(lblAutoOnCaption, 1, 0);
    grid->addWidget(lblAutoOn, 1, 1);
}

void frmColorControl::BuildManualFrame() {
    QGroupBox& frame = *fraManual;
    auto* boxes = new QHBoxLayout;
    for (int d = 0; d < kDuctors; ++d) {
        auto* box = new QCheckBox(QString::number(d + 1), &frame);
        box->setObjectName(Indexed("chkDuctorManual", d));
        // Every change of state writes the mask, whoever made it (a click, a button, the
        // refresh): the controller follows the boxes box by box.
        connect(box, &QCheckBox::toggled, this, &frmColorControl::ManualClicked);
        boxes->addWidget(box);
        chkDuctorManual[size_t(d)] = box;
    }
    cmdDuctorsManualON = new QPushButton(QStringLiteral("Ductors O&N All"), &frame);
    cmdDuctorsManualON->setObjectName(QStringLiteral("cmdDuctorsManualON"));
    cmdDuctorsManualOFF = new QPushButton(QStringLiteral("D&uctors O&FF All"), &frame);
    cmdDuctorsManualOFF->setObjectName(QStringLiteral("cmdDuctorsManualOFF"));
    connect(cmdDuctorsManualON, &QPushButton::clicked, this, [this] { SetAllManual(true); });
    connect(cmdDuctorsManualOFF, &QPushButton::clicked, this, [this] { SetAllManual(false); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdDuctorsManualON);
    buttons->addStretch(1);
    buttons->addWidget(cmdDuctorsManualOFF);
    auto* column = new QVBoxLayout(&frame);
    column->addLayout(boxes);
    column->addLayout(buttons);
}

// The durations on the left, the three frames stacked on the right.
void frmColorControl::LayOut() {
    auto* right = new QVBoxLayout;
    right->addWidget(fraResponse);
    right->addWidget(fraStatus);
    right->addWidget(fraManual);
    right->addStretch(1);
    // Tab goes along a ductor's row (ON, then CYCLE) and then to the next row.
    QWidget* previous = txtColorCtrl[kLabelField];
    for (int d = 0; d < kDuctors; ++d)
        for (QWidget* next : {txtColorCtrl[size_t(d)], txtColorCtrl[size_t(kDuctors + d)]}) {
            setTabOrder(previous, next);
            previous = next;
        }
    setTabOrder(previous, txtColorCtrl[kStationField]);

    auto* page = new QHBoxLayout(this);
    page->addWidget(fraDurations, 0, Qt::AlignTop);
    page->addLayout(right);
    page->addStretch(1);
}

// Eight ductor captions followed by nine others fill the 17 places. EnableAll uses the result, so
// a caption added to the window needs an entry here and both array sizes raised by one.
std::array<QLabel*, 17> frmColorControl::Captions() const {
    std::array<QLabel*, 17> all{};
    std::copy(lblDuctor.begin(), lblDuctor.end(), all.begin());
    const std::array<QLabel*, 9> rest = {
        lblLabelNumber,    lblOnHeading,         lblCycleHeading,
        lblDensityHeading, lblModeCaption,       lblAutoOnCaption,
        lblStationCaption, lblOnResponseCaption, lblOffResponseCaption};
    std::copy(rest.begin(), rest.end(), all.begin() + kDuctors);
    return all;
}

// Not the same as RecallRunning: this asks whether the recall still holds the fields, a hold that
// OnEnter and OnEscape can release, while RecallRunning asks whether its runner is working.
bool frmColorControl::Recalling() const {
    return mLabelRecall.HoldsFields();
}

bool frmColorControl::RecallRunning() const {
    return mRecall->Running();
}

void frmColorControl::SetLabel(int32_t label) {
    // Number and base change together, because mLabelBase + i is the data set index of duration
    // field i for this label.
    mLabelNumber = LabelIndex(label);
    mLabelBase = LabelBase(mLabelNumber);
}

void frmColorControl::ShowDensity(int d) {
    // Reads both texts of the ductor, ON at d and CYCLE at d + 8, so both have to be shown before
    // the call.
    lblColorCtrl[size_t(d)]->setText(ColorDensity(IntegerValue(txtColorCtrl[size_t(d)]->text()),
                                                  IntegerValue(txtColorCtrl[size_t(d + 8)]->text()),
                                                  mMaxOnDuration));
}

// --- Preparation ---

void frmColorControl::EnableLabelNumber(bool enabled) {
    lblLabelNumber->setEnabled(enabled);
    txtColorCtrl[kLabelField]->setEnabled(enabled);
    updColorCtrl[kLabelField]->setEnabled(enabled);
}

void frmColorControl::EnableAll(bool enabled) {
    // Widgets are switched one by one besides their frames, because in Qt a child disabled on its
    // own stays disabled when its parent is enabled again.
    for (QGroupBox* f : {fraDurations, fraStatus, fraResponse, fraManual})
        f->setEnabled(enabled);
    for (int i = 0; i < kFieldCount; ++i) {
        txtColorCtrl[size_t(i)]->setEnabled(enabled);
        updColorCtrl[size_t(i)]->setEnabled(enabled);
    }
    for (QLabel* l : Captions())
        l->setEnabled(enabled);
    for (QLabel* l : lblColorCtrl)
        l->setEnabled(enabled);
    for (QLabel* l : {lblOnResponse, lblOffResponse, lblMode, lblAutoOn})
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
    // A failed request stops the rest of the preparation, not the pass: its reads fail too
    // and the next pass takes the tool offline.
    if (link.CommError)
        return true;
    if (step == 0)
        link.RSWrite(color_address::kStation, txtColorCtrl[kStationField]->text());
    else if (step == 1 || step == 2) {
        const QString v = link.RSRead(step == 1 ? color_address::kMaxCycle : color_address::kMaxOn);
        if (!link.CommError && link.LastResult() == LinkResult::Ok) // else the last maximum holds
            (step == 1 ? mMaxCycleDuration : mMaxOnDuration) = IntegerValue(v);
    }
    return true;
}

void frmColorControl::PrepareOffline() {
    mFields->AbandonEditing();
    // Remembers the setting this state was built for; RefreshOffline asks for a new preparation
    // when the setting no longer matches.
    mOfflineEditingSeen = Shell().Utility().gOfflineEditing;
    EnableAll(false);
    if (!mOfflineEditingSeen)
        return;
    // The left frame only: the right-hand frames are online only.
    fraDurations->setEnabled(true);
    // Up to and including the label field, which leaves out the station.
    for (int i = 0; i <= kLabelField; ++i) {
        txtColorCtrl[size_t(i)]->setEnabled(true);
        updColorCtrl[size_t(i)]->setEnabled(true);
    }
    for (QLabel* l : lblDuctor)
        l->setEnabled(true);
    for (QLabel* l : {lblLabelNumber, lblOnHeading, lblCycleHeading, lblDensityHeading})
        l->setEnabled(true);
    for (QLabel* l : lblColorCtrl)
        l->setEnabled(true);
}

// --- Refresh ---

bool frmColorControl::RefreshOnlineStep(int step) {
    // With three preparation requests, steps 0 to 2 go to PrepareStep; step 3 becomes 0, the
    // access, step 4 the label and step 5 item 0.
    if (step < mPrepareRequests)
        return PrepareStep(step);
    step -= mPrepareRequests;
    // While a recall holds the fields nothing is read here, so the refresh cannot overwrite the
    // dashes and values the recall puts in.
    if (Recalling())
        return false;
    if (step == kAccessStep)
        return ReadAccess();
    if (step == kLabelStep)
        return ReadLabelInUse();
    const int i = step - kFirstItemStep;
    RSComm& link = Shell().Link();
    mDataRead = link.RSRead(mColorAddress[size_t(i)]);
    // A communication error gives false; a single lost answer counts as a finished step.
    if (link.CommError)
        return false;
    if (link.LastResult() != LinkResult::Ok)
        return true; // not read (its answer was lost): the field keeps what it showed
    // ShowOnlineItem may toggle manual boxes, which calls ManualClicked at once; the flag tells it
    // that the refresh made the change.
    mInRefresh = true;
    ShowOnlineItem(i);
    mInRefresh = false;
    return true;
}

bool frmColorControl::ReadAccess() {
    RSComm& link = Shell().Link();
    const QString access = link.RSRead(color_address::kAccess);
    if (link.CommError)
        return false;
    if (link.LastResult() != LinkResult::Ok)
        return true; // not read: the access stays as it was
    // Access is any number above 0. It opens the label number here, and ShowMode and
    // ShowManualMask read the flag later for the manual boxes.
    mLabelAccess = NumericValue(access) > 0;
    EnableLabelNumber(mLabelAccess);
    if (mLabelAccess)
        OfferRecallAgain();
    return true;
}

bool frmColorControl::ReadLabelInUse() {
    // A number being typed stays, and with it mLabelNumber and mLabelBase.
    if (mFields->State().Editing(kLabelField))
        return true;
    RSComm& link = Shell().Link();
    const QString label = link.RSRead(color_address::kLabelInUse);
    if (link.CommError)
        return false;
    if (link.LastResult() != LinkResult::Ok)
        return true; // not read: the label in use stays as it was
    txtColorCtrl[kLabelField]->setText(label);
    SetLabel(IntegerValue(label));
    Shell().Utility().gDataSet.Value[size_t(kItemLabelNumber)] = mLabelNumber;
    return true;
}

void frmColorControl::ShowOnlineItem(int i) {
    if (i < kDurationFields) {
        if (mFields->State().Editing(i))
            return;
        txtColorCtrl[size_t(i)]->setText(mDataRead);
        // The CYCLE text is the later of the pair to be read, so the density is worked out then:
        // item 10 gives ductor index 2, from fields 2 and 10.
        if (i >= kDuctors)
            ShowDensity(i - kDuctors);
    } else if (i == kOnResponseItem) {
        lblOnResponse->setText(mDataRead);
    } else if (i == kOffResponseItem) {
        lblOffResponse->setText(mDataRead);
    } else if (i == kModeItem) {
        ShowMode(IntegerValue(mDataRead));
    } else if (i == kManualMaskItem) {
        ShowManualMask(IntegerValue(mDataRead));
    }
}

void frmColorControl::ShowMode(int32_t mode) {
    // Bit value 1 wins over 2 for the mode text, and 4 is independent: 5 shows AUTO and ON, 6
    // shows MAN and ON, 0 shows OFF twice.
    lblMode->setText((mode & 1) != 0   ? QStringLiteral("AUTO")
                     : (mode & 2) != 0 ? QStringLiteral("MAN")
                                       : QStringLiteral("OFF"));
    lblAutoOn->setText((mode & 4) != 0 ? QStringLiteral("ON") : QStringLiteral("OFF"));
    // Mode 6 contains 2, so the manual boxes open if label access was granted; without access they
    // are left to ShowManualMask, which clears them.
    if ((mode & 2) != 0) {
        if (mLabelAccess)
            SetManualAccess(true);
    } else {
        ClearManual();
    }
}

void frmColorControl::ShowManualMask(int32_t mask) {
    if (!mLabelAccess) {
        ClearManual();
        return;
    }
    // Mask 5 ticks ductors 1 and 3. setChecked signals only a box whose state changes, so a mask
    // equal to the one shown causes no write.
    for (int d = 0; d < kDuctors; ++d)
        chkDuctorManual[size_t(d)]->setChecked((mask & (1 << d)) != 0);
}

void frmColorControl::RefreshOffline() {
    modUtility& u = Shell().Utility();
    // The setting can change while the tool stays offline, and then the enabled fields have to be
    // set up again.
    if (u.gOfflineEditing != mOfflineEditingSeen) {
        mOfflineEditingSeen = u.gOfflineEditing;
        Refresh().Reprepare();
    }
    mMaxCycleDuration = u.gDataSet.Value[size_t(kItemMaxCycle)];
    mMaxOnDuration = u.gDataSet.Value[size_t(kItemMaxOn)];
    // Offline the label field itself is the source of the number. It is taken before the loop,
    // which reads the durations at mLabelBase + i.
    if (!mFields->State().Editing(kLabelField))
        SetLabel(IntegerValue(txtColorCtrl[kLabelField]->text()));
    u.gDataSet.Value[size_t(kItemLabelNumber)] = mLabelNumber;
    for (int i = 0; i < kDurationFields; ++i) {
        if (mFields->State().Editing(i))
            continue;
        txtColorCtrl[size_t(i)]->setText(QString::number(u.gDataSet.Value[size_t(mLabelBase + i)]));
        if (i >= kDuctors)
            ShowDensity(i - kDuctors);
    }
}

// --- Entries ---

void frmColorControl::BeforeEditing(int i) {
    // The station keeps its text; the other fields get a fresh value, from the data set offline
    // and from the controller online. When that read fails, the field keeps what it showed.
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
            link.RSRead(i == kLabelField ? color_address::kLabelInUse : mColorAddress[size_t(i)]);
        if (!link.CommError && link.LastResult() == LinkResult::Ok)
            field.setText(v);
    }
}

void frmColorControl::PrepareRange(int i) {
    // Label and station keep the limits they were bound with. An ON duration's limits depend on
    // the CYCLE text of the same ductor and the reverse, so they are worked out anew here: field 2
    // uses field 10, and field 10 uses field 2.
    if (i >= kDurationFields)
        return;
    const DurationRange r =
        i < kDuctors
            ? OnRange(IntegerValue(txtColorCtrl[size_t(kDuctors + i)]->text()), mMaxOnDuration)
            : CycleRange(IntegerValue(txtColorCtrl[size_t(i - kDuctors)]->text()),
                         mMaxCycleDuration);
    mFields->Spinner(i).SetRange(r.low, r.high);
}

EnterMove frmColorControl::OnEnter(int i) {
    if (i == kLabelField) {
        // EndRecall looks at this flag to move the focus to ductor 1. Online the focus waits in
        // the sink until then; offline a new label starts no recall, so Enter goes on like Tab.
        mLabelByEnter = true;
        return Shell().Link().OnlineMode ? EnterMove::FocusSink : EnterMove::Tab;
    }
    mLabelRecall.ReleaseFields();
    return EnterMove::Tab;
}

void frmColorControl::OnEscape(int) {
    mLabelByEnter = false;
    mLabelRecall.ReleaseFields();
}

void frmColorControl::SpinnerChanged(int i) {
    mFields->State().CheckAndCommit(i);
}

// Durations and label have methods of their own. The station goes out here as a bit of one byte:
// station 3 is 1 << 2 = 4.
void frmColorControl::CommitEntry(int i, int32_t value) {
    RSComm& link = Shell().Link();
    if (i < kDurationFields) {
        CommitDuration(i, value);
    } else if (i == kLabelField) {
        CommitLabel(value);
    } else if (i == kStationField) {
        // Every accepted station is written, even while CommError is set: the board selects
        // the solenoid whose response times it reports.
        if (link.OnlineMode)
            link.RSWrite(color_address::kStation,
                         QString::number((int64_t(1) << ((value - 1) & 31)) & 255));
    }
}

// To the data set; online also to the working value and to the label's stored entry.
void frmColorControl::CommitDuration(int i, int32_t value) {
    modUtility& u = Shell().Utility();
    RSComm& link = Shell().Link();
    const QString text = QString::number(value);
    u.gDataSet.Value[size_t(mLabelBase + i)] = value;
    if (!link.OnlineMode || link.CommError)
        return;
    // The working value goes first. If that write fails, the label's stored entry in the
    // controller is not touched.
    link.RSWrite(mColorAddress[size_t(i)], text);
    ShowDensity(i % kDuctors);
    if (!link.CommError)
        link.RSWrite(u.gDataSet.Address[size_t(mLabelBase + i)], text);
}

void frmColorControl::CommitLabel(int32_t value) {
    RSComm& link = Shell().Link();
    const bool changed = value != mFields->State().EntryValue(kLabelField);
    Shell().Utility().gDataSet.Value[size_t(kItemLabelNumber)] = value;
    if (!link.OnlineMode) {
        // The field Enter moves on to shows the new label's item at once, not the old one's.
        SetLabel(value);
        return;
    }
    if (link.CommError)
        return;
    // Three cases are left: a recall in progress takes over the new number, a changed number
    // starts a recall, and an unchanged one is just written again.
    if (RecallRunning()) {
        // A new number during a recall, typed or spun: written on the recall's next turn,
        // then the recall starts again with it.
        mLabelRecall.NewLabel(value);
    } else if (changed) {
        StartRecall(value);
    } else {
        link.RSWrite(color_address::kLabelInUse, QString::number(value));
        // No recall runs here, so EndRecall does no more than move the focus to ductor 1 if Enter
        // committed the number.
        EndRecall();
    }
}

// --- Label recall ---

// The number goes out as the recall's first request, on a turn of its own: the key or spin
// that committed it may share its turn with a step of the refresh.
void frmColorControl::StartRecall(int32_t label) {
    // The recall's state is set up before the runner starts, since RecallTurn asks it for the next
    // request.
    mLabelRecall.Start(label, mMaxOnDuration, mMaxCycleDuration);
    // A dash marks a field whose new value has not been written yet; PerformRecallRequest replaces
    // it field by field.
    for (int i = 0; i < kDurationFields; ++i)
        txtColorCtrl[size_t(i)]->setText(QStringLiteral("-"));
    for (QLabel* density : lblColorCtrl)
        density->setText(QStringLiteral("-"));
    // EndRecall resumes what is paused here, as long as the runner is still running when it is
    // called.
    Refresh().Pause();
    mRecall->Start();
}

// Asked once, on the first pass with label access after the cut: the controller's label in use
// and its working durations may belong to two labels.
void frmColorControl::OfferRecallAgain() {
    const std::optional<int32_t> cut = mLabelRecall.CutLabel();
    if (!cut)
        return;
    // Forgotten before the question is put, so a No is not followed by the same question on the
    // next pass.
    mLabelRecall.ForgetCut();
    const QString label = QString::number(*cut);
    if (Shell().UserPrompts().Ask(
            QStringLiteral("Label %1 is only partly in the controller.\r\n\r\nIts recall was cut "
                           "off when the tool went offline: some of the working durations may "
                           "still be those of the label in use before.\r\n\r\nDo you wish to "
                           "recall label %1 again?")
                .arg(label),
            kTitle, PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    txtColorCtrl[kLabelField]->setText(label);
    SetLabel(*cut);
    Shell().Utility().gDataSet.Value[size_t(kItemLabelNumber)] = mLabelNumber;
    StartRecall(*cut);
}

// One request per turn; the end (and the focus move to ductor 1, which reads that field
// again) on a turn of its own.
bool frmColorControl::RecallTurn() {
    // A closed link or window is reported before Next is asked, so that the next request already
    // takes it into account.
    if (!Shell().Link().OnlineMode)
        mLabelRecall.LinkClosed();
    else if (!Refresh().Active())
        mLabelRecall.WindowClosed();
    const LabelRecall::Request r = mLabelRecall.Next();
    if (r.kind != LabelRecall::Request::Kind::End)
        mLabelRecall.Done(PerformRecallRequest(r), mDataRead);
    if (mLabelRecall.Running())
        return true;
    // Called before false is returned: the runner still counts as running, and EndRecall needs
    // that to resume the refresh.
    EndRecall();
    return false;
}

// False when the request failed, or was not made because an earlier one had failed.
bool frmColorControl::PerformRecallRequest(const LabelRecall::Request& r) {
    RSComm& link = Shell().Link();
    // Noted before the request, so that once CommError is set the remaining requests are skipped
    // and reported as failed.
    const bool linkHolds = !link.CommError;
    if (linkHolds && r.kind == LabelRecall::Request::Kind::ReadStored)
        mDataRead = link.RSRead(r.address);
    else if (linkHolds)
        link.RSWrite(r.address, r.value);
    // A stored value whose answer was lost was not read: the recall must not write it.
    const bool ok = !link.CommError && (r.kind != LabelRecall::Request::Kind::ReadStored ||
                                        link.LastResult() == LinkResult::Ok);
    // The field shows the value only after the write went through; after a failure it keeps its
    // text. Editing ends in both cases.
    if (r.kind == LabelRecall::Request::Kind::WriteWorking) {
        if (ok) {
            txtColorCtrl[size_t(r.field)]->setText(r.value);
            if (r.field >= kDuctors)
                ShowDensity(r.field - kDuctors);
        }
        mFields->State().EndEditing(r.field);
    }
    return ok;
}

void frmColorControl::EndRecall() {
    // Called from the recall's last step (its runner stops on return) or with no recall running.
    if (mRecall->Running())
        Refresh().Resume();
    // OnEnter sets the flag. It is cleared before the focus moves, since the move can start
    // editing in field 0 and call back into this window.
    if (mLabelByEnter) {
        mLabelByEnter = false;
        txtColorCtrl[0]->setFocus(Qt::OtherFocusReason);
    }
}

// --- Manual control ---

void frmColorControl::SetManualAccess(bool enabled) {
    fraManual->setEnabled(enabled);
    for (QCheckBox* b : chkDuctorManual)
        b->setEnabled(enabled);
    cmdDuctorsManualON->setEnabled(enabled);
    cmdDuctorsManualOFF->setEnabled(enabled);
}

// Unticking emits toggled, so on a working link this also writes masks: with ductors 1 and 3
// ticked (5), the writes are 4 and then 0.
void frmColorControl::ClearManual() {
    fraManual->setEnabled(false);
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
        link.RSWrite(color_address::kManualMask, QString::number(mask));
        // A change by the user holds the refresh; one made while the refresh shows a mask does
        // not, or the refresh would hold itself.
        if (!mInRefresh)
            mFields->HoldRefresh();
    }
}

// Each box that changes writes its own mask. From all off, ON sends 1, 3, 7 and so on up to 255,
// eight writes in all on a working link; boxes already in the wanted state send nothing.
void frmColorControl::SetAllManual(bool on) {
    for (QCheckBox* b : chkDuctorManual)
        b->setChecked(on);
}

} // namespace quarvelta
