#pragma once
#include "ui/uiRefreshingWindow.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quarvelta {

// The Main Display: the machine speed, the system message of the background update, and the
// alarm reset. It refreshes itself while it is the open child window.
class frmMain final : public RefreshingWindow {
    Q_OBJECT
public:
    explicit frmMain(ShellContext& shell, QWidget* parent = nullptr);

    const QString& DataRead() const { return mDataRead; }

private:
    void PrepareOnline() override;
    void PrepareOffline() override;
    void ShowSharedState() override;
    int OnlineStepCount() override { return 1; }
    bool RefreshOnlineStep(int step) override;
    void RefreshOffline() override {}
    void AlarmReset();

    QString mAddress; // the one address the window reads: the machine speed
    QString mDataRead;
    QString mShownMessage;

    QGroupBox* fraDisplay0;
    QGroupBox* fraDisplay1;
    QLabel* lblDisplay0;
    QPushButton* cmdAlarmReset;
    QPlainTextEdit* txtMessageDisplay;
    QPushButton* cmdDefault;
};

} // namespace quarvelta
