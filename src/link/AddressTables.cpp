// Address ranges and physical I/O names per board type, kept as tables: one row per board code.
#include "link/Address.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace quarvelta {
namespace {

// Boards with the small memory map, and the ones with the 8 KiB map; all others have 64 KiB.
bool SmallMap(int code) {
    // Codes are compared as characters; code 0 is neither here nor in MidMap, so ValidAdd gives it
    // the 64 KiB limits.
    return QStringLiteral("134568:;<=AB").contains(QChar(code));
}
bool MidMap(int code) {
    return code == '2' || code == 'D';
}

struct Number {
    int64_t value = 0;
    int bit = -1; // -1: no bit part
};

// The number after the letter; for a bit form, the characters between the letter and ".n".
Number NumberOf(const QString& var, bool withBit) {
    // The bit form is taken to end in a dot and one digit: "X12.3" has size 5, so mid(1, 2) yields
    // "12" and the last character the bit.
    Number n;
    if (var.contains(u'.') && var.size() >= 3) {
        n.value = LeadingNumber(var.mid(1, var.size() - 3));
        // A last character that is no digit counts as bit 0, and 8 or 9 as bit 7, so the bit stays
        // within a byte.
        if (withBit)
            n.bit = std::min<int>(std::max<int>(var.back().digitValue(), 0), 7);
    } else {
        n.value = LeadingNumber(var.mid(1));
    }
    return n;
}

bool LastDigitIsBitPair(int64_t n) {
    // Point numbers end in 0 or 1: 150 and 151 pass, 152 does not.
    return n % 10 == 0 || n % 10 == 1;
}

using PointMap = std::map<int, int>; // I/O number -> byte address

struct EquateRow {
    int code;
    PointMap x, y;
};

const std::vector<EquateRow>& EquateRows() {
    static const std::vector<EquateRow> rows = {
        {'1',
         {{30, 49}, {31, 50}, {50, 51}, {51, 52}, {60, 53}, {61, 54}, {70, 55}, {71, 56}, {80, 57}},
         {{81, 58},
          {90, 59},
          {100, 60},
          {110, 61},
          {111, 62},
          {120, 63},
          {121, 64},
          {130, 65},
          {140, 66},
          {141, 67}}},
        {':', {{10, 51}, {11, 52}}, {{0, 49}, {1, 50}}},
        {';', {{10, 51}, {11, 52}, {20, 53}, {21, 54}}, {{0, 49}, {1, 50}}},
        {'<', {{10, 51}, {11, 52}, {20, 53}}, {{0, 49}, {1, 50}, {21, 54}}},
        {'=', {{0, 49}, {1, 50}, {10, 51}}, {{11, 52}}},
        {'A', {{10, 51}, {11, 52}, {20, 53}}, {{0, 49}, {1, 50}, {21, 54}}},
        {'B', {{10, 51}, {11, 52}, {20, 53}, {21, 54}}, {{0, 49}, {1, 50}}},
    };
    return rows;
}

// Board 2 numbers its points t*10 + u (t 0..15, u 0..1) on consecutive bytes from a base.
int Board2Byte(QChar letter, int64_t n) {
    const int64_t t = n / 10, u = n % 10;
    if (t > 15 || u > 1)
        return -1;
    const int base = letter == u'I' ? 192 : 160;
    return int(base + 2 * t + u);
}

int MappedByte(QChar letter, int64_t n, int code) {
    if (code == '2')
        return letter == u'X' || letter == u'Y' || letter == u'I' ? Board2Byte(letter, n) : -1;
    for (const EquateRow& row : EquateRows()) {
        if (row.code != code)
            continue;
        const PointMap* m = letter == u'X' ? &row.x : letter == u'Y' ? &row.y : nullptr;
        if (m == nullptr)
            return -1;
        const auto it = m->find(int(n));
        return it == m->end() ? -1 : it->second;
    }
    return -1;
}

} // namespace

