#pragma once
// What the Target Board Interface window knows without its widgets: the program identity on
// disk (from the revision file of the chosen program file), what each board type changes in
// the window, the eight entry fields, and the texts of the clock.
#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace quarvelta {

// --- Program identity on disk ---

struct DiskIdent {
    QString name = QStringLiteral("-");
    int revision = 0;
    int checksum = 0;
    QString hexFile; // the HEX file of the set: named only when a revision field was read
};

// A revision file the window cannot be opened on, for the "InitializeForm" message.
struct IdentError {
    int number = 0;
    QString description; // names the file and what is wrong with it
};
// Stable numbers of the revision-file failures.
constexpr int kErrRevisionShort = 5;       // its first field has fewer than four characters
constexpr int kErrRevisionNotMarkHex = 13; // the checksum or revision is no mark-hex pair
constexpr int kErrRevisionTooLarge = 7;    // larger than any revision file can be
constexpr int kErrRevisionNotAFile = 52;   // a folder or device stands where the file belongs
constexpr int kErrRevisionUnreadable = 75; // cannot be opened or read
constexpr qint64 kMaxRevisionFileBytes = 64 * 1024;

inline constexpr const char* kInitializeFormTitle = "InitializeForm";

struct DiskIdentRead {
    DiskIdent ident;
    std::optional<IdentError> error;
};
// The revision file of a program file (its .rev companion, found without regard to case). A
// missing or empty file is no error: the identity then stays "-", 0, 0 with no HEX file.
DiskIdentRead ReadDiskIdent(const QString& programFilePath);
// The same over the bytes of a revision file; fileName names it in an error.
DiskIdentRead ParseRevisionData(const QByteArray& data, const QString& fileName,
                                const QString& programFilePath);

// The modification time of a HEX file in the computer's general date format, or "-".
QString HexFileDate(const QString& hexFile);

// --- Board types ---

struct BoardRules {
    bool slotShown;     // the "CO-CPU Slot:" line of the fault tab
    bool clockUsable;   // the clock fields, their row captions and the two set buttons
    bool secondAddress; // network address 2
};
BoardRules RulesOfBoard(int boardCode);

// --- The entry fields ---

constexpr int kTargetFieldCount = 8;
struct TargetField {
    const char* caption;
    const char* address;
    int minimum;
    int maximum;
};
const TargetField& TargetFieldOf(int i);
constexpr int kFirstClockField = 2;

// The last two characters of "00" + value text: one digit gets a leading zero, 100 and more
// show their last two digits.
QString TwoDigitText(const QString& value);

// The program identity in the board: B61424.. (name 0..7, checksum 8, revision 9).
constexpr int kIdentBytes = 10;
QString IdentAddress(int n);

// --- The clock ---

QString CurrentTimeText(const QDateTime& now); // "09 : 05 : 07"
QString CurrentDateText(const QDateTime& now); // "01 - 04 - 2021"
// Write n (0..2) of "Set to Current Time" (hour, minute, second) or "Set to Current Date"
// (month, day, year within the century).
enum class ClockSet { Time, Date };
std::pair<const char*, QString> ClockWrite(ClockSet set, int n, const QDateTime& now);

} // namespace quarvelta
