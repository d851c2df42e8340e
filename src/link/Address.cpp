/*
 * Converts the text of a controller address into a byte number, width and bit mask, and converts
 * values to and from the bytes at such an address. A write goes from ParseAddress through
 * CleanValueText and RangeMessage to SplitValue, which relies on the range having been checked; a
 * read ends in JoinValue. Nothing is shared between calls, and refusals travel in the result
 * structs or as message text.
 */
#include "link/Address.h"

#include <algorithm>
#include <limits>

namespace quarvelta {
namespace {

constexpr int64_t kLastByte = 65535;

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool AllDigits(const QString& s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), IsAsciiDigit);
}

int HexDigit(QChar c) {
    static const QString kDigits = QStringLiteral("0123456789abcdef");
    return c.unicode() < 128 ? int(kDigits.indexOf(c, 0, Qt::CaseInsensitive)) : -1;
}

// Hexadecimal digits as a number, saturating above 0xFFFF (every such value lies beyond the
// wire's addresses, however many digits it has); empty text is 0, any other character refused.
std::optional<int64_t> HexValue(const QString& s) {
    int64_t v = 0;
    for (QChar c : s) {
        const int d = HexDigit(c);
        if (d < 0)
            return std::nullopt;
        // Capping after each digit keeps v at 65536 or less, so the next multiplication cannot
        // overflow even for a very long text.
        v = std::min<int64_t>(v * 16 + d, kLastByte + 1);
    }
    return v;
}

// Takes the last two digits as the low byte and the rest as the high byte: 1F40 gives 31 * 256 +
// 64 = 8000. One or two digits leave the high part empty, which counts as 0.
AddressParse Hexadecimal(const QString& body) {
    AddressParse r;
    const auto low = HexValue(body.right(2));
    const auto high = HexValue(body.chopped(std::min<qsizetype>(2, body.size())));
    if (body.isEmpty() || !low || !high) {
        r.error = AddressError::Malformed;
        return r;
    }
    // A high part above one byte names no address; refused before it is multiplied.
    if (*high > 255) {
        r.error = AddressError::OutOfRange;
        return r;
    }
    r.address.number = *high * 256 + *low;
    return r;
}

// Reads a letter, digits, a point and one bit digit: B100.3 gives byte 100 and mask 8. The type
// stays 'B', so Width() is 1. The text must not be empty, which the caller ensures by having found
// a point in it.
AddressParse BitForm(const QString& text) {
    AddressParse r;
    r.address.isBit = true;
    const qsizetype n = text.size();
    const QString number = n >= 3 ? text.mid(1, n - 3) : QString();
    const QChar bit = text.back();
    if (n < 4 || text.at(n - 2) != u'.' || !AllDigits(number) || bit < u'0' || bit > u'7') {
        r.error = AddressError::Malformed;
        return r;
    }
    r.address.number = LeadingNumber(number);
    r.address.bitMask = 1 << (bit.unicode() - u'0');
    return r;
}

} // namespace

int64_t LeadingNumber(const QString& text) {
    int64_t v = 0;
    for (QChar c : text) {
        if (!IsAsciiDigit(c))
            break;
        v = std::min<int64_t>(v * 10 + (c.unicode() - u'0'), std::numeric_limits<int32_t>::max());
    }
    return v;
}

// The order of the tests decides between overlapping forms: a final H wins over a leading letter,
// so B100H is hexadecimal B100, and a point wins over the letter after that.
AddressParse ParseAddress(const QString& text) {
    AddressParse r;
    const QChar first = text.isEmpty() ? QChar() : text.front().toUpper();
    if (text.endsWith(u'H') || text.endsWith(u'h')) {
        r = Hexadecimal(text.chopped(1));
    } else if (text.contains(u'.')) {
        r = BitForm(text);
    } else if (first == u'B' || first == u'W' || first == u'D') {
        r.address.type = first;
        r.address.number = LeadingNumber(text.mid(1));
    } else if (first == u'F') {
        const int64_t n = LeadingNumber(text.mid(1));
        r.address.isBit = true;
        // F numbers count single bits from byte 32 on: F123 is byte 32 + 15 = 47, bit 3, mask 8.
        r.address.number = 32 + n / 8;
        r.address.bitMask = 1 << (n % 8);
    } else {
        r.address.number = 32;
    }
    // Checks the last byte, not the first: W65534 passes, W65535 would need byte 65536. An earlier
    // Malformed result is kept.
    if (r.Ok() && r.address.number + r.address.Width() - 1 > kLastByte)
        r.error = AddressError::OutOfRange;
    return r;
}

QString AddressErrorText(AddressError error, const QString& text) {
    if (error == AddressError::OutOfRange)
        return QStringLiteral("Error:\rAddress Out of Range (0-65,535): %1").arg(text);
    return QStringLiteral("Error:\rInvalid Address: %1").arg(text);
}

ValueCheck CleanValueText(const QString& text) {
    ValueCheck r;
    uint64_t v = 0;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            v = std::min<uint64_t>(v * 10 + (c.unicode() - u'0'), uint64_t(1) << 62);
        } else if (c == u' ' || c == u'%' || c == u',' || c == u'.' || c == QChar(0xB0)) {
            continue;
        } else {
            r.message = QStringLiteral("Error:\rOnly Numerical Data Allowed.");
            return r;
        }
    }
    r.value = v;
    return r;
}

// The bit test comes first because a bit address also has type 'B' and would otherwise get the
// byte limit. The double limit is 65535 * 10000 + 9999, the largest value SplitValue can hold.
QString RangeMessage(const ParsedAddress& a, uint64_t value) {
    if (a.isBit)
        return value > 1 ? QStringLiteral("Error:\rEnter 0 or 1 Only.") : QString();
    if (a.type == u'W')
        return value > 65535 ? QStringLiteral("Error:\rEntry out of Range (0-65,535).") : QString();
    if (a.type == u'D')
        return value > 655359999 ? QStringLiteral("Error:\rEntry out of Range (0-655,359,999).")
                                 : QString();
    return value > 255 ? QStringLiteral("Error:\rEntry out of Range (0-255).") : QString();
}

// A double is two words split at the fourth decimal digit, not at 65536: 123456 becomes 3456 and
// 12, hence bytes 128, 13, 12, 0. JoinValue reverses this, so both must change together.
std::array<uint8_t, 4> SplitValue(const ParsedAddress& a, uint64_t value) {
    if (a.type == u'D') {
        const uint64_t low = value % 10000, high = value / 10000;
        return {uint8_t(low % 256), uint8_t(low / 256), uint8_t(high % 256), uint8_t(high / 256)};
    }
    return {uint8_t(value % 256), uint8_t(value / 256 % 256), 0, 0};
}

int64_t JoinValue(const ParsedAddress& a, const std::array<int, 4>& b) {
    if (a.isBit)
        return (b[0] & a.bitMask) != 0 ? 1 : 0;
    if (a.type == u'W')
        return int64_t(b[1]) * 256 + b[0];
    if (a.type == u'D')
        return (int64_t(b[3]) * 256 + b[2]) * 10000 + (int64_t(b[1]) * 256 + b[0]);
    return b[0];
}

} // namespace quarvelta
