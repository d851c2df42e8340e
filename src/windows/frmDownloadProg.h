#pragma once
#include "ui/StepRunner.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

class QLabel;
class QProgressBar;

namespace quarvelta {

class ProgramTransfer;
class Prompts;
class RSComm;

// The modal window a program transfer runs in: a download (mode 0, after DownloadFile and the
// main window's question) or an upload (mode 1, after UploadFile and InUploadMode(true)). Once
// shown it moves one record per event-loop turn; a 250 ms timer shows the address being sent or
// read, the records done and the time gone by. It closes itself when the transfer ends (a
// download with its verify, when asked for). Esc or the close box asks whether to stop; a
// stopped transfer is reported.
class frmDownloadProg final : public QDialog {
    Q_OBJECT
public:
    frmDownloadProg(RSComm& link, Prompts& prompts, QWidget* parent = nullptr);
    ~frmDownloadProg() override;

    // 0 = download (the default), 1 = upload; after loading, before showing.
    void SetTransferMode(int mode = 0);
    int TransferMode() const { return mMode; }
    // A download that finishes goes on with the verify: every byte sent is read back and
    // compared (the verify's message ends it). Before showing.
    void SetVerify(bool verify) { mVerify = verify; }
    bool Verifying() const { return mVerifying; }
    // The transfer, once the window has been shown (the verify, once it runs).
    ProgramTransfer* Transfer() const { return mTransfer.get(); }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    StepRunner::Next Step();
    void Tick();
    void Finish(bool stopped);
    void StartVerify();
    void ReportStop();
    bool Finishing() const;
    QString TransferName() const;  // "download"
    QString TransferTitle() const; // "Program Download"

    RSComm& mLink;
    Prompts& mPrompts;
    int mMode = 0;
    bool mVerify = false;
    bool mVerifying = false;
    std::unique_ptr<ProgramTransfer> mTransfer;
    StepRunner* mRunner = nullptr; // a child of this window: no record moves after it has gone
    bool mInStep = false;
    // The label follows the transfer only once it has passed its first checks, so a refused
    // transfer leaves the window as it opened.
    bool mStarted = false;
    QTimer Timer1;
    QElapsedTimer mElapsed;

    QLabel* lblWaitDisplay;
    QProgressBar* prgWaitDisplay;
    QLabel* lblElapsed;
};

} // namespace quarvelta
