/*
 * Matches a typed address against three strict patterns and works out the byte number, type and
 * bit mask; text that fits none is refused instead of being repaired. Digits relies on the
 * patterns, since it converts characters without checking them, and it saturates on long numbers
 * so that the range check at the end still catches them.
 */
#include "link/ExactAddress.h"

#include <QRegularExpression>

namespace quarvelta {
namespace {

constexpr int64_t kLastByte = 65535;
// Any number above this lies beyond every address; digits beyond it need not be counted.
constexpr uint64_t kSaturated = uint64_t(1) << 62;

uint64_t Digits(const QString& text, int base) {
    uint64_t v = 0;
    for (QChar c : text) {
        const int d = c.isDigit() ? c.unicode() - u'0' : c.toLower().unicode() - u'a' + 10;
        // Compared before it is multiplied, so that no number of digits can overflow.
        v = v >= kSaturated / uint64_t(base) ? kSaturated : v * uint64_t(base) + uint64_t(d);
    }
    return v;
}

} // namespace

AddressParse ParseExactAddress(const QString& text) {
    // The ASCII ranges are spelt out: \d would take other scripts' digits as well.
    static const QRegularExpression kHex(QStringLiteral("^([0-9A-Fa-f]+)[Hh]$"));
    static const QRegularExpression kBit(QStringLiteral("^[Bb]([0-9]+)\\.([0-7])$"));
    static const QRegularExpression kPlain(QStringLiteral("^([BbWwDdFf])([0-9]+)$"));
    AddressParse r;
    ParsedAddress& a = r.address;
    uint64_t number = 0;
    // The closing H decides: F1H is byte 241, while F1 is flag 1.
    if (const auto m = kHex.match(text); m.hasMatch()) {
        number = Digits(m.captured(1), 16);
    } else if (const auto b = kBit.match(text); b.hasMatch()) {
        number = Digits(b.captured(1), 10);
        a.isBit = true;
        a.bitMask = 1 << Digits(b.captured(2), 10);
    } else if (const auto p = kPlain.match(text); p.hasMatch()) {
        const QChar letter = p.captured(1).front().toUpper();
        number = Digits(p.captured(2), 10);
        // Flags are bits counted from byte 32, eight to a byte: F123 has 123 % 8 = 3, so mask 8,
        // and 32 + 123 / 8 = byte 47.
        if (letter == u'F') {
            a.isBit = true;
            a.bitMask = 1 << (number % 8);
            number = 32 + number / 8;
        } else {
            a.type = letter;
        }
    } else {
        r.error = AddressError::Malformed;
        return r;
    }
    // The last byte counts, not the first: W65534 fits, W65535 would reach 65536.
    if (number + uint64_t(a.Width()) - 1 > uint64_t(kLastByte)) {
        r.error = AddressError::OutOfRange;
        return r;
    }
    a.number = int64_t(number);
    return r;
}

std::optional<uint64_t> WholeNumber(const QString& text, uint64_t max) {
    static const QRegularExpression kDigits(QStringLiteral("^[0-9]+$"));
    if (!kDigits.match(text).hasMatch())
        return std::nullopt;
    // Huge input saturates, so it is refused as long as max lies well below kSaturated.
    const uint64_t v = Digits(text, 10);
    return v <= max ? std::optional<uint64_t>(v) : std::nullopt;
}

uint64_t MaxValue(const ParsedAddress& a) {
    // Asked before the type, which the bit forms leave at its default.
    if (a.isBit)
        return 1;
    if (a.type == u'W')
        return 65535;
    if (a.type == u'D')
        return 655359999;
    return 255;
}

} // namespace quarvelta
