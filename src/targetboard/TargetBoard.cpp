// The Target Board Interface window's logic: program identity on disk, board rules, fields.
#include "targetboard/TargetBoard.h"

#include "data/modUtility.h"
#include "link/Address.h"
#include "link/FieldReader.h"
#include "link/ProgramPaths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace quarvelta {
namespace {

// The position in this table is the field index that TargetFieldOf takes. The two network
// addresses come first and the clock starts at kFirstClockField (2), so a reordering must keep
// that split. ClockWrite repeats the six clock addresses in a table of its own, and a changed
// address has to change in both.
constexpr TargetField kFields[kTargetFieldCount] = {
    {"Current Network Address 1:", "B8180", 1, 32},
    {"Current Network Address 2:", "B8191", 1, 32},
    {"Hr.", "B43012", 0, 23},
    {"Min.", "B43010", 0, 59},
    {"Sec.", "B43008", 0, 59},
    {"Mo.", "B43016", 1, 12},
    {"Day", "B43015", 1, 31},
    {"Yr.", "B43017", 0, 99},
};

struct BoardRow {
    // Holds a character's numeric value: the row for '6' matches 54, not 6.
    int code;
    BoardRules rules;
};
// Every other code: network address 1 only, no clock.
constexpr BoardRow kBoardRows[] = {
    {'2', {true, false, false}}, // P6132: the CO-CPU slot of a fault
    {'6', {false, true, false}}, // P6136: a real-time clock
    {'A', {false, true, true}},  // T2930: a clock and a second network address
};

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The identity in the result keeps its defaults ("-", 0, 0, no HEX file), so an error comes with
// no half-read values.
DiskIdentRead Refused(int number, QString description) {
    DiskIdentRead r;
    r.error = IdentError{number, std::move(description)};
    return r;
}

} // namespace

DiskIdentRead ParseRevisionData(const QByteArray& data, const QString& fileName,
                                const QString& programFilePath) {
    DiskIdentRead r;
    if (data.isEmpty())
        return r;
    // One character per byte, as the identity goes to and comes from the board.
    const QString s = QString::fromLatin1(FirstField(data));
    // The field is read from its end, because the name in front varies in length. "PRESS1A305" has
    // n = 10: name "PRESS1", checksum pair "A3", revision pair "05". A field of exactly four
    // characters passes and gives an empty name, not "-".
    const qsizetype n = s.size();
    if (n < 4)
        return Refused(kErrRevisionShort,
                       QStringLiteral("The revision file %1 is damaged: its first field \"%2\" is "
                                      "shorter than the four characters of a checksum and a "
                                      "revision.")
                           .arg(Native(fileName), s));
    // Read as the program download reads them.
    const std::optional<int> checksum = MarkHexPairValue(s.mid(n - 4, 2));
    const std::optional<int> revision = MarkHexPairValue(s.mid(n - 2, 2));
    if (!checksum || !revision)
        return Refused(kErrRevisionNotMarkHex,
                       QStringLiteral("The revision file %1 is damaged: the checksum and revision "
                                      "\"%2\" at the end of its first field are not "
                                      "hexadecimal or mark-hex digits (0 to 9, A to F and : "
                                      "to ?).")
                           .arg(Native(fileName), s.right(4)));
    // Filled only after both pairs have been converted.
    r.ident.name = s.left(n - 4);
    r.ident.checksum = *checksum;
    r.ident.revision = *revision;
    // Derived from the program path, not from anything in the revision file, and not checked for
    // existence here; HexFileDate shows "-" when there is no such file.
    r.ident.hexFile = ChangeFileExt(programFilePath, QStringLiteral("hex"));
    return r;
}

