#pragma once
#include "targetboard/FaultDiagnosis.h"
#include "targetboard/TargetBoard.h"
#include "ui/uiEntryField.h"
#include "ui/uiRefreshingWindow.h"

#include <QDateTime>

#include <array>
#include <functional>
#include <optional>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace quarvelta {

class StepRunner;

// The Target Board Interface: the board's faults and network errors, the program identity in
// the board beside the one on disk, its network addresses and its clock. A modal window with
// its own refresh cycle; it brings the link online when it opens.
class frmTargetBoard final : public RefreshingDialog, private EntryFieldClient {
    Q_OBJECT
public:
    explicit frmTargetBoard(ShellContext& shell, QWidget* parent = nullptr);

    // Prepares the window for a (validated) program file and shows it modally until it is
    // closed. False, after the "InitializeForm" message, when its revision file cannot be used:
    // the window is then not shown.
    static bool InitializeForm(ShellContext& shell, const QString& programFilePath,
                               QWidget* parent = nullptr);
    // The preparation alone (tests show the window themselves).
    bool Prepare(const QString& programFilePath);

    // The computer's clock, replaceable by a test.
    void SetClock(std::function<QDateTime()> now) { mNow = std::move(now); }

    int BoardCode() const { return mBoardCode; }
    const EntryFieldBinding& Fields() const { return *mFields; }
    // The first pass (or a fault reset followed by one) is running.
    bool FirstPassRunning() const;

    // The buttons' actions.
    void GoOnline();
    void SetToCurrentTime();
    void SetToCurrentDate();
    void ResetFaults();

private:
    // The refresh cycle.
    void BeginPass() override;
    void PrepareOnline() override;
    void PrepareOffline() override;
    int OnlineStepCount() override { return kTargetFieldCount; }
    bool RefreshOnlineStep(int step) override;
    void RefreshOffline() override {}

    // The entry fields.
    void CommitEntry(int i, int32_t value) override;
    void SpinnerChanged(int i) override;

    // The first pass (and the reset before it) on the window's own step runner.
    enum class Phase { Idle, Reset, Faults, Ident };
    void StartFirstPass();
    StepRunner::Next FirstPassStep();
    StepRunner::Next ResetStep();
    StepRunner::Next FaultStep();
    StepRunner::Next IdentStep();
    StepRunner::Next EndFirstPass();
    void ShowFaultTab(const FaultTab& tab);
    void HoldCycle(bool hold);

    void BuildFaultPage(QWidget& page);
    void BuildIdentPage(QWidget& page);
    void BuildAddressPage(QWidget& page);
    void BuildClockPage(QWidget& page);
    void AddField(QWidget& parent, int i);
    void ShowField(int i, bool shown);
    void EnableField(int i, bool enabled);
    void EnableClockRows(bool enabled);
    void ShowClock();
    void WriteClock(ClockSet set);

    int mBoardCode = 'D';
    BoardRules mRules{};
    DiskIdent mDisk;
    QString mDataRead;
    std::function<QDateTime()> mNow = [] { return QDateTime::currentDateTime(); };
    int mLastSecond = -1;
    bool mWentOnline = false;

    StepRunner* mFirstPass;
    Phase mPhase = Phase::Idle;
    std::optional<FaultStatusPass> mFaultPass;
    std::optional<FaultReset> mReset;
    int mIdentByte = 0;
    bool mCycleHeld = false;
    bool mFaultErrorShown = false; // in this online period

    QTabWidget* tabTargetBoard;
    std::array<QWidget*, 4> fraTargetBoard{};
    std::array<QGroupBox*, 5> fraDescription{};
    std::array<QLabel*, kFaultItemCount> lblTargetBoard{};
    std::array<QPlainTextEdit*, kFaultItemCount> txtTargetBoard{}; // none for the slot (2)
    std::array<QLabel*, 3> lblRevIdentInPLC{};
    std::array<QLabel*, 5> lblRevIdentOnDisk{};
    std::array<QLabel*, kTargetFieldCount> lblSetupDesc{};
    std::array<QLineEdit*, kTargetFieldCount> txtSetup{};
    std::array<UpDownSpinner*, kTargetFieldCount> updSetup{};
    QLabel* lblNetworkAddComment;
    QLabel* lblTargetBoardTime;
    QLabel* lblTargetBoardDate;
    QLabel* lblCurrTime;
    QLabel* lblCurrDate;
    QPushButton* cmdSetToCurrTime;
    QPushButton* cmdSetToCurrDate;
    QPushButton* cmdResetFaults;
    QPushButton* cmdGoOnline;
    QPushButton* cmdOk;
    QPushButton* cmdDefault;
    EntryFieldBinding* mFields;
};

} // namespace quarvelta
