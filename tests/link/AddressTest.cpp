/*
 * Checks the functions that turn a typed address and value into bytes for the board and back. Most
 * tests are tables of texts with the result expected for each, and SCOPED_TRACE names the entry
 * that failed. Parsing comes first, since the range and byte layout checks work on an address
 * ParseAddress has accepted. The later tests take a board type code as well, because the valid
 * ranges and the mapping of points depend on it. The last ones cover the number notations.
 */
#include "link/Address.h"

#include <gtest/gtest.h>

namespace quarvelta {
namespace {

struct ParseCase {
    const char* text;
    char type;
    int number;
    bool isBit;
    // Compared only when isBit is set; the 0 in the other rows is a filler. The mask is 1 shifted
    // by the bit number, so bit 3 gives 8.
    int mask;
};

TEST(AddressTest, ParsesEveryAddressForm) {
    // An F number counts bits from byte 32 on: F123 is 123 = 15 * 8 + 3, so byte 32 + 15 = 47 and
    // mask 8. The highest number falls with the width, because all bytes of the value must lie at
    // or below 65535: 65534 for a word and 65532 for a double word.
    const ParseCase cases[] = {
        {"W690", 'W', 690, false, 0},     {"w690", 'W', 690, false, 0},
        {"D940", 'D', 940, false, 0},     {"B8176", 'B', 8176, false, 0},
        {"B100.3", 'B', 100, true, 8},    {"X100.3", 'B', 100, true, 8},
        {"F7", 'B', 32, true, 0x80},      {"F8", 'B', 33, true, 1},
        {"f123", 'B', 47, true, 8},       {"1F40H", 'B', 8000, false, 0},
        {"1f40h", 'B', 8000, false, 0},   {"40H", 'B', 64, false, 0},
        {"EFF9H", 'B', 61433, false, 0},  {"Z5", 'B', 32, false, 0},
        {"W", 'W', 0, false, 0},          {"B65535", 'B', 65535, false, 0},
        {"W65534", 'W', 65534, false, 0}, {"D65532", 'D', 65532, false, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        const AddressParse p = ParseAddress(QString::fromLatin1(c.text));
        ASSERT_TRUE(p.Ok());
        EXPECT_EQ(p.address.type, QChar(c.type));
        EXPECT_EQ(p.address.number, c.number);
        EXPECT_EQ(p.address.isBit, c.isBit);
        if (c.isBit) {
            EXPECT_EQ(p.address.bitMask, c.mask);
        }
    }
}

TEST(AddressTest, RefusesTextsThatNameNoByteOnTheWire) {
    // W65535 is refused although byte 65535 exists, as the word would also need byte 65536. After
    // the point exactly one digit from 0 to 7 is accepted, so both "B100.8" and "B10.03" are
    // malformed.
    const std::pair<const char*, AddressError> cases[] = {
        {"B65536", AddressError::OutOfRange},
        {"W65535", AddressError::OutOfRange},
        {"D65533", AddressError::OutOfRange},
        {"1FFFFH", AddressError::OutOfRange},
        {"F999999", AddressError::OutOfRange},
        {"B.3", AddressError::Malformed},
        {"B100.x", AddressError::Malformed},
        {"B100.8", AddressError::Malformed},
        {"B1a0.3", AddressError::Malformed},
        {"B100.", AddressError::Malformed},
        {"B10.03", AddressError::Malformed},
        {"ZZH", AddressError::Malformed},
        {"H", AddressError::Malformed},
        // Hexadecimal numbers too long for the address arithmetic (a high part times 256
        // once overflowed, and could come out as a small or negative byte number).
        {"FFFFFFFFFFFFFF00H", AddressError::OutOfRange},
        {"B11999999999999FBH", AddressError::OutOfRange},
        {"7FFFFFFFFFFFFFFFFFH", AddressError::OutOfRange},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseAddress(QString::fromLatin1(text)).error, error);
    }
    EXPECT_EQ(AddressErrorText(AddressError::OutOfRange, QStringLiteral("W65535")),
              QStringLiteral("Error:\rAddress Out of Range (0-65,535): W65535"));
}

// Numbers far beyond the wire's addresses are refused as out of range, never wrapped into a
// valid address (0100000000000002B4H would otherwise be read as B692).
TEST(AddressTest, HugeNumbersAreOutOfRangeInEveryForm) {
    // Several of these would turn into valid addresses if the number wrapped.
    // W18446744073709551617 is 2^64 + 1 and would become W1, b4294967296 is 2^32 and would become
    // byte 0, and X18446744073709552308.1 would come out as byte 692.
    const char* const refused[] = {
        "0100000000000002B4H",
        "10000000000000002B4H",
        "FFFFFFFFFFFFFFFFFFFFFFFFH",
        "8000000000000000B4H",
        "1FFFFFFH",
        "10000H",
        "B99999999999999999999",
        "W18446744073709551617",
        "D99999999999999999999",
        "F99999999999999999999",
        "b4294967296",
        "B99999999999999999999.3",
        "X18446744073709552308.1",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        const AddressParse p = ParseAddress(QString::fromLatin1(text));
        EXPECT_EQ(p.error, AddressError::OutOfRange);
        // The message repeats the text as it was typed, a small letter included.
        EXPECT_EQ(AddressErrorText(p.error, QString::fromLatin1(text)).toStdString(),
                  std::string("Error:\rAddress Out of Range (0-65,535): ") + text);
    }
    // Leading zeros do not make an address large, and the largest byte is still one.
    const std::pair<const char*, int> accepted[] = {
        {"000000000000000000001F40H", 8000},
        {"FFFFH", 65535},
        {"B0000000000000000000065535", 65535},
        {"00000000000000000000FFH", 255},
    };
    for (const auto& [text, number] : accepted) {
        SCOPED_TRACE(text);
        const AddressParse p = ParseAddress(QString::fromLatin1(text));
        ASSERT_TRUE(p.Ok());
        EXPECT_EQ(p.address.number, number);
    }
    // Digits of other scripts are no digits of an address.
    EXPECT_EQ(ParseAddress(QStringLiteral("B\u0661\u0660\u0660.3")).error, AddressError::Malformed);
    // The trailing H is the only hexadecimal mark; a 0x in front is not skipped.
    EXPECT_EQ(ParseAddress(QStringLiteral("0x40H")).error, AddressError::Malformed);
}

TEST(AddressTest, CleansValueTextBeforeAWrite) {
    // Separators and units are dropped and the remaining digits are joined. The decimal point goes
    // the same way, so 12.5 becomes 125 and is not rounded. An empty text counts as 0 and is not
    // refused.
    const std::pair<QString, uint64_t> accepted[] = {
        {QStringLiteral("1,234"), 1234},  {QStringLiteral("12.5"), 125},
        {QStringLiteral("45 %"), 45},     {QString(), 0},
        {QStringLiteral("30\u00B0"), 30},
    };
    for (const auto& [text, value] : accepted) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(CleanValueText(text).value, value);
    }
    // Dropping the odd character here would change the number silently: -5 would be written as 5
    // and 1e3 as 13.
    for (const QString& text :
         {QStringLiteral("-5"), QStringLiteral("1e3"), QStringLiteral("0x10")}) {
        const ValueCheck c = CleanValueText(text);
        EXPECT_FALSE(c.value);
        EXPECT_EQ(c.message, QStringLiteral("Error:\rOnly Numerical Data Allowed."));
    }
}

TEST(AddressTest, RangeChecksAndByteLayoutFollowTheWidth) {
    // Does not look at Ok(), so it may be given only texts known to parse.
    const auto at = [](const char* t) { return ParseAddress(QString::fromLatin1(t)).address; };
    EXPECT_EQ(RangeMessage(at("B10"), 255), QString());
    EXPECT_EQ(RangeMessage(at("B10"), 256), QStringLiteral("Error:\rEntry out of Range (0-255)."));
    EXPECT_EQ(RangeMessage(at("W10"), 65536),
              QStringLiteral("Error:\rEntry out of Range (0-65,535)."));
    // The largest double word is 65535 * 10000 + 9999 = 655,359,999, because its low word holds
    // only four decimal digits.
    EXPECT_EQ(RangeMessage(at("D10"), 655360000),
              QStringLiteral("Error:\rEntry out of Range (0-655,359,999)."));
    EXPECT_EQ(RangeMessage(at("B10.1"), 2), QStringLiteral("Error:\rEnter 0 or 1 Only."));

    using B = std::array<uint8_t, 4>;
    EXPECT_EQ(SplitValue(at("W10"), 0x1234), (B{0x34, 0x12, 0, 0}));
    // The low word is the remainder by 10000 and the high word the quotient, each with its low
    // byte first. Here 9999 is 0x270F, giving 0F 27, and 65535 gives FF FF.
    EXPECT_EQ(SplitValue(at("D10"), 655359999), (B{0x0F, 0x27, 0xFF, 0xFF}));
    EXPECT_EQ(SplitValue(at("D10"), 10000), (B{0, 0, 1, 0}));
    // A low word of 10000 or more still counts as four decimal digits' worth.
    EXPECT_EQ(JoinValue(at("D10"), {0xFF, 0xFF, 1, 0}), 10000 + 65535);
    // The mask for bit 4 is 0x10. The result is 1 and not 16, as a bit's value is 0 or 1.
    EXPECT_EQ(JoinValue(at("B10.4"), {0x10, 0, 0, 0}), 1);
}

TEST(AddressTest, ValidAddFollowsTheBoardTypeRanges) {
    // The codes are characters: 49 is '1' and 69 is 'E'. Byte 32 is valid on all of them and byte
    // 7 on none.
    for (int code = 49; code <= 69; ++code) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(ValidAdd(QStringLiteral("W7"), code));
        EXPECT_TRUE(ValidAdd(QStringLiteral("W32"), code));
    }
    struct Case {
        const char* var;
        int code;
        bool valid;
    };
    // The pairs sit on either side of a limit. F121 is refused on 'A' although it lies in byte 47
    // like F120, so the limit there is on the F number and not on the byte.
    const Case cases[] = {
        {"I12", '1', false},   {"I11", '1', true},     {"I11", '7', false},   {"I21", '3', true},
        {"I31", '3', false},   {"C0", '1', true},      {"C5", '1', false},    {"B255", '1', true},
        {"B256", '1', false},  {"B8275", 'D', true},   {"B8276", 'D', false}, {"B65535", 'E', true},
        {"B31", 'E', false},   {"W8274", '2', true},   {"W8276", '2', false}, {"F120", 'A', true},
        {"F121", 'A', false},  {"F991", 'D', true},    {"X0", 'D', false},    {"Y1", 0, false},
        {"X151", '2', true},   {"X152", '2', false},   {"X21", ':', true},    {"X31", ':', false},
        {"B100.3", '1', true}, {"b300.3", '1', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.var);
        EXPECT_EQ(ValidAdd(QString::fromLatin1(c.var), c.code), c.valid);
    }
}

