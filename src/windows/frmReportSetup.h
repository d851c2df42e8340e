#pragma once
#include <QDialog>

#include <array>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quarvelta {

class Prompts;
class ShellContext;
class modReport;

// "Report Set-up": which sections the report prints and which labels the label section covers.
// Ok stores the check boxes and options into the report options; a range accepted in a range
// box is stored at once, and Cancel does not undo it.
class frmReportSetup final : public QDialog {
    Q_OBJECT
public:
    explicit frmReportSetup(ShellContext& shell, QWidget* parent = nullptr);

    // Sets the range controls from the third check box.
    void SetLabelRangeState();

public slots:
    // Esc and the close box are Cancel.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void Load();
    void FullReport();
    void Ok();

    // A range box getting the focus, and its check before and after it loses the focus.
    void RangeBoxEntered(int i, Qt::FocusReason reason);
    bool CheckRange(int i);
    // The check of the range box that has the focus, before a control acts: true when there is
    // none or its entry is accepted.
    bool LeaveRangeBox();
    int RangeBoxIndex(const QObject* o) const;
    bool RangeBoxEvent(int i, QEvent* event);

    modReport& mReport;
    Prompts& mPrompts;
    // The last check of a range box failed: the focus it gets back is not an entry.
    bool mRangeRejected = false;
    bool mChecking = false;     // a check's message is open
    bool mSwallowPress = false; // the click that left a refused entry
    bool mClosing = false;

    std::array<QCheckBox*, 3> chkReportOptions{};
    std::array<QRadioButton*, 2> optLabels{};
    std::array<QLabel*, 2> lblLabels{};
    std::array<QLineEdit*, 2> txtLabels{};
    QButtonGroup* mLabelOptions = nullptr;
    QPushButton* cmdFullReport = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
};

} // namespace quarvelta
