/*
 * Shows a frameless modal box and runs the caller's job from a timer, so that the box is on the
 * screen before the work starts. Showing the box arms the timer with a fallback delay, painting it
 * shortens that delay to nothing, and the timeout runs the job and then closes the dialog as
 * accepted. mDone is shared by all three steps and limits the job to one run per box.
 */
#include "windows/frmWaitDisplay.h"

#include "ui/uiUtility.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace quarvelta {
namespace {

// If the platform never paints the box (no screen), the work starts after this long anyway.
constexpr int kUnpaintedStartMs = 250;

} // namespace

frmWaitDisplay::frmWaitDisplay(int waitMode, std::function<void()> job, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), mWaitMode(waitMode),
      mJob(std::move(job)) {
    setObjectName(QStringLiteral("frmWaitDisplay"));
    setModal(true);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("fraWaitDisplay"));
    frame->setFrameStyle(QFrame::Box | QFrame::Raised);
    frame->setLineWidth(2);
    lblWaitDisplay = new QLabel(frame);
    lblWaitDisplay->setObjectName(QStringLiteral("lblWaitDisplay"));
    lblWaitDisplay->setAlignment(Qt::AlignCenter);
    lblWaitDisplay->setText(mWaitMode == kPrintReport
                                ? QStringLiteral("Generating Report, Please Standby ...")
                                : QStringLiteral("Please Standby ..."));
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(32, 24, 32, 24);
    inner->addWidget(lblWaitDisplay);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    setMinimumWidth(340);
    adjustSize();
    CenterForm(*this);

    mStart.setSingleShot(true);
    connect(&mStart, &QTimer::timeout, this, &frmWaitDisplay::RunReport);
}

QString frmWaitDisplay::Text() const {
    return lblWaitDisplay->text();
}

void frmWaitDisplay::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A paint may already have armed the timer with no delay; the check keeps the longer fallback
    // from replacing it.
    if (!mDone && !mStart.isActive())
        mStart.start(kUnpaintedStartMs);
}

void frmWaitDisplay::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // The painted box reaches the screen when control is back in the event loop.
    if (!mDone)
        mStart.start(0);
}

void frmWaitDisplay::RunReport() {
    if (mDone)
        return;
    // Set before the job runs: a job that lets events through can repaint the box, and paintEvent
    // would then arm the timer for a second run.
    mDone = true;
    // In another wait mode, or with an empty function, the box just closes.
    if (mWaitMode == kPrintReport && mJob)
        mJob();
    hide();
    // Ends exec(); reject() is overridden to do nothing and could not.
    done(QDialog::Accepted);
}

} // namespace quarvelta
