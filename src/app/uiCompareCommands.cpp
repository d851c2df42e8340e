/*
 * Reads the controller's values, sets them against the working data set and boils the result down
 * to whether a download goes on. Both questions lead to ShowDifferences, which uploads into a
 * scratch modUtility through the progress window, compares, shows the result and returns an
 * Outcome. The shell lends the link, the prompts and the modal loop, and the download itself is
 * left to the caller.
 */
#include "app/uiCompareCommands.h"

#include "data/ControllerCompare.h"
#include "data/DataTransfer.h"
#include "data/ToolSettings.h"
#include "link/Prompts.h"
#include "link/RSComm.h"
#include "ui/ShellContext.h"
#include "windows/frmCompare.h"
#include "windows/frmProcessing.h"

namespace quarvelta {

CompareCommands::CompareCommands(ShellContext& shell, QWidget* parent)
    : mShell(shell), mParent(parent) {}

bool CompareCommands::CompareWithController(bool verify) {
    if (!mShell.SwitchToOnline())
        return false;
    // A cancelled or failed upload and a closed window all give false here, so the caller cannot
    // tell them apart.
    return ShowDifferences(kUploadAll, verify) == Outcome::Download;
}

bool CompareCommands::ConfirmDownload(int index, bool& verify) {
    Prompts& prompts = mShell.UserPrompts();
    for (;;) {
        Prompts::Extras extras;
        // Offline there is nothing to read the differences from.
        if (mShell.Link().OnlineMode)
            extras.offer = QString::fromLatin1(kOfferCaption);
        extras.checkBox = QString::fromLatin1(kVerifyCheckBox);
        extras.checked = verify;
        const PromptAnswer a =
            prompts.AskWithExtras(DownloadConfirmText(), QString::fromLatin1(kDownloadTitle),
                                  PromptIcon::Question, PromptButtons::YesNo, extras);
        // Copied back before the answer is looked at: the caller gets the state of the box even
        // after No, and a repeated question opens with it.
        verify = extras.checked;
        if (!extras.offerTaken)
            return a == PromptAnswer::Yes;
        // Reached only through the offer; a plain Yes or No has returned above without storing the
        // choice.
        KeepVerifyChoice(verify);
        switch (ShowDifferences(index, verify)) {
        case Outcome::Download:
            return true;
        case Outcome::Failed: // the progress window has said so (after a lost board the tool
                              // goes offline)
            return false;
        case Outcome::Closed:
            break; // the question again
        }
    }
}

void CompareCommands::KeepVerifyChoice(bool verify) {
    if (const std::optional<QString> why =
            KeepVerifyDataTransfers(mShell.Utility().ProgramDir(), verify))
        mShell.UserPrompts().Tell(QStringLiteral("The choice \"Verify data transfers\" could not "
                                                 "be kept for the next transfer:\r\n") +
                                      *why,
                                  QStringLiteral("QUARVELTA"), PromptIcon::Information);
}

CompareCommands::Outcome CompareCommands::ShowDifferences(int uploadMode, bool verify) {
    const modUtility& u = mShell.Utility();
    modUtility scratch;
    PrepareReadBack(scratch, u.gDataSet, uploadMode);
    frmProcessing progress(mShell.Link(), scratch, mShell.UserPrompts(), mParent);
    progress.SetVerify(verify);
    mShell.RunModal(progress);
    // Cancel is kept apart from failure because ConfirmDownload asks again after Closed but gives
    // up after Failed.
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
