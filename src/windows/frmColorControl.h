#pragma once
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
    bool Recalling() const { return mRecalling; }
    // The recall's runner is running (it ends after the step that finishes the recall).
    bool RecallRunning() const;
    const QString& DataRead() const { return mDataRead; }

private:
    // The refresh cycle: F119, W686, then the twenty addresses.
    void PrepareOnline() override;
    void PrepareOffline() override;
    void BeginPass() override { mPrepareRequests = 0; }
    // After a preparation its own requests come first, one per step.
    int OnlineStepCount() override { return mPrepareRequests + 2 + kAddressCount; }
    bool PrepareStep(int step);
    bool RefreshOnlineStep(int step) override;
    void RefreshOffline() override;
    void ShowOnlineItem(int i);

    // The entry fields.
    void CommitEntry(int i, int32_t value) override;
    void BeforeEditing(int i) override;
    void PrepareRange(int i) override;
    bool LostFocusRuns(int /*i*/) override { return !mRecalling; }
    EnterMove OnEnter(int i) override;
    void OnEscape(int i) override;
    void SpinnerChanged(int i) override;

    // The label recall, one request per turn.
    void RecallLabel();
    bool RecallStep();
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
    bool mRecalling = false;
    bool mLabelSpun = false;
    bool mLabelByEnter = false;
    bool mInRefresh = false;
    bool mOfflineEditingSeen = false;
    QString mDataRead;

    // The recall's place.
    StepRunner* mRecall;
    int mRecallItem = 0;
    int mRecallBase = 14;
    int mPrepareRequests = 0;     // steps of this pass that finish the online preparation
    bool mRecallWriteDue = false; // the item's read is done, its write comes next
    QString mLabelWriteDue;       // a label number accepted online, not yet written to W686
    QString mRecallValue;         // what the write puts into the working value
    std::array<int32_t, 8> mRecalledOn{};

    std::array<QGroupBox*, 4> fraColorCtrl{};
    std::array<QLabel*, 17> lblDescription{};
    std::array<QLineEdit*, kFieldCount> txtColorCtrl{};
    std::array<UpDownSpinner*, kFieldCount> updColorCtrl{};
    std::array<QLabel*, 8> lblColorCtrl{};
    std::array<QLabel*, 4> lblStatus{};
    std::array<QCheckBox*, 8> chkDuctorManual{};
    QPushButton* cmdDuctorsManualON;
    QPushButton* cmdDuctorsManualOFF;
    QPushButton* cmdDefault;
    EntryFieldBinding* mFields;
};

} // namespace quarvelta
