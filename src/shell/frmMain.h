#pragma once
#include "shell/RefreshDriver.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quarvelta {

class frmMDIMain;

// The Main Display: the machine speed, the system message of the background update, and the
// alarm reset. It refreshes itself while it is the open child window.
class frmMain final : public QWidget, private RefreshClient {
    Q_OBJECT
public:
    explicit frmMain(frmMDIMain& main, QWidget* parent = nullptr);

    RefreshDriver& Refresh() { return *mRefresh; }
    const QString& DataRead() const { return mDataRead; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PrepareOnline() override;
    void PrepareOffline() override;
    void BeginPass() override;
    int OnlineStepCount() override { return 1; }
    bool RefreshOnlineStep(int step) override;
    void RefreshOffline() override {}
    void AlarmReset();

    frmMDIMain& mMain;
    QString mAddress; // the one address the window reads: the machine speed
    QString mDataRead;
    QString mShownMessage;
    RefreshDriver* mRefresh;

    QGroupBox* fraDisplay0;
    QGroupBox* fraDisplay1;
    QLabel* lblDisplay0;
    QPushButton* cmdAlarmReset;
    QPlainTextEdit* txtMessageDisplay;
    QPushButton* cmdDefault;
};

} // namespace quarvelta