DiskIdentRead ReadDiskIdent(const QString& programFilePath) {
    const QFileInfo program(programFilePath);
    // Only the last suffix is dropped: "line.v2.prg" leads to "line.v2.rev".
    const QString path = ProgramFilePath(program.absolutePath(),
                                         program.completeBaseName() + QStringLiteral(".rev"));
    const QFileInfo info(path);
    // exists() follows links and is false for a broken one. The isSymLink() test keeps such a link
    // from passing as a missing file, so it reaches the refusal below.
    if (!info.exists() && !info.isSymLink())
        return {};
    if (!info.isFile())
        return Refused(kErrRevisionNotAFile,
                       QStringLiteral("The revision file %1 cannot be read: there is no regular "
                                      "file of that name (a folder, device or broken link stands "
                                      "in its place).")
                           .arg(Native(path)));
    QString why;
    // One byte beyond the limit tells a file that is too large.
    const std::optional<QByteArray> data = ReadFileHead(path, kMaxRevisionFileBytes + 1, &why);
    if (!data)
        return Refused(
            kErrRevisionUnreadable,
            QStringLiteral("The revision file %1 cannot be read: %2.").arg(Native(path), why));
    // A file of exactly 65536 bytes is accepted. A larger one shows up as 65537 bytes read,
    // whatever its real size, so the message names the limit and not the file's size.
    if (data->size() > kMaxRevisionFileBytes)
        return Refused(kErrRevisionTooLarge,
                       QStringLiteral("The revision file %1 is not read: it holds more than the "
                                      "%2 bytes a revision file may hold.")
                           .arg(Native(path))
                           .arg(kMaxRevisionFileBytes));
    return ParseRevisionData(*data, path, programFilePath);
}

QString HexFileDate(const QString& hexFile) {
    // An identity without a revision field leaves its hexFile empty and ends here.
    if (hexFile.isEmpty())
        return QStringLiteral("-");
    const QFileInfo program(hexFile);
    const QFileInfo info(ProgramFilePath(program.absolutePath(), program.fileName()));
    if (!info.isFile())
        return QStringLiteral("-");
    return GeneralDate(info.lastModified());
}

BoardRules RulesOfBoard(int boardCode) {
    for (const BoardRow& row : kBoardRows)
        if (row.code == boardCode)
            return row.rules;
    return {false, false, false};
}

// An index out of range gets the nearest field: -1 gives the first and 8 the last. The reference
// is to static data and stays valid.
const TargetField& TargetFieldOf(int i) {
    return kFields[std::clamp(i, 0, kTargetFieldCount - 1)];
}

// "7" becomes "007" and then "07"; "123" becomes "00123" and then "23"; an empty value gives "00".
QString TwoDigitText(const QString& value) {
    return (QStringLiteral("00") + value).right(2);
}

// The checksum, n = 8, is at B61432. n is not checked against kIdentBytes.
QString IdentAddress(int n) {
    return QStringLiteral("B%1").arg(61424 + n);
}

QString CurrentTimeText(const QDateTime& now) {
    // The quotes make the separators literal text, and HH without an AM/PM mark counts 0 to 23.
    return now.time().toString(QStringLiteral("HH' : 'mm' : 'ss"));
}

QString CurrentDateText(const QDateTime& now) {
    // Capital MM is the month; lower-case mm would be minutes.
    return now.date().toString(QStringLiteral("MM' - 'dd' - 'yyyy"));
}

// Each call returns one write, so a caller passes the same now for n = 0, 1 and 2; otherwise a set
// could mix two moments, such as 10:59 and 11:00.
std::pair<const char*, QString> ClockWrite(ClockSet set, int n, const QDateTime& now) {
    constexpr const char* kAddresses[2][3] = {{"B43012", "B43010", "B43008"},
                                              {"B43016", "B43015", "B43017"}};
    const QTime t = now.time();
    const QDate d = now.date();
    // The 0 in the year's place is never sent, since the year is formatted separately below. The
    // other values go out without padding: minute 5 is "5".
    const int values[2][3] = {{t.hour(), t.minute(), t.second()}, {d.month(), d.day(), 0}};
    const int s = set == ClockSet::Date ? 1 : 0;
    n = std::clamp(n, 0, 2);
    // The year keeps both of its last two characters (2005 is written as 05).
    const QString value = s == 1 && n == 2
                              ? QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')).right(2)
                              : QString::number(values[s][n]);
    return {kAddresses[s][n], value};
}

} // namespace quarvelta