TEST(AddressTest, EquateAddMapsPhysicalPoints) {
    struct Case {
        const char* var;
        int code;
        const char* result;
    };
    // The same point can lie at different bytes: X31 is B50 on '1' and B167 on '2'. A text with no
    // mapping for the board comes back unchanged, as X31 does on 'D'.
    const Case cases[] = {
        {"X31", '1', "B50"},     {"y141", '1', "B67"},  {"X31", '2', "B167"},
        {"Y151", '2', "B191"},   {"I151", '2', "B223"}, {"I0.9", '2', "B192.7"},
        {"Y21.4", '<', "B54.4"}, {"X20", 'A', "B53"},   {"Y11", '=', "B52"},
        {"X21", 'B', "B54"},     {"Z5", '2', "Z5"},     {"X32", '1', "X32"},
        {"X31", 'D', "X31"},     {"X161", '2', "X161"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.var);
        EXPECT_EQ(EquateAdd(QString::fromLatin1(c.var), c.code), QString::fromLatin1(c.result));
    }
}

TEST(AddressTest, OctalNumberingAndMarkHex) {
    // Only the last digit is octal: 100 is 12 * 8 + 4, written 124. This is not the full octal
    // form, which would be 144.
    EXPECT_EQ(Dec2Octal(100), 124);
    EXPECT_EQ(Octal2Dec(124), 100);
    EXPECT_EQ(Dec2Octal(-9), -3); // \ truncates toward zero, And works on two's complement
    // The remainder keeps the sign in this direction: -13 is -1 tens and -3, so -8 - 3 = -11.
    EXPECT_EQ(Octal2Dec(-13), -11);
    // In this notation the digits A to F are the six characters that follow '9' in ASCII, ':' to
    // '?'. Small letters are passed through unchanged.
    EXPECT_EQ(HEX2MarkHEX(QStringLiteral("1C")), QStringLiteral("1<"));
    EXPECT_EQ(HEX2MarkHEX(QStringLiteral("ABCDEF1c")), QStringLiteral(":;<=>?1c"));
    EXPECT_EQ(MarkHex2HEX(QStringLiteral("1<")), QStringLiteral("1C"));
    EXPECT_EQ(MarkHex2HEX(QStringLiteral(":;<=>?9")), QStringLiteral("ABCDEF9"));
}

TEST(AddressTest, AMarkHexPairIsTheByteItsHexadecimalDigitsGive) {
    const struct {
        const char* pair;
        std::optional<int> value;
    } cases[] = {
        {"1<", 28},  {"1C", 28},  {"1c", 28}, {"0:", 10},  {"0A", 10},
        {"?F", 255}, {":;", 171}, {"00", 0},  {"1G", {}},  {"@0", {}},
        {" 1", {}},  {"-1", {}},  {"1", {}},  {"1<0", {}}, {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pair);
        EXPECT_EQ(MarkHexPairValue(QString::fromLatin1(c.pair)), c.value);
    }
}

} // namespace
} // namespace quarvelta
