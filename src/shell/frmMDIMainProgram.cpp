// The main window's commands for the link's own windows: the comm port settings, and the
// program download and upload in their progress window.
#include "link/Prompts.h"
#include "link/RSComm.h"
#include "link/frmDownloadProg.h"
#include "link/frmSetupComm.h"
#include "shell/FileDialogs.h"
#include "shell/frmMDIMain.h"
#include "shell/modUtility.h"

#include <QDir>
#include <QFileInfo>

namespace quarvelta {
namespace {

constexpr const char* kProgramFileFilter = "Kaldex Files(*.kdx)|*.kdx|";

} // namespace

void frmMDIMain::CommPortSettings() {
    if (mShutDown || gRSComm->Busy())
        return;
    frmSetupComm settings(*this, this);
    settings.SetProbePorts(mProbePorts);
    RunModal(settings);
}

void frmMDIMain::DownloadProgram() {
    if (mShutDown || gRSComm->Busy() || !SwitchToOnline())
        return;
    const std::optional<QString> path =
        mDialogs.OpenFile(QStringLiteral("Download Program"),
                          QString::fromLatin1(kProgramFileFilter), mU.gProgramFilePath);
    if (!path)
        return;
    mU.gProgramFilePath = *path;
    gRSComm->DownloadFile(mU.gProgramFilePath);
    if (!gRSComm->ValidProgram())
        return;
    if (mPrompts.Ask(QStringLiteral("You are about to download \"%1\" to the R2600.\r\n\r\nDo you "
                                    "wish to continue?")
                         .arg(QFileInfo(mU.gProgramFilePath).fileName()),
                     QStringLiteral("Program Download"), PromptIcon::Question,
                     PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    RunProgramTransfer(0);
}

// The board's program into the file set of a program file: the board type comes from that
// (existing) .kdx file; its .rev, .hex and, for configuration boards, .lcf are written.
void frmMDIMain::UploadProgram() {
    if (mShutDown || gRSComm->Busy() || !SwitchToOnline())
        return;
    const std::optional<QString> chosen =
        mDialogs.SaveFile(QStringLiteral("Upload Program"), QString::fromLatin1(kProgramFileFilter),
                          mU.gProgramFilePath);
    if (!chosen)
        return;
    QString path = *chosen;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".kdx");
    if (!QFileInfo(path).isFile()) {
        mPrompts.Tell(QStringLiteral("%1 does not exist.\r\n\r\nThe board type of an upload is "
                                     "taken from the program file (.kdx) of the set: choose an "
                                     "existing program file.")
                          .arg(QDir::toNativeSeparators(path)),
                      QStringLiteral("Program Upload"), PromptIcon::Information);
        return;
    }
    gRSComm->UploadFile(path);
    gRSComm->InUploadMode(true);
    RunProgramTransfer(1);
}

// The background update leaves the board alone for the length of the transfer.
void frmMDIMain::RunProgramTransfer(int mode) {
    mBackgroundTimer.stop();
    {
        frmDownloadProg progress(*gRSComm, mPrompts, this);
        progress.SetTransferMode(mode);
        RunModal(progress);
    }
    if (!mShutDown)
        mBackgroundTimer.start();
    SetCommMode();
}

} // namespace quarvelta