bool ValidAdd(const QString& var, int code) {
    if (var.isEmpty())
        return false;
    const QChar letter = var.front().toUpper();
    const int64_t n = NumberOf(var, false).value;
    const int group = SmallMap(code) ? 0 : MidMap(code) ? 1 : 2;
    switch (letter.unicode()) {
    case u'B':
        return n >= 32 && n <= std::array<int, 3>{255, 8275, 65535}[group];
    case u'D':
    case u'W':
        // Even numbers only, and the highest is one below the byte limit, so that W254 still has
        // its second byte at 255.
        return n >= 32 && n <= std::array<int, 3>{254, 8274, 65534}[group] && n % 2 == 0;
    case u'F':
        return n >= 0 && n <= (group == 0 ? 120 : 991);
    case u'I': {
        const int max = (code == '1' || code == '2')                    ? 151
                        : QStringLiteral("34568").contains(QChar(code)) ? 21
                                                                        : -1;
        return n <= max && LastDigitIsBitPair(n);
    }
    case u'X':
    case u'Y': {
        if (code == 'D' || code == 0)
            return false;
        const int max = (code == '1' || code == '2') ? 151 : 21;
        return n <= max && LastDigitIsBitPair(n);
    }
    default:
        // Any other letter passes only with the number 0, which is also what a text without digits
        // gives.
        return n == 0;
    }
}

// Turns a physical point into its byte address and keeps the bit: X30.2 on board '1' is found at
// 49 and becomes B49.2. A text with no mapping comes back unchanged.
QString EquateAdd(const QString& var, int code) {
    if (var.isEmpty())
        return var;
    const QChar letter = var.front().toUpper();
    const Number n = NumberOf(var, true);
    const int byte = MappedByte(letter, n.value, code);
    if (byte < 0)
        return var;
    QString r = QStringLiteral("B%1").arg(byte);
    if (n.bit >= 0)
        r += QStringLiteral(".%1").arg(n.bit);
    return r;
}

int16_t Dec2Octal(int16_t decNum) {
    // Only the last digit is split off in base 8: 13 gives 15, and 100 gives 12 * 10 + 4 = 124.
    // The result can outgrow 16 bits (32767 gives 40957), hence the clamp.
    const int32_t r = int32_t(decNum / 8) * 10 + (decNum & 7);
    return int16_t(std::clamp<int32_t>(r, INT16_MIN, INT16_MAX));
}

int16_t Octal2Dec(int16_t octNum) {
    // Undoes Dec2Octal for non-negative values it did not clamp: 124 gives 12 * 8 + 4 = 100.
    return int16_t(int32_t(octNum / 10) * 8 + octNum % 10);
}

QString MarkHex2HEX(const QString& markHex) {
    QString r = markHex;
    // The six ASCII characters after '9' take the places of A to F in order; everything else
    // passes through.
    for (QChar& c : r)
        if (c >= u':' && c <= u'?')
            c = QChar(u'A' + (c.unicode() - u':'));
    return r;
}

std::optional<int> MarkHexPairValue(const QString& pair) {
    if (pair.size() != 2)
        return std::nullopt;
    int value = 0;
    for (QChar c : MarkHex2HEX(pair)) {
        const char16_t u = c.unicode();
        const int digit = u >= u'0' && u <= u'9'   ? u - u'0'
                          : u >= u'A' && u <= u'F' ? u - u'A' + 10
                          : u >= u'a' && u <= u'f' ? u - u'a' + 10
                                                   : -1;
        if (digit < 0)
            return std::nullopt;
        // "?0" has become "F0" here: 15, then 15 * 16 + 0 = 240.
        value = value * 16 + digit;
    }
    return value;
}

QString HEX2MarkHEX(const QString& hexCode) {
    QString r = hexCode;
    for (QChar& c : r)
        if (c >= u'A' && c <= u'F')
            c = QChar(u':' + (c.unicode() - u'A'));
    return r;
}

} // namespace quarvelta
