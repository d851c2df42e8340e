#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace quarvelta {

// The parse result of a controller address text such as W690, B100.3, F123 or 1F40H.
struct ParsedAddress {
    QChar type = u'B';  // 'B', 'W' or 'D'
    int64_t number = 0; // byte address of the first byte
    bool isBit = false;
    int bitMask = 0;

    int Width() const { return type == u'W' ? 2 : type == u'D' ? 4 : 1; }
};

enum class AddressError { None, Malformed, OutOfRange };

struct AddressParse {
    ParsedAddress address;
    AddressError error = AddressError::None;
    bool Ok() const { return error == AddressError::None; }
};

// Turns an address text into byte number, width and bit. A text that cannot name a byte the
// wire can carry (malformed bit or hex form, a last byte above 65535) is refused.
AddressParse ParseAddress(const QString& text);
QString AddressErrorText(AddressError error, const QString& text);

// The value text check that precedes every write: on success the cleaned value.
struct ValueCheck {
    std::optional<uint64_t> value;
    QString message; // "Error:\r..." when refused
};
ValueCheck CleanValueText(const QString& text);
// Checks a cleaned value against the address' width (bit, byte, word, double); empty if fine.
QString RangeMessage(const ParsedAddress& a, uint64_t value);
// Controller bytes of a value of the address' width, first byte first.
std::array<uint8_t, 4> SplitValue(const ParsedAddress& a, uint64_t value);
// The value of bytes read from the controller at an address of that width.
int64_t JoinValue(const ParsedAddress& a, const std::array<int, 4>& bytes);

bool ValidAdd(const QString& var, int targetBoardIndex);
QString EquateAdd(const QString& var, int targetBoardIndex);

int16_t Dec2Octal(int16_t decNum);
int16_t Octal2Dec(int16_t octNum);
QString MarkHex2HEX(const QString& markHex);
QString HEX2MarkHEX(const QString& hexCode);
// The byte a mark-hex pair stands for (a program's checksum or revision in its revision file):
// both characters through MarkHex2HEX, then read as a hexadecimal number, digits of either case,
// so "1<" and "1C" are both 28, "0:" and "0A" both 10. Nothing when the text is not two such
// characters. The program download and the Target Board Interface read the pair with it.
std::optional<int> MarkHexPairValue(const QString& pair);

// Leading decimal digits of a text as a number (0 when none), saturating instead of overflowing.
int64_t LeadingNumber(const QString& text);

} // namespace quarvelta
