// The exact address and value forms of the command line, against the link's lenient rules.
#include "link/ExactAddress.h"

#include <gtest/gtest.h>

namespace quarvelta {
namespace {

// One row of accepted text and the address it must give. bitMask is compared only where isBit is
// true; the other rows carry 0 there.
struct Accepted {
    const char* text;
    char type;
    int64_t number;
    bool isBit;
    int bitMask;
};

// Each written form, in either case: the same address as the link's own parser gives, so that
// the text can go to the link unchanged.
TEST(ExactAddress, TakesTheWrittenFormsAsTheLinkDoes) {
    // The type is that of the place addressed, not of the letter written: an F number counts bits
    // from byte 32 and comes out as a bit of a B address, so F123 is byte 32 + 123 / 8 = 47 with
    // the mask 1 << 3 = 8. A form that ends in H is hexadecimal even if it begins with B: B0H is
    // byte 176, while B0 is byte 0. The highest numbers leave room for the width: W65534 and
    // D65532 both end at byte 65535.
    const Accepted cases[] = {
        {"B690", 'B', 690, false, 0},     {"b690", 'B', 690, false, 0},
        {"W690", 'W', 690, false, 0},     {"w65534", 'W', 65534, false, 0},
        {"D940", 'D', 940, false, 0},     {"D65532", 'D', 65532, false, 0},
        {"B0", 'B', 0, false, 0},         {"B0690", 'B', 690, false, 0},
        {"B65535", 'B', 65535, false, 0}, {"B100.3", 'B', 100, true, 8},
        {"b100.0", 'B', 100, true, 1},    {"B65535.7", 'B', 65535, true, 128},
        {"F0", 'B', 32, true, 1},         {"F7", 'B', 32, true, 128},
        {"F8", 'B', 33, true, 1},         {"f123", 'B', 47, true, 8},
        {"1F40H", 'B', 8000, false, 0},   {"1f40h", 'B', 8000, false, 0},
        {"40H", 'B', 64, false, 0},       {"0H", 'B', 0, false, 0},
        {"FFFFH", 'B', 65535, false, 0},  {"001F40H", 'B', 8000, false, 0},
        {"B0H", 'B', 176, false, 0},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        const AddressParse exact = ParseExactAddress(text);
        // A refused text ends the whole test here, not just this row, because the address fields
        // read next would mean nothing.
        ASSERT_TRUE(exact.Ok());
        EXPECT_EQ(exact.address.type, QChar(QLatin1Char(c.type)));
        EXPECT_EQ(exact.address.number, c.number);
        EXPECT_EQ(exact.address.isBit, c.isBit);
        if (c.isBit) {
            EXPECT_EQ(exact.address.bitMask, c.bitMask);
        }
        // The same text goes through the link's parser and is compared field by field with the
        // exact result: a form accepted here but understood differently there would reach another
        // address.
        const AddressParse link = ParseAddress(text);
        ASSERT_TRUE(link.Ok());
        EXPECT_EQ(link.address.type, exact.address.type);
        EXPECT_EQ(link.address.number, exact.address.number);
        EXPECT_EQ(link.address.isBit, exact.address.isBit);
        if (c.isBit) {
            EXPECT_EQ(link.address.bitMask, exact.address.bitMask);
        }
    }
}

// Texts the link makes some address of, and others: none is an address here.
TEST(ExactAddress, RefusesEveryOtherText) {
    // Malformed is for a text of no accepted form, which includes a bit digit above 7 as in
    // B100.8; OutOfRange is for a good form whose number goes too far. A number too long for 64
    // bits must still be OutOfRange: 2^64 + 690 cut to 64 bits would be 690, a valid address, and
    // 2^67 / 8 is 2^64, which would be cut to 0.
    const struct {
        QString text;
        AddressError error;
    } cases[] = {
        {QStringLiteral("690"), AddressError::Malformed},
        {QString(), AddressError::Malformed},
        {QStringLiteral("X31"), AddressError::Malformed},
        {QStringLiteral("Q690"), AddressError::Malformed},
        {QStringLiteral("F-1"), AddressError::Malformed},
        {QStringLiteral("B69O"), AddressError::Malformed},
        {QStringLiteral("B 690"), AddressError::Malformed},
        {QStringLiteral(" B690"), AddressError::Malformed},
        {QStringLiteral("B690 "), AddressError::Malformed},
        {QStringLiteral("B\uFF16\uFF19\uFF10"), AddressError::Malformed}, // full-width digits
        {QStringLiteral("B\u0666\u0669"), AddressError::Malformed},       // Arabic-Indic digits
        {QStringLiteral("B-5"), AddressError::Malformed},
        {QStringLiteral("W-1"), AddressError::Malformed},
        {QStringLiteral("B+5"), AddressError::Malformed},
        {QStringLiteral("B"), AddressError::Malformed},
        {QStringLiteral("W690.1"), AddressError::Malformed},
        {QStringLiteral("X100.3"), AddressError::Malformed},
        {QStringLiteral("B100.8"), AddressError::Malformed},
        {QStringLiteral("B100."), AddressError::Malformed},
        {QStringLiteral("B.3"), AddressError::Malformed},
        {QStringLiteral("B100.3.1"), AddressError::Malformed},
        {QStringLiteral("H"), AddressError::Malformed},
        {QStringLiteral("1G40H"), AddressError::Malformed},
        {QStringLiteral("0x1F40"), AddressError::Malformed},
        {QStringLiteral("B1e3"), AddressError::Malformed},
        {QStringLiteral("B65536"), AddressError::OutOfRange},
        {QStringLiteral("W65535"), AddressError::OutOfRange},
        {QStringLiteral("D65533"), AddressError::OutOfRange},
        {QStringLiteral("B65536.0"), AddressError::OutOfRange},
        {QStringLiteral("F524032"), AddressError::OutOfRange},
        {QStringLiteral("10000H"), AddressError::OutOfRange},
        {QStringLiteral("B99999999999999999999999999"), AddressError::OutOfRange},
        {QStringLiteral("0100000000000002B4H"), AddressError::OutOfRange},
        {QStringLiteral("B18446744073709552306"), AddressError::OutOfRange},  // 2^64 + 690
        {QStringLiteral("F147573952589676412928"), AddressError::OutOfRange}, // 2^67
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ParseExactAddress(c.text).error, c.error);
    }
    // 524031 / 8 is 65503 with 7 left over, and 32 + 65503 = 65535. The next number, refused
    // above, would start byte 65536.
    EXPECT_TRUE(ParseExactAddress(QStringLiteral("F524031")).Ok()); // bit 7 of byte 65535
}

TEST(ExactAddress, ValuesAreWholeNumbersInDigitsWithinTheWidth) {
    const ParsedAddress byte{u'B', 690, false, 0};
    const ParsedAddress word{u'W', 690, false, 0};
    const ParsedAddress dbl{u'D', 940, false, 0};
    // This has the same type letter as the byte address above, so only isBit can bring the limit
    // down from 255 to 1.
    const ParsedAddress bit{u'B', 100, true, 8};
    EXPECT_EQ(MaxValue(byte), 255u);
    EXPECT_EQ(MaxValue(word), 65535u);
    // The limit of a D address is a figure of its own, well below the 4294967295 that four bytes
    // can hold.
    EXPECT_EQ(MaxValue(dbl), 655359999u);
    EXPECT_EQ(MaxValue(bit), 1u);
    // An empty optional means refused, which keeps a refusal apart from the value 0. The limit
    // itself is accepted and the number after it is not. 2^64 + 5 cut to 64 bits would be 5 and
    // seem to fit, so the size has to be judged before any digit is lost.
    const struct {
        QString text;
        uint64_t max;
        std::optional<uint64_t> value;
    } cases[] = {
        {QStringLiteral("0"), 255, 0},
        {QStringLiteral("255"), 255, 255},
        {QStringLiteral("00255"), 255, 255},
        {QStringLiteral("256"), 255, std::nullopt},
        {QStringLiteral("655359999"), 655359999, 655359999},
        {QStringLiteral("655360000"), 655359999, std::nullopt},
        {QStringLiteral("99999999999999999999999999"), 655359999, std::nullopt},
        {QStringLiteral("18446744073709551621"), 655359999, std::nullopt}, // 2^64 + 5
        {QStringLiteral("1"), 1, 1},
        {QStringLiteral("2"), 1, std::nullopt},
        {QString(), 255, std::nullopt},
        {QStringLiteral("1,5"), 255, std::nullopt},
        {QStringLiteral("1.5"), 255, std::nullopt},
        {QStringLiteral("1 2"), 255, std::nullopt},
        {QStringLiteral(" 12"), 255, std::nullopt},
        {QStringLiteral("12 "), 255, std::nullopt},
        {QStringLiteral("-5"), 255, std::nullopt},
        {QStringLiteral("+5"), 255, std::nullopt},
        {QStringLiteral("45 %"), 255, std::nullopt},
        {QStringLiteral("45\u00B0"), 255, std::nullopt},
        {QStringLiteral("\uFF11\uFF12"), 255, std::nullopt},
        {QStringLiteral("1e2"), 255, std::nullopt},
        {QStringLiteral("0x10"), 255, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Two optionals are equal when both are empty or both hold the same number, so this one
        // check covers accepted and refused texts alike.
        EXPECT_EQ(WholeNumber(c.text, c.max), c.value);
    }
}

} // namespace
} // namespace quarvelta
