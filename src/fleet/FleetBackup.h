#pragma once
// One backup run's record: the files of each controller that answered, compared with its last
// backup in the repository, and one commit holding every controller that changed, its message
// saying per controller what differs and, per value, whether it was written by this tool (the
// change journal has the write) or changed at the machine. Nothing is committed when nothing
// changed; a controller that did not answer keeps its last backup.
#include "data/ChangeJournal.h"
#include "fleet/ControllerRead.h"
#include "fleet/FleetFile.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

namespace quarvelta {

class BackupRepository;

// The files of a controller's folder.
inline constexpr const char* kSetupFileName = "setup.sdt";
inline constexpr const char* kSetupTextName = "setup.txt";
inline constexpr const char* kIdentityName = "identity.txt";

// The data set with the colour-control passcode blanked (0) wherever an item's address
// touches it: the passcode goes into no backup file and no message.
DataSet WithoutPasscode(DataSet data);
// One line per item: address, section, meaning, value ("****" for the passcode word), for a
// diff to read; the same data set gives the same bytes.
QByteArray SetupText(const DataSet& data);
QByteArray IdentityText(const ControllerSnapshot& snap);
// The files of a controller's folder, by name, for a snapshot that answered (with the program
// files when its program was read).
std::map<QString, QByteArray> BackupFilesOf(const ControllerSnapshot& snap);

enum class BackupState { Unchanged, Changed, First, NotAnswered };

struct ValueChange {
    int item = 0;
    QString address, meaning;
    QString before, after; // "-" where a side holds nothing
    ChangeOrigin origin = ChangeOrigin::Machine;
};

struct ControllerOutcome {
    QString name;
    BackupState state = BackupState::NotAnswered;
    QString summary; // "4 values differ: Colour gain 100 -> 120 (changed at the machine), ..."
    std::vector<ValueChange> changes;
    QString problem;             // NotAnswered: why
    QString lastBackup;          // the commit of its last backup before this run, or empty
    bool programChanged = false; // its program files differ from its last backup's
    QString programProblem;      // the program was asked for and not backed up: why
};

struct BackupResult {
    std::vector<ControllerOutcome> controllers; // in the fleet's order
    QString commit;                             // the new commit, or empty when none was made
    QString error;                              // the repository could not be written
    bool AnyChanged() const;
    bool AllAnswered() const;
};

// "written by this tool" or "changed at the machine".
QString OriginText(ChangeOrigin origin);

// Compares every snapshot with its last backup and commits what changed.
BackupResult RecordBackup(BackupRepository& repo, const Fleet& fleet,
                          const std::vector<ControllerSnapshot>& snaps,
                          const std::vector<ChangeEntry>& journal);

} // namespace quarvelta
