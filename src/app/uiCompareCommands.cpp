/*
 * Reads the controller's data into a scratch object, shows how it differs from the working set and
 * tells the caller whether to download; the download itself is the caller's to run. Both public
 * methods rely on ShowDifferences and its three outcomes. The full comparison treats everything
 * but Download as no, while the confirmation goes back to its question when the differences were
 * merely closed.
 */
#include "app/uiCompareCommands.h"

#include "data/ControllerCompare.h"
#include "data/DataTransfer.h"
#include "link/Prompts.h"
#include "link/RSComm.h"
#include "ui/ShellContext.h"
#include "windows/frmCompare.h"
#include "windows/frmProcessing.h"

namespace quarvelta {

CompareCommands::CompareCommands(ShellContext& shell, QWidget* parent)
    : mShell(shell), mParent(parent) {}

bool CompareCommands::CompareWithController() {
    if (!mShell.SwitchToOnline())
        return false;
    return ShowDifferences(kUploadAll) == Outcome::Download;
}

bool CompareCommands::ConfirmDownload(int index) {
    Prompts& prompts = mShell.UserPrompts();
    for (;;) {
        // Made anew for each round, so an offer taken in the last one does not carry over.
        Prompts::Extras extras;
        // Offline there is nothing to read the differences from.
        if (mShell.Link().OnlineMode)
            extras.offer = QString::fromLatin1(kOfferCaption);
        const PromptAnswer a =
            prompts.AskWithExtras(DownloadConfirmText(), QString::fromLatin1(kDownloadTitle),
                                  PromptIcon::Question, PromptButtons::YesNo, extras);
        if (!extras.offerTaken)
            return a == PromptAnswer::Yes;
        // The item index serves as upload mode here: item 2 is read back with mode 2, though its
        // download runs as mode 12.
        switch (ShowDifferences(index)) {
        case Outcome::Download:
            return true;
        case Outcome::Failed: // the progress window has said so; the tool goes offline
            return false;
        case Outcome::Closed:
            break; // the question again
        }
    }
}

CompareCommands::Outcome CompareCommands::ShowDifferences(int uploadMode) {
    const modUtility& u = mShell.Utility();
    modUtility scratch;
    PrepareReadBack(scratch, u.gDataSet, uploadMode);
    frmProcessing progress(mShell.Link(), scratch, mShell.UserPrompts(), mParent);
    mShell.RunModal(progress);
    // Cancelling the read-back counts as closing the window, so ConfirmDownload asks again; any
    // other unfinished result ends the command.
    if (progress.Result() == DataTransfer::Step::Cancelled)
        return Outcome::Closed;
    if (progress.Result() != DataTransfer::Step::Finished)
        return Outcome::Failed;
    const CompareResult result = CompareWithReadBack(scratch, progress.Transfer(), u.gDataSet);
    frmCompare window(result, u.gFileNameCaption, mParent);
    mShell.RunModal(window);
    return window.DownloadChosen() ? Outcome::Download : Outcome::Closed;
}

} // namespace quarvelta
