#pragma once
#include "data/DataTransfer.h"
#include "ui/StepRunner.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quarvelta {

class Prompts;
class RSComm;
class modUtility;

// The modal progress window of a data-set transfer (the mode in gTransferMode). Once shown it
// moves one item per event-loop turn, so Cancel and the rest of the tool stay responsive, and
// closes itself at the end.
class frmProcessing final : public QDialog {
    Q_OBJECT
public:
    frmProcessing(RSComm& link, modUtility& u, Prompts& prompts, QWidget* parent = nullptr);

    DataTransfer& Transfer() { return mTransfer; }
    // Before the window is shown: the transfer reads every value again, or reads back what it
    // wrote, and says which items differ (see DataTransfer::SetVerify).
    void SetVerify(bool on);
    // How the transfer ended (Continue while it runs).
    DataTransfer::Step Result() const { return mResult; }

public slots:
    // The close box and Esc cancel like the button: the window closes when the item in
    // progress is done.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    StepRunner::Next Step();
    void Finish(DataTransfer::Step result);

    Prompts& mPrompts;
    DataTransfer mTransfer;
    DataTransfer::Step mResult = DataTransfer::Step::Continue;
    StepRunner* mRunner; // a child of this window: no item moves after it has gone

    QLabel* lblProcessing;
    QProgressBar* prgProcessing;
    QPushButton* cmdCancel;
};

} // namespace quarvelta
