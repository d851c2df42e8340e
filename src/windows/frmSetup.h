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

// The Set-up Parameters window: the four cycling parameters and the feedback enable mask,
// live in the controller while online, in the working data set while offline (editable there
// when offline editing is on). An accepted change goes into the data set and, online, to the
// controller.
class frmSetup final : public RefreshingWindow, private EntryFieldClient {
    Q_OBJECT
public:
    static constexpr int kFieldCount = 4;  // txtSetup(0..3)
    static constexpr int kDuctorBoxes = 8; // chkFeedback(0..7)
    explicit frmSetup(ShellContext& shell, QWidget* parent = nullptr);

    const EntryFieldBinding& Fields() const { return *mFields; }
    const QString& DataRead() const { return mDataRead; }

private:
    // The refresh cycle.
    void PrepareOnline() override;
    void PrepareOffline() override;
    int OnlineStepCount() override { return kFieldCount + 1; }
    bool RefreshOnlineStep(int step) override;
    void RefreshOffline() override;

    // The entry fields.
    void CommitEntry(int i, int32_t value) override;
    void SpinnerChanged(int i) override;

    void EnableControls(bool enabled);
    void FeedbackClicked();
    void SetFeedbackMask(const QString& text);
    void ShowFeedbackMask(int32_t mask);

    std::array<QString, kFieldCount + 1> mSetupAddress;
    bool mUpdating = false;
    QString mDataRead;
    bool mOfflineEditingSeen = false;

    std::array<QGroupBox*, 2> fraSetup{};
    std::array<QLabel*, kFieldCount> lblDescription{};
    std::array<QLineEdit*, kFieldCount> txtSetup{};
    std::array<UpDownSpinner*, kFieldCount> updSetup{};
    std::array<QCheckBox*, kDuctorBoxes> chkFeedback{};
    QPushButton* cmdEnableFeedbackAll;
    QPushButton* cmdDisableFeedbackAll;
    QPushButton* cmdDefault;
    EntryFieldBinding* mFields;
};

} // namespace quarvelta
