#pragma once
// Address and value texts where nothing may be guessed, as typed on the command line. The
// link's own parser makes something of any text (690 and X31 become byte 32, B69O becomes B69,
// "1,5" becomes 15), which suits the windows' tables, whose texts the program writes itself; a
// text a person typed is taken only when it is exactly one of the written forms. Every text
// accepted here means to the link what ParseAddress and CleanValueText make of it.
#include "link/Address.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace quarvelta {

// Exactly one of B690, W690, D940 (byte, word, double word), B100.3 (bit 0 to 7 of a byte),
// F123 (flag) and 1F40H (byte at a hexadecimal address): letters in either case, ASCII
// digits, nothing before, between or after. Malformed for any other text; OutOfRange when the
// address' last byte lies beyond 65535.
AddressParse ParseExactAddress(const QString& text);

// A whole number in ASCII digits only (leading zeros allowed), not above max; nothing for any
// other text: empty, a sign, a decimal point, a comma, a space, a unit, other kinds of digits.
std::optional<uint64_t> WholeNumber(const QString& text, uint64_t max);

// The largest value a write to the address takes: 1 for a bit, else 255, 65535 or 655359999.
uint64_t MaxValue(const ParsedAddress& a);

} // namespace quarvelta
