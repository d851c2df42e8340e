// The main window's commands for the link's own windows: the comm port settings, and the
// program download (with its verify) and upload in their progress window, and the Target Board
// Interface.
#include "app/frmMDIMain.h"
#include "data/FileDialogs.h"
#include "data/ToolSettings.h"
#include "data/modUtility.h"
#include "link/Prompts.h"
#include "link/RSComm.h"
#include "windows/frmDownloadProg.h"
#include "windows/frmSetupComm.h"
#include "windows/frmTargetBoard.h"

#include <QDir>
#include <QFileInfo>

namespace quarvelta {
namespace {

constexpr const char* kProgramFileFilter = "Kaldex Files(*.kdx)|*.kdx|";

// The question before files of the set are replaced, in the words the file dialog uses for one
// file: "P.rev and P.hex already exist.\r\nDo you want to replace them?".
QString ReplaceQuestion(const QStringList& files) {
    QStringList names;
    for (const QString& f : files)
        names << QFileInfo(f).fileName();
    if (names.size() == 1)
        return QStringLiteral("%1 already exists.\r\nDo you want to replace it?").arg(names[0]);
    const QString last = names.takeLast();
    return QStringLiteral("%1 and %2 already exist.\r\nDo you want to replace them?")
        .arg(names.join(QStringLiteral(", ")), last);
}

} // namespace

void frmMDIMain::CommPortSettings() {
    if (mShutDown || gRSComm->Busy())
        return;
    frmSetupComm settings(*this, this);
    settings.SetProbePorts(mProbePorts);
    RunModal(settings);
}

// The program file dialog and the link's check of the chosen set; false when the command ends.
bool frmMDIMain::ChooseProgramFile(const QString& title) {
    const std::optional<QString> path =
        mDialogs.OpenFile(title, QString::fromLatin1(kProgramFileFilter), mU.gProgramFilePath);
    if (!path)
        return false;
    mU.gProgramFilePath = *path;
    gRSComm->DownloadFile(mU.gProgramFilePath);
    return gRSComm->ValidProgram();
}

// Works offline without a prompt: the window brings the link online by itself.
void frmMDIMain::TargetBoardInterface() {
    if (mShutDown || gRSComm->Busy() ||
        !ChooseProgramFile(QStringLiteral("Target Board Interface")))
        return;
    frmTargetBoard::InitializeForm(*this, mU.gProgramFilePath, this);
}

void frmMDIMain::DownloadProgram() {
    if (mShutDown || gRSComm->Busy() || !SwitchToOnline())
        return;
    if (!ChooseProgramFile(QStringLiteral("Download Program")))
        return;
    // The question offers the read-back of the program; the choice is kept for next time.
    const QString settingsPath = ToolSettingsPath(mU.ProgramDir());
    ToolSettings settings = ReadToolSettings(ToolSettingsReadPath(mU.ProgramDir()));
    Prompts::Extras extras;
    extras.checkBox = QStringLiteral("&Verify after download");
    extras.checked = settings.verifyAfterDownload;
    if (mPrompts.AskWithExtras(QStringLiteral("You are about to download \"%1\" to the R2600.\r\n"
                                              "\r\nDo you wish to continue?")
                                   .arg(QFileInfo(mU.gProgramFilePath).fileName()),
                               QStringLiteral("Program Download"), PromptIcon::Question,
                               PromptButtons::YesNo, extras) != PromptAnswer::Yes)
        return;
    if (extras.checked != settings.verifyAfterDownload) {
        settings.verifyAfterDownload = extras.checked;
        if (const std::optional<QString> why = WriteToolSettings(settingsPath, settings))
            mPrompts.Tell(QStringLiteral("The choice \"Verify after download\" could not be kept "
                                         "for the next download:\r\n") +
                              *why,
                          QStringLiteral("QUARVELTA"), PromptIcon::Information);
    }
    RunProgramTransfer(0, extras.checked);
}

// The board's program into the file set of a program file: the board type comes from that
// (existing) .kdx file; its .rev, .hex and, for configuration boards, .lcf are written.
void frmMDIMain::UploadProgram() {
    if (mShutDown || gRSComm->Busy() || !SwitchToOnline())
        return;
    const QString title = QStringLiteral("Upload Program");
    QString initial = mU.gProgramFilePath;
    for (;;) {
        // The chosen .kdx is read, not replaced: the question names the files that are.
        const std::optional<QString> chosen =
            mDialogs.SaveBesideFile(title, QString::fromLatin1(kProgramFileFilter), initial);
        if (!chosen)
            return;
        QString path = *chosen;
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".kdx");
        if (!QFileInfo(path).isFile()) {
            mPrompts.Tell(QStringLiteral("%1 does not exist.\r\n\r\nThe board type of an upload "
                                         "is taken from the program file (.kdx) of the set: "
                                         "choose an existing program file.")
                              .arg(QDir::toNativeSeparators(path)),
                          QStringLiteral("Program Upload"), PromptIcon::Information);
            return;
        }
        gRSComm->UploadFile(path);
        QStringList existing;
        for (const QString& f : gRSComm->ProgramFiles().UploadFiles())
            if (QFileInfo(f).exists() || QFileInfo(f).isSymLink())
                existing << f;
        // No: back to the dialog, at the file chosen, as its own question would go.
        if (existing.isEmpty() ||
            mPrompts.Ask(ReplaceQuestion(existing), title, PromptIcon::Warning,
                         PromptButtons::YesNo) == PromptAnswer::Yes)
            break;
        initial = path;
    }
    gRSComm->InUploadMode(true);
    RunProgramTransfer(1);
}

// The background update leaves the board alone for the length of the transfer.
void frmMDIMain::RunProgramTransfer(int mode, bool verify) {
    mBackgroundTimer.stop();
    {
        frmDownloadProg progress(*gRSComm, mPrompts, this);
        progress.SetTransferMode(mode);
        progress.SetVerify(verify);
        RunModal(progress);
    }
    if (!mShutDown)
        mBackgroundTimer.start();
    SetCommMode();
}

} // namespace quarvelta
