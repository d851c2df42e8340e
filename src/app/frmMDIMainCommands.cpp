// The main window's menu commands: modes, the transfers, window switching, help.
#include "app/frmMDIMain.h"
#include "app/uiCompareCommands.h"
#include "data/DataTransfer.h"
#include "data/Passcode.h"
#include "data/SetupFile.h"
#include "data/ShiftExport.h"
#include "data/ToolSettings.h"
#include "data/modUtility.h"
#include "link/Prompts.h"
#include "link/RSComm.h"
#include "ui/uiControlNames.h"
#include "ui/uiHelpViewer.h"
#include "windows/frmAbout.h"
#include "windows/frmLabelRange.h"
#include "windows/frmProcessing.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>

namespace quarvelta {

// --- Modes ---

void frmMDIMain::ViewOnline() {
    // A mode change asked for while the link is busy is dropped, not queued, so an operation under
    // way keeps the mode it started in.
    if (mShutDown || gRSComm->Busy())
        return;
    // SetCommMode takes no argument, so the flag has to hold the new mode before the call.
    gRSComm->OnlineMode = true;
    SetCommMode();
}

void frmMDIMain::ViewOffline() {
    if (mShutDown || gRSComm->Busy())
        return;
    gRSComm->OnlineMode = false;
    SetCommMode();
}

void frmMDIMain::ModePanelClicked() {
    if (mShutDown || gRSComm->Busy())
        return;
    gRSComm->OnlineMode = !gRSComm->OnlineMode;
    SetCommMode();
}

// Already online, it returns true without asking. A refused question returns false with the mode
// untouched, and the caller has to give up its work.
bool frmMDIMain::SwitchToOnline() {
    if (gRSComm->OnlineMode)
        return true;
    if (!AskSwitchOnline(mPrompts))
        return false;
    ViewOnline();
    return true;
}

// --- Data transfers ---

// The questions carry the "Verify data transfers" check box; the choice is kept for next time
// and is what Compare with Controller uses.
void frmMDIMain::UploadData(int index) {
    bool verify = KeptVerifyDataTransfers(mU.ProgramDir());
    if (!ConfirmTransfer(mPrompts, true, verify))
        return;
    // Kept only after the question was accepted: a cancelled transfer leaves the stored choice as
    // it was.
    mCompare->KeepVerifyChoice(verify);
    // Taken once, before the transfer starts, so it is the time of the confirmation and not of the
    // last value read.
    mU.gUploadNOW = GeneralDateNow();
    Transfer(index, verify);
}

void frmMDIMain::DownloadData(int index) {
    bool verify = KeptVerifyDataTransfers(mU.ProgramDir());
    if (!mCompare->ConfirmDownload(index, verify))
        return;
    mCompare->KeepVerifyChoice(verify);
    // Download modes are the menu index plus 10: Set-up Data, index 0, runs as mode 10, and All,
    // index 4, as mode 14. Uploads pass the index unchanged.
    Transfer(index + 10, verify);
}

void frmMDIMain::CompareWithController() {
    if (mShutDown || gRSComm->Busy())
        return;
    bool verify = KeptVerifyDataTransfers(mU.ProgramDir());
    // The differences were just shown: the question comes without the offer to show them.
    if (!mCompare->CompareWithController(verify) || !ConfirmTransfer(mPrompts, false, verify))
        return;
    mCompare->KeepVerifyChoice(verify);
    Transfer(kDownloadAll, verify);
}

void frmMDIMain::Transfer(int mode, bool verify) {
    if (!SwitchToOnline())
        return;
    // Neither dialog below is given the mode as an argument; it travels in the shared state and so
    // must be set before they are made.
    mU.gTransferMode = int16_t(mode);
    if (IsLabelTransfer(mode)) {
        frmLabelRange range(mU, this);
        RunModal(range);
    } else {
        // Clears what an earlier label transfer may have left. With the flag still true from a
        // cancelled label range, the next set-up transfer would end at the check below without
        // starting.
        mU.gTransferCancelled = false;
    }
    if (mU.gTransferCancelled)
        return;
    frmProcessing progress(*gRSComm, mU, mPrompts, this);
    // Has to come before RunModal, which returns only when the dialog is done.
    progress.SetVerify(verify);
    RunModal(progress);
}

// --- Files ---

void frmMDIMain::OpenFileAtStart(const QString& path) {
    if (!mShutDown)
        mFiles->FileOpen(path);
}

// --- Help ---

void frmMDIMain::HelpTopics() {
    ShowHelp(MainHelpViewer(), QString());
}

void frmMDIMain::ContextHelp(QWidget* w) {
    if (mShutDown)
        return;
    HelpViewer* viewer = nullptr;
    if (QWidget* modal = QApplication::activeModalWidget()) {
        // Finds the viewer that an earlier F1 made over this same dialog, so pressing it again
        // turns the page instead of stacking a second viewer.
        viewer = modal->findChild<HelpViewer*>(QString(), Qt::FindDirectChildrenOnly);
        if (viewer == nullptr) {
            viewer = new HelpViewer(modal);
            // Closed with the dialog; gone with it when the dialog is deleted.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                connect(dialog, &QDialog::finished, viewer, &QWidget::close);
        }
    } else {
        viewer = &MainHelpViewer();
    }
    ShowHelp(*viewer, HelpTopicAt(w));
}

// The pointer turns null by itself when the viewer is deleted, and the next call then makes a new
// one, owned by this window.
HelpViewer& frmMDIMain::MainHelpViewer() {
    if (mHelpViewer.isNull())
        mHelpViewer = new HelpViewer(this);
    return *mHelpViewer;
}

void frmMDIMain::ShowHelp(HelpViewer& viewer, const QString& topic) {
    if (!viewer.OpenPage(mHelpFile, topic)) {
        // The message names a file, so the part after # is cut off: a topic "a.htm#b" gives
        // "a.htm" in the manual's folder. An empty topic gives the manual itself.
        const QString page = topic.section(u'#', 0, 0);
        mPrompts.Tell(QStringLiteral("The help file cannot be opened:\r\n") +
                          (page.isEmpty() ? mHelpFile : QFileInfo(mHelpFile).dir().filePath(page)),
                      QStringLiteral("QUARVELTA"), PromptIcon::Information);
        return;
    }
    viewer.show();
    viewer.raise();
    viewer.activateWindow();
}

HelpViewer* frmMDIMain::Help() const {
    return mHelpViewer.data();
}

// --- Shift data export, colour-control passcode, About box ---

void frmMDIMain::ExportShiftData() {
    // The qualifier is needed: inside this class the plain name finds the member, which takes no
    // arguments and hides the free function.
    quarvelta::ExportShiftData(mU, mDialogs, mPrompts);
}

void frmMDIMain::ColorControlPasscode() {
    if (mShutDown || gRSComm->Busy() || !gRSComm->OnlineMode)
        return;
    ChangeColorControlPasscode(*gRSComm, mPrompts);
}

void frmMDIMain::HelpAbout() {
    if (mAbout.isNull())
        mAbout = new frmAbout(mPrompts, mU.ProgramDir(), this);
    mAbout->show();
    mAbout->raise();
    mAbout->activateWindow();
}

QWidget* frmMDIMain::AboutBox() const {
    return mAbout.data();
}

// --- Menus with a state of their own ---

void frmMDIMain::OfflineEditingChosen() {
    // Qt flips the mark before it emits triggered, so this already reads the new state.
    mU.gOfflineEditing = MenuItem(QStringLiteral("mnuEditOfflineEditing"))->isChecked();
}

// Qt has flipped the chosen item's mark by now. With window 0 open and item 2 chosen, the loop
// marks 0 alone again, and WindowSwitch(2) starts from marks that match the open window.
// setChecked does not emit triggered, so this does not call itself.
void frmMDIMain::WindowMenuChosen(int i) {
    // The check marks are the window switching's to set.
    for (int k = 0; k < kChildCount; ++k)
        MenuItem(Indexed("mnuWindowForm", k))->setChecked(k == mCurrentChild);
    WindowSwitch(i);
}

} // namespace quarvelta
