/*
 * Runs a program transfer step by step inside a modal dialog and shows how far it has got. The
 * first show event creates the download or upload object and a StepRunner, which calls Step; Step
 * advances the transfer and tells the runner whether to go on. A finished download may be replaced
 * by a verify, which runs through the same Step and display. The timer only refreshes the display.
 * Closing goes through Finish, while reject merely asks for a cancel that a later step acts on.
 */
#include "windows/frmDownloadProg.h"

#include "link/ProgramTransfer.h"
#include "link/ProgramVerify.h"
#include "link/Prompts.h"
#include "link/RSComm.h"
#include "ui/uiUtility.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace quarvelta {
namespace {

// Affects only how often the display is refreshed; the pace of the transfer is set by the runner.
constexpr int kTimerMs = 250;

// Minutes are not carried into hours: 125000 ms gives "2:05" and 3725000 ms gives "62:05".
QString ElapsedText(qint64 ms) {
    const qint64 s = ms / 1000;
    return QStringLiteral("Elapsed time: %1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

frmDownloadProg::frmDownloadProg(RSComm& link, Prompts& prompts, QWidget* parent)
    : QDialog(parent), mLink(link), mPrompts(prompts) {
    setObjectName(QStringLiteral("frmDownloadProg"));
    setModal(true);

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("fraWaitDisplay"));
    lblWaitDisplay = new QLabel(QStringLiteral("Sending Program at Address: 0000H"), frame);
    lblWaitDisplay->setObjectName(QStringLiteral("lblWaitDisplay"));
    prgWaitDisplay = new QProgressBar(frame);
    prgWaitDisplay->setObjectName(QStringLiteral("prgWaitDisplay"));
    // A range of 0 to 1 shows an empty bar while the total is unknown; with 0 to 0 Qt would show a
    // moving busy bar.
    prgWaitDisplay->setRange(0, 1);
    prgWaitDisplay->setValue(0);
    prgWaitDisplay->setFormat(QStringLiteral("%v of %m records"));
    lblElapsed = new QLabel(ElapsedText(0), frame);
    lblElapsed->setObjectName(QStringLiteral("lblElapsed"));
    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(lblWaitDisplay);
    inner->addWidget(prgWaitDisplay);
    inner->addWidget(lblElapsed);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    setMinimumWidth(380);

    // Timer1 is a member that also has a parent. Members are destroyed before the QObject base
    // deletes its children, and the timer then leaves the child list, so it is not deleted twice.
    Timer1.setParent(this);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(kTimerMs);
    connect(&Timer1, &QTimer::timeout, this, [this] { Tick(); });

    // Needs lblWaitDisplay to exist, since it writes the label as well as the title. Sizing and
    // centring follow once the texts are set.
    SetTransferMode(0);
    adjustSize();
    CenterForm(*this);
}

// Defined here because the header only declares ProgramTransfer, and unique_ptr needs the complete
// type to delete it.
frmDownloadProg::~frmDownloadProg() = default;

void frmDownloadProg::SetTransferMode(int mode) {
    // Any value other than 1 counts as a download.
    mMode = mode == 1 ? 1 : 0;
    lblWaitDisplay->setText(mMode == 0 ? QStringLiteral("Sending Program at Address: ")
                                       : QStringLiteral("Reading Program at Address: "));
    // The window has no caption of its own: its title bar names the transfer, not the program.
    setWindowTitle(TransferTitle());
}

QString frmDownloadProg::TransferName() const {
    // Tested before mMode, which is still 0 while a download is being verified.
    if (mVerifying)
        return QStringLiteral("verify");
    return mMode == 0 ? QStringLiteral("download") : QStringLiteral("upload");
}

QString frmDownloadProg::TransferTitle() const {
    if (mVerifying)
        return QStringLiteral("Program Verify");
    return mMode == 0 ? QStringLiteral("Program Download") : QStringLiteral("Program Upload");
}

// Activation: the transfer starts (once).
void frmDownloadProg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can be shown more than once, for example when it is restored after being minimised;
    // an existing transfer must not be started again.
    if (mTransfer)
        return;
    if (mMode == 0)
        mTransfer = std::make_unique<ProgramDownload>(mLink);
    else
        mTransfer = std::make_unique<ProgramUpload>(mLink);
    // Step dereferences mTransfer and Tick reads mElapsed, so the transfer is created and the
    // clock started before the timer and runner begin.
    mRunner = new StepRunner(mLink, *this, [this] { return Step(); });
    mElapsed.start();
    Timer1.start();
    mRunner->Start();
}

StepRunner::Next frmDownloadProg::Step() {
    // Next() may put up a message, and the user can then press Esc while the step is still on the
    // stack. The flag lets reject recognise that case.
    mInStep = true;
    const ProgramTransfer::Step s = mTransfer->Next();
    mInStep = false;
    if (s == ProgramTransfer::Step::Continue) {
        mStarted = true;
        if (const int pause = mTransfer->PauseLeftMs(); pause > 0)
            mRunner->NextTurnAfter(pause); // the board settles: no turn is needed meanwhile
        return StepRunner::Next::Now;
    }
    // Only a completed download leads to a verify. The mVerifying test keeps a finished verify
    // from starting another one.
    if (s == ProgramTransfer::Step::Finished && mMode == 0 && mVerify && !mVerifying) {
        StartVerify();
        return StepRunner::Next::Now;
    }
    // Only a cancelled transfer gets the report from this window; other endings close it without
    // one.
    Finish(s == ProgramTransfer::Step::Cancelled);
    return StepRunner::Next::Stop;
}

// The download has ended with every record in the board: what it sent is read back next.
void frmDownloadProg::StartVerify() {
    // The cast holds because Step calls this only in mode 0 and before mVerifying is set, when
    // mTransfer is still the ProgramDownload.
    const auto& download = static_cast<const ProgramDownload&>(*mTransfer);
    std::unique_ptr<ProgramTransfer> verify =
        std::make_unique<ProgramVerify>(mLink, ProgramVerify::PlanAfter(download, mLink));
    // This destroys the download, so the plan has to be taken from it first; the reference above
    // must not be used afterwards.
    mTransfer = std::move(verify);
    mVerifying = true;
    // The title depends on mVerifying, so the flag is set first.
    setWindowTitle(TransferTitle());
    lblWaitDisplay->setText(QStringLiteral("Verifying Program at Address: "));
    prgWaitDisplay->setRange(0, 1);
    prgWaitDisplay->setValue(0);
}

void frmDownloadProg::Tick() {
    if (!mTransfer)
        return;
    if (mStarted) {
        const QString text = mTransfer->ProgressText();
        if (!text.isEmpty())
            lblWaitDisplay->setText(text);
    }
    if (const int total = mTransfer->RecordsTotal(); total > 0) {
        // The maximum is raised before the value, because QProgressBar ignores a value outside its
        // range. The min() has the same purpose: 12 done of 10 is shown as 10.
        prgWaitDisplay->setMaximum(total);
        prgWaitDisplay->setValue(std::min(mTransfer->RecordsDone(), total));
    }
    lblElapsed->setText(ElapsedText(mElapsed.elapsed()));
}

void frmDownloadProg::Finish(bool stopped) {
    // The runner and timer stop before the report opens, since its message may process events and
    // no further step or tick should run behind it.
    mRunner->Stop();
    Timer1.stop();
    if (stopped)
        ReportStop();
    // Reset only after ReportStop, whose wording depends on the mode.
    mMode = 0;
    hide();
    // Calls done() because reject() is overridden and never closes the window. The result is
    // Accepted for a stopped transfer too, so it does not tell the caller how the transfer ended.
    done(QDialog::Accepted);
}

// What a stopped transfer has left, said plainly.
void frmDownloadProg::ReportStop() {
    // During a verify mTransfer is the verify object, so these counts are records checked, not
    // records sent.
    const int done = mTransfer->RecordsDone();
    QString text;
    if (mVerifying) {
        text = QStringLiteral("Program not verified.\r\n\r\nThe verify was stopped after %1 of %2 "
                              "records: the program in the board has been checked only in part.")
                   .arg(done)
                   .arg(mTransfer->RecordsTotal());
    } else if (mMode == 0) {
        text = done > 0 ? QStringLiteral("Program not loaded.\r\n\r\nThe download was stopped "
                                         "after %1 of %2 records: the board does not hold a "
                                         "complete program. Download the program again.")
                              .arg(done)
                              .arg(mTransfer->RecordsTotal())
                        : QStringLiteral("Program not loaded.\r\n\r\nThe download was stopped "
                                         "before any record was sent: the board keeps the "
                                         "program it had.");
    } else {
        text = QStringLiteral("Program not uploaded.\r\n\r\nThe upload was stopped; no file was "
                              "written.");
    }
    // This note and the offline one are independent, and both can follow the main text.
    if (mLink.CommError)
        text += QStringLiteral("\r\n\r\nThe board did not answer while the %1 was being stopped.")
                    .arg(TransferName());
    if (!mLink.OnlineMode)
        text += QStringLiteral("\r\n\r\nThe tool is offline.");
    mPrompts.Tell(text, TransferTitle(), PromptIcon::Warning);
}

// Every record is in the board or the file: what is left runs to its end by itself.
bool frmDownloadProg::Finishing() const {
    // Without the total > 0 test, 0 of 0 records would count as finishing and Esc would be ignored
    // before the total is known.
    const int total = mTransfer->RecordsTotal();
    return total > 0 && mTransfer->RecordsDone() >= total;
}

// Esc and the close box ask whether to stop; the window closes when the transfer has stopped.
void frmDownloadProg::reject() {
    if (!mTransfer || mTransfer->Ended() || Finishing())
        return;
    if (mInStep) { // from a message of the transfer itself: it stops once that step is done
        mTransfer->Cancel();
        return;
    }
    mRunner->Pause(); // nothing moves while the question is open
    const QString consequence =
        mVerifying   ? QStringLiteral("\r\n\r\nThe program in the board will not be checked "
                                        "completely.")
        : mMode == 0 ? QStringLiteral("\r\n\r\nThe program will not be loaded.")
                     : QStringLiteral("\r\n\r\nNo file will be written.");
    const PromptAnswer a = mPrompts.Ask(
        QStringLiteral("Do you wish to stop the program %1?").arg(TransferName()) + consequence,
        TransferTitle(), PromptIcon::Warning, PromptButtons::YesNo);
    // Resumes whatever the answer was: after No the transfer goes on, and after Yes it still needs
    // a turn to carry out the cancel.
    mRunner->Resume();
    // Ended() is checked again because it was last tested before the question was opened.
    if (a == PromptAnswer::Yes && !mTransfer->Ended()) {
        mTransfer->Cancel();
        mRunner->Wake(); // a pause in progress need not run out first
    }
}

} // namespace quarvelta
