#pragma once
// Intel HEX, as far as a 64 KiB controller program needs it. Pure functions over bytes.
//
// Reading: data records (type 00) and the end record (01) carry the program; start-address
// records (03, 05) carry no program bytes and are left out; extended-address records (02, 04)
// are accepted only with a base of zero, since every address must lie inside 0..FFFF. Any
// other type, a damaged line, a wrong record checksum, data past FFFF, a missing end record or
// anything after it makes the whole file invalid, with the line and the reason.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace quarvelta {

struct HexRecord {
    uint16_t address = 0;
    QByteArray data; // never empty
    int line = 0;    // 1-based line in the file
};

struct HexImage {
    bool valid = false;
    int line = 0; // line of the first fault; 0 when the fault is the file as a whole
    QString reason;
    std::vector<HexRecord> records; // data records in file order

    // "line 12: record checksum is 3A, the record says 3B"
    QString Problem() const;
};

// Larger files are refused unread: a full 64 KiB image in one-byte records is about 800 KiB.
constexpr qint64 kMaxHexFileBytes = 4 * 1024 * 1024;

HexImage ParseIntelHex(const QByteArray& text);

// One record line without its line end: ":10200000...E0".
QByteArray HexRecordLine(uint16_t address, const QByteArray& data, uint8_t type = 0);
QByteArray HexEndRecord();
// The checksum byte of a record: two's complement of the low byte of the sum of its bytes.
uint8_t HexChecksum(uint16_t address, const QByteArray& data, uint8_t type);

} // namespace quarvelta
