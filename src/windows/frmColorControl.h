#pragma once
#include "data/ColorControl.h"
#include "ui/uiEntryField.h"
#include "ui/uiRefreshingWindow.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quarvelta {

class StepRunner;

// The Color Control window. Left: the ON and CYCLE durations of the eight ductors for one
// label, with their colour densities; online the controller's working durations, each accepted
// change written to the working value and to the label's stored entry, and a new label number
// recalled from the label store into the working durations. Offline: the label's items of the
// working data set. Right, online only: the solenoid response times of one station, the
// controller's mode, and the ductors switched on by hand in manual mode.
class frmColorControl final : public RefreshingWindow, private EntryFieldClient {
    Q_OBJECT
public:
    static constexpr int kDurationFields = 16; // txtColorCtrl(0..15)
    static constexpr int kLabelField = 16;     // txtColorCtrl(16)
    static constexpr int kStationField = 17;   // txtColorCtrl(17)
    static constexpr int kFieldCount = 18;
    static constexpr int kAddressCount = 20; // mColorAddress(0..19)
    explicit frmColorControl(ShellContext& shell, QWidget* parent = nullptr);

    const EntryFieldBinding& Fields() const { return *mFields; }
    // A recall holds the fields (no lost-focus commits, no refresh pass) until it ends or
    // the user confirms or abandons another entry.
    bool Recalling() const;
    // The recall's runner is running (it ends after the step that finishes the recall).
    bool RecallRunning() const;
    const QString& DataRead() const { return mDataRead; }

private:
    // The frames, built in the order of the focus chain.
    void BuildDurationFrame();
    void BuildResponseFrame();
    void BuildStatusFrame();
    void BuildManualFrame();
    void LayOut();
    QWidget* BindField(QWidget& frame, int i, int low, int high, bool duration);
    // lblDescription(0..16) in index order.
    std::array<QLabel*, 17> Captions() const;

    // The refresh cycle: F119, W686, then the twenty addresses.
    void PrepareOnline() override;
    void PrepareOffline() override;
    void BeginPass() override { mPrepareRequests = 0; }
    // After a preparation its own requests come first, one per step.
    int OnlineStepCount() override { return mPrepareRequests + 2 + kAddressCount; }
    bool PrepareStep(int step);
    bool RefreshOnlineStep(int step) override;
    bool ReadAccess();
    bool ReadLabelInUse();
    void RefreshOffline() override;
    void ShowOnlineItem(int i);
    void ShowMode(int32_t mode);
    void ShowManualMask(int32_t mask);

    // The entry fields.
    void CommitEntry(int i, int32_t value) override;
    void CommitDuration(int i, int32_t value);
    void CommitLabel(int32_t value);
    void BeforeEditing(int i) override;
    void PrepareRange(int i) override;
    bool LostFocusRuns(int /*i*/) override { return !Recalling(); }
    EnterMove OnEnter(int i) override;
    void OnEscape(int i) override;
    void SpinnerChanged(int i) override;

    // The label recall: the window feeds the machine and makes its requests, one per turn.
    void StartRecall(int32_t label);
    // Back online after a recall was cut off: which label is only partly in the controller,
    // and whether to recall it again.
    void OfferRecallAgain();
    bool RecallTurn(); // false: the recall is over
    bool PerformRecallRequest(const LabelRecall::Request& r);
    void EndRecall();

    // The right-hand frames.
    void SetManualAccess(bool enabled);
    void ClearManual();
    void ManualClicked();
    void SetAllManual(bool on);

    void SetLabel(int32_t label);
    void ShowDensity(int d);
    void EnableLabelNumber(bool enabled);
    void EnableAll(bool enabled);

    std::array<QString, kAddressCount> mColorAddress;
    int32_t mLabelNumber = 0;
    int mLabelBase = 14;
    int32_t mMaxOnDuration = 0;
    int32_t mMaxCycleDuration = 0;
    bool mLabelAccess = false;
    bool mLabelByEnter = false;
    bool mInRefresh = false;
    bool mOfflineEditingSeen = false;
    QString mDataRead;
    int mPrepareRequests = 0; // steps of this pass that finish the online preparation

    StepRunner* mRecall;
    LabelRecall mLabelRecall;

    // fraColorCtrl(0..3)
    QGroupBox* fraDurations;
    QGroupBox* fraStatus;
    QGroupBox* fraResponse;
    QGroupBox* fraManual;
    // lblDescription(0..16)
    std::array<QLabel*, kDuctors> lblDuctor{}; // "#&1:" .. "#&8:"
    QLabel* lblLabelNumber;
    QLabel* lblOnHeading;
    QLabel* lblCycleHeading;
    QLabel* lblDensityHeading;
    QLabel* lblModeCaption;
    QLabel* lblAutoOnCaption;
    QLabel* lblStationCaption;
    QLabel* lblOnResponseCaption;
    QLabel* lblOffResponseCaption;
    // lblStatus(0..3)
    QLabel* lblOnResponse;
    QLabel* lblOffResponse;
    QLabel* lblMode;
    QLabel* lblAutoOn;

    std::array<QLineEdit*, kFieldCount> txtColorCtrl{};
    std::array<UpDownSpinner*, kFieldCount> updColorCtrl{};
    std::array<QLabel*, kDuctors> lblColorCtrl{};
    std::array<QCheckBox*, kDuctors> chkDuctorManual{};
    QPushButton* cmdDuctorsManualON;
    QPushButton* cmdDuctorsManualOFF;
    QPushButton* cmdDefault;
    EntryFieldBinding* mFields;
};

} // namespace quarvelta
