/*
 * Runs a data-set transfer behind a modal progress window. The constructor starts the transfer,
 * and showing the window starts the runner, which calls Step() turn after turn. Step() has the
 * transfer do its next item, brings the bar up to date and goes on for as long as the answer is
 * Continue. Any other answer goes to Finish(), which stops the runner, keeps the result, reports a
 * failure and closes the window.
 */
#include "windows/frmProcessing.h"

#include "data/modUtility.h"
#include "ui/uiUtility.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarvelta {
// u.gTransferMode must be set before construction: the title, the transfer and the status text are
// all taken from it here.
frmProcessing::frmProcessing(RSComm& link, modUtility& u, Prompts& prompts, QWidget* parent)
    : QDialog(parent), mPrompts(prompts), mTransfer(link, u),
      mRunner(new StepRunner(link, *this, [this] { return Step(); })) {
    setObjectName(QStringLiteral("frmProcessing"));
    // The window has no caption of its own: its title bar names the transfer, not the program.
    setWindowTitle(QLatin1String(IsUpload(u.gTransferMode) ? kUploadTitle : kDownloadTitle));
    setModal(true);

    auto* frame = new QGroupBox(QStringLiteral("Processing Request:"), this);
    frame->setObjectName(QStringLiteral("fraProcessing"));
    lblProcessing = new QLabel(frame);
    lblProcessing->setObjectName(QStringLiteral("lblProcessing"));
    prgProcessing = new QProgressBar(frame);
    prgProcessing->setObjectName(QStringLiteral("prgProcessing"));
    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(lblProcessing);
    inner->addWidget(prgProcessing);

    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { mTransfer.Cancel(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    setMinimumWidth(380);

    mTransfer.Start(u.gTransferMode);
    prgProcessing->setMinimum(0);
    // At least 1, because a QProgressBar whose minimum and maximum are both 0 shows a busy
    // animation instead of a value.
    prgProcessing->setMaximum(std::max(mTransfer.Maximum(), 1));
    prgProcessing->setValue(0);
    lblProcessing->setText(TransferStatusText(u.gTransferMode));

    adjustSize();
    CenterForm(*this);
}

void frmProcessing::SetVerify(bool on) {
    mTransfer.SetVerify(on);
    prgProcessing->setMaximum(std::max(mTransfer.Maximum(), 1));
}

void frmProcessing::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    mRunner->Start(); // once: a running runner ignores it
}

// QDialog::reject() is left out on purpose, so the window stays open until a later Step() gets the
// final answer.
void frmProcessing::reject() {
    mTransfer.Cancel();
}

StepRunner::Next frmProcessing::Step() {
    const DataTransfer::Step s = mTransfer.Next();
    // Clamped because QProgressBar ignores a value above its maximum and would keep the old one.
    prgProcessing->setValue(std::min(mTransfer.Progress(), prgProcessing->maximum()));
    if (mTransfer.Verifying() && lblProcessing->text() != mTransfer.StatusText())
        lblProcessing->setText(mTransfer.StatusText());
    if (s == DataTransfer::Step::Continue)
        return StepRunner::Next::Now;
    Finish(s);
    return StepRunner::Next::Stop;
}

void frmProcessing::Finish(DataTransfer::Step result) {
    // Stopped before a message is shown, so that no further step runs while it is open.
    mRunner->Stop();
    mResult = result;
    if (result == DataTransfer::Step::Failed)
        ShowTransferError(mPrompts);
    else if (result == DataTransfer::Step::NotVerified)
        ShowVerifyFailure(mPrompts, mTransfer);
    hide();
    // Accepted however the transfer ended, so a caller must look at Result() to tell success from
    // failure.
    done(QDialog::Accepted);
}

} // namespace quarvelta
