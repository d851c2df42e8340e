#pragma once
// File > Open from Backup...: a version of a controller's set-up from a backup repository as
// the working data set.
namespace quarvelta {

class frmMDIMain;

// Asks about unsaved changes, lets the user choose the repository, controller and version, and
// opens that version's set-up file untitled (a later Save asks for a name), in the offline view:
// the working data set, which Compare with Controller and Download then take.
void OpenFromBackup(frmMDIMain& main);

} // namespace quarvelta
