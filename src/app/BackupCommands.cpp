/*
 * Passes the set-up chosen in the backup dialog to the main window's file commands, stopping at
 * the first step refused.
 */
#include "app/BackupCommands.h"

#include "app/frmMDIMain.h"
#include "data/SetupFile.h"
#include "link/RSComm.h"
#include "windows/frmOpenBackup.h"

namespace quarvelta {

void OpenFromBackup(frmMDIMain& main) {
    // Asked before the dialog, since opening replaces the working data set.
    if (main.IsShutDown() || !main.Files().CheckSaveChanges())
        return;
    frmOpenBackup dialog(main, &main);
    if (main.RunModal(dialog) != QDialog::Accepted)
        return;
    if (!main.Files().OpenBytes(dialog.SetupBytes(), dialog.ChosenTitle()))
        return;
    // The windows show the opened values, not the controller's.
    if (main.Link().OnlineMode)
        main.ViewOffline();
}

} // namespace quarvelta
