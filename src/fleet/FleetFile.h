#pragma once
// The fleet file: which controllers a plant backs up, each under a name of its own, and on
// which port. TOML:
//
//   author = "Maintenance <maint@example.com>"   # optional: the commits' author
//   [controllers.press-1]
//   port = "/dev/ttyUSB0"    # a port number (3), a device, or whatever --device accepts
//   speed = 19200            # optional: 9600 (the default) or 19200
//   notes = "Line 2, left"   # optional
//   board-type = "D"         # optional: the board type code, for backing up the program
//
// A controller's name becomes a folder of the backup repository, so it is a plain safe name.
#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace quarvelta {

struct FleetController {
    QString name;
    QString port; // as written: "3", "/dev/ttyUSB0", ...
    int speed = 9600;
    QString notes;
    char boardType = 0; // the board type code ('1'..'E'), or 0 when the fleet file names none
    friend bool operator==(const FleetController&, const FleetController&) = default;
};

struct Fleet {
    QString author;                           // empty: the user's git identity
    std::vector<FleetController> controllers; // by name
};

struct FleetReadResult {
    std::optional<Fleet> fleet;
    QString error; // "fleet.toml:4: controllers.press-1.speed: ..." when there is no fleet
};

// Letters, digits, '-', '_' and '.', 1 to 64 of them, not starting with '.' or '-': a name that
// is one folder of the repository and no more ("../x", "a/b", ".git" are refused).
bool IsSafeControllerName(const QString& name);

// Parses the text of a fleet file; fileName is only for the messages.
FleetReadResult ParseFleet(const QByteArray& text, const QString& fileName);
FleetReadResult ReadFleetFile(const QString& path);

// A controller by name, or nullptr.
const FleetController* FindController(const Fleet& fleet, const QString& name);

} // namespace quarvelta
