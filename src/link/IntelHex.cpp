/*
 * Parses Intel HEX text into records with their addresses, and builds such lines. ParseIntelHex
 * splits the text, lets DecodeLine verify the digits, length and checksum of each line, and then
 * applies the rules of the record type and of the file as a whole. The first problem ends the
 * parse, and the result then holds a reason and no records. Its line number is 0 when the problem
 * concerns the whole file, and HexImage::Problem then leaves the number out.
 */
#include "link/IntelHex.h"

#include <optional>

namespace quarvelta {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QString Hex2(int v) {
    return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// The bytes of one line after its ":", or the reason it holds none.
std::optional<QByteArray> DecodeLine(const QByteArray& line, QString& reason) {
    if (!line.startsWith(':')) {
        reason = QStringLiteral("the line does not start with \":\"");
        return std::nullopt;
    }
    const qsizetype digits = line.size() - 1;
    if (digits % 2 != 0) {
        reason = QStringLiteral("odd number of hexadecimal digits");
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.reserve(digits / 2);
    // Digits are taken in pairs, which the even count above guarantees to be complete. Columns
    // count from 1 with the colon as the first, so a bad digit at index 1 is reported as column 2.
    for (qsizetype i = 1; i + 1 < line.size(); i += 2) {
        const int hi = HexDigit(line[i]);
        const int lo = HexDigit(line[i + 1]);
        if (hi < 0 || lo < 0) {
            reason = QStringLiteral("character that is not a hexadecimal digit at column %1")
                         .arg(hi < 0 ? i + 1 : i + 2);
            return std::nullopt;
        }
        bytes.append(char(hi * 16 + lo));
    }
    // A record without data has five bytes: count, two address bytes, type and checksum. This must
    // be tested before the count is read, because a line with just ":" leaves no bytes at all.
    if (bytes.size() < 5) {
        reason = QStringLiteral("record too short");
        return std::nullopt;
    }
    // The cast matters where char is signed: a count of F0 would otherwise be negative.
    const int count = uint8_t(bytes[0]);
    if (bytes.size() != count + 5) {
        reason =
            QStringLiteral("byte count %1 does not match the record's length").arg(Hex2(count));
        return std::nullopt;
    }
    // The checksum is part of the sum, so an intact record adds up to 0 modulo 256.
    uint8_t sum = 0;
    for (char b : bytes)
        sum = uint8_t(sum + uint8_t(b));
    if (sum != 0) {
        // Taking the excess off the given checksum yields the right one: ":00000001FE" sums to FF,
        // and FE - FF is FF in eight bits.
        const uint8_t given = uint8_t(bytes.back());
        reason = QStringLiteral("record checksum should be %1, the record says %2")
                     .arg(Hex2(uint8_t(given - sum)), Hex2(given));
        return std::nullopt;
    }
    return bytes;
}

// Splits at LF; a CR and blanks before it belong to no record.
std::vector<QByteArray> Lines(const QByteArray& text) {
    std::vector<QByteArray> lines;
    qsizetype start = 0;
    // Empty lines are kept so that an index plus one is the line number in the file. The
    // comparison includes the end of the text, so "a" and a line feed give two lines, the second
    // one empty.
    while (start <= text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        qsizetype stop = end;
        while (stop > start &&
               (text[stop - 1] == '\r' || text[stop - 1] == ' ' || text[stop - 1] == '\t'))
            --stop;
        lines.push_back(text.mid(start, stop - start));
        start = end + 1;
    }
    return lines;
}

HexImage Invalid(int line, QString reason) {
    HexImage r;
    r.line = line;
    r.reason = std::move(reason);
    return r;
}

} // namespace

QString HexImage::Problem() const {
    if (valid)
        return {};
    return line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(reason) : reason;
}

HexImage ParseIntelHex(const QByteArray& text) {
    // The size is checked before the text is split, so an oversized file is not copied into lines
    // first.
    if (text.size() > kMaxHexFileBytes)
        return Invalid(0, QStringLiteral("the file is larger than %1 bytes").arg(kMaxHexFileBytes));
    HexImage image;
    bool ended = false;
    const std::vector<QByteArray> lines = Lines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int lineNo = int(i) + 1;
        // This comes before the test for the end record, so blank lines may follow that record.
        if (lines[i].isEmpty())
            continue;
        if (ended)
            return Invalid(lineNo, QStringLiteral("text after the end record"));
        QString reason;
        const std::optional<QByteArray> bytes = DecodeLine(lines[i], reason);
        if (!bytes)
            return Invalid(lineNo, reason);
        const int count = uint8_t(bytes->at(0));
        const int address = uint8_t(bytes->at(1)) * 256 + uint8_t(bytes->at(2));
        const int type = uint8_t(bytes->at(3));
        const QByteArray data = bytes->mid(4, count);
        switch (type) {
        case 0x00:
            // The sum is an int and cannot wrap at 16 bits. At FFF0, 16 bytes reach exactly 10000
            // and are accepted, while 17 are refused.
            if (address + count > 0x10000)
                return Invalid(lineNo, QStringLiteral("data beyond address FFFF"));
            // An empty data record is accepted but not stored, so a file with nothing else is
            // refused below for holding no program bytes.
            if (count > 0)
                image.records.push_back({uint16_t(address), data, lineNo});
            break;
        case 0x01:
            if (count != 0)
                return Invalid(lineNo, QStringLiteral("the end record holds data"));
            ended = true;
            break;
        case 0x02:
        case 0x04:
            if (count != 2)
                return Invalid(lineNo,
                               QStringLiteral("extended-address record of %1 bytes").arg(count));
            // Only an extended address of zero passes, because then the 16-bit addresses of the
            // data records hold unchanged.
            if (data != QByteArray(2, '\0'))
                return Invalid(lineNo, QStringLiteral("extended address %1%2: the program "
                                                      "would lie beyond 64 KiB")
                                           .arg(Hex2(data[0]), Hex2(data[1])));
            break;
        case 0x03:
        case 0x05:
            if (count != 4)
                return Invalid(lineNo,
                               QStringLiteral("start-address record of %1 bytes").arg(count));
            break; // no program bytes: nothing to load
        default:
            return Invalid(lineNo,
                           QStringLiteral("record type %1 is not supported").arg(Hex2(type)));
        }
    }
    // A file cut off between two lines has no other sign of it than the absent end record.
    if (!ended)
        return Invalid(0, QStringLiteral("the end record is missing"));
    if (image.records.empty())
        return Invalid(0, QStringLiteral("the file holds no program bytes"));
    image.valid = true;
    return image;
}

uint8_t HexChecksum(uint16_t address, const QByteArray& data, uint8_t type) {
    // For address 1234, type 00 and the single byte 01 the sum is 01 + 12 + 34 + 00 + 01 = 48, and
    // the checksum is B8. A sum ending in 00 gives 100, which the cast cuts to 00.
    uint32_t sum = uint32_t(data.size() & 0xFF) + (address >> 8) + (address & 0xFF) + type;
    for (char b : data)
        sum += uint8_t(b);
    return uint8_t(0x100 - (sum & 0xFF));
}

// The count has one byte, so data must not exceed 255 bytes if the line is to be parsed again. The
// example above becomes ":0112340001B8". No line end is added; that is left to the caller.
QByteArray HexRecordLine(uint16_t address, const QByteArray& data, uint8_t type) {
    QByteArray line = ":";
    QByteArray body;
    body.append(char(data.size() & 0xFF));
    body.append(char(address >> 8));
    body.append(char(address & 0xFF));
    body.append(char(type));
    body.append(data);
    body.append(char(HexChecksum(address, data, type)));
    line.append(body.toHex().toUpper());
    return line;
}

// Count and address are zero and the type is 01, which makes the checksum FF.
QByteArray HexEndRecord() {
    return QByteArrayLiteral(":00000001FF");
}

} // namespace quarvelta
