/*
 * Checks the Intel HEX reader and the functions that write its record lines. A table of broken
 * files must each be refused with a line number, a reason and no records, while files in the
 * styles of different tools must give their bytes at the right addresses. Written lines are
 * compared with known text and then read back, so that writer and reader confirm each other. At
 * the end, seeded random damage checks that a refusal and its reason go together.
 */
#include "link/IntelHex.h"
#include "link/ProgramFileHelpers.h"

#include <QTemporaryDir>

namespace quarvelta::test {
namespace {

struct BadHex {
    const char* name;
    QByteArray text;
    // 0 when the refusal concerns the file as a whole, such as a missing end record, and not one
    // line.
    int line;
    const char* reason; // part of the reason
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadHex;
// without it a failure would print the object's raw bytes.
void PrintTo(const BadHex& c, std::ostream* os) {
    *os << c.name;
}

class IntelHexInvalid : public ::testing::TestWithParam<BadHex> {};

TEST_P(IntelHexInvalid, NamesLineAndReason) {
    const HexImage image = ParseIntelHex(GetParam().text);
    EXPECT_FALSE(image.valid);
    EXPECT_EQ(image.line, GetParam().line);
    EXPECT_TRUE(image.reason.contains(QLatin1String(GetParam().reason)))
        << image.Problem().toStdString();
    EXPECT_TRUE(image.records.empty());
}

// Two bytes, 12 34, at 2000H. The sum 02+20+00+00+12+34 is 68H, and 98H brings it to 100H.
const QByteArray kGood = ":02200000123498\r\n";
const QByteArray kEnd = ":00000001FF\r\n";

// The records refused for their type or address carry right checksums, so the sum cannot be what
// fails. PastFFFF puts its second byte at 10000H; the extended records give a base of 10000H, as
// 0001H shifted by 16 bits or 1000H times 16.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntelHexInvalid,
    ::testing::Values(
        BadHex{"NoColon", kGood + "02200000123498\r\n" + kEnd, 2, "does not start with"},
        BadHex{"NonHexDigit", kGood + ":02200200G23496\r\n" + kEnd, 2, "not a hexadecimal digit"},
        BadHex{"OddDigits", ":0220000012349\r\n" + kEnd, 1, "odd number"},
        BadHex{"TooShort", ":0000\r\n" + kEnd, 1, "too short"},
        BadHex{"CountTooBig", ":03200000123498\r\n" + kEnd, 1, "does not match"},
        BadHex{"Checksum", kGood + ":022002001234FF\r\n" + kEnd, 2, "should be 96"},
        BadHex{"PastFFFF", ":02FFFF001234BA\r\n" + kEnd, 1, "beyond address FFFF"},
        BadHex{"ExtendedLinear", ":020000040001F9\r\n" + kGood + kEnd, 1, "beyond 64 KiB"},
        BadHex{"ExtendedSegment", ":020000021000EC\r\n" + kGood + kEnd, 1, "beyond 64 KiB"},
        BadHex{"UnknownType", ":02200006123492\r\n" + kEnd, 1, "type 06"},
        BadHex{"EndWithData", kGood + ":0100000100FE\r\n", 2, "end record holds data"},
        BadHex{"AfterEnd", kGood + kEnd + kGood, 3, "after the end record"},
        BadHex{"NoEnd", kGood, 0, "end record is missing"},
        BadHex{"NoData", kEnd, 0, "no program bytes"},
        BadHex{"Empty", QByteArray(), 0, "end record is missing"},
        BadHex{"TooLarge", QByteArray(kMaxHexFileBytes + 1, ':'), 0, "larger than"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IntelHex, ObjcopyImageWithStartRecordGivesTheBytes) {
    QTemporaryDir dir;
    const QByteArray image = RandomBytes(100, 7);
    const QString hex = dir.path() + QStringLiteral("/p.hex");
    ObjcopyHex(dir.path(), image, 0x4000, hex);
    ASSERT_TRUE(ReadFile(hex).contains(":04000003")); // objcopy's start-address record
    const HexImage parsed = ParseIntelHex(ReadFile(hex));
    ASSERT_TRUE(parsed.valid) << parsed.Problem().toStdString();
    QByteArray joined;
    // Each record must start where the one before ended, so a gap or a change of order fails here
    // even if the joined bytes were right.
    int next = 0x4000;
    for (const HexRecord& r : parsed.records) {
        EXPECT_EQ(r.address, next);
        next += int(r.data.size());
        joined += r.data;
    }
    EXPECT_EQ(joined, image);
    EXPECT_EQ(parsed.records.size(), 7u); // 6 of 16 bytes and one of 4: no start record
}

TEST(IntelHex, SrecCatZeroBaseAndLowerCaseAreAccepted) {
    const QByteArray text = ":020000040000FA\n:0420000001aB3c4da7\n:00000001ff\n\n";
    const HexImage parsed = ParseIntelHex(text);
    ASSERT_TRUE(parsed.valid) << parsed.Problem().toStdString();
    ASSERT_EQ(parsed.records.size(), 1u);
    EXPECT_EQ(parsed.records[0].address, 0x2000);
    EXPECT_EQ(parsed.records[0].data, QByteArray::fromHex("01ab3c4d"));
    EXPECT_EQ(parsed.records[0].line, 2);
}

TEST(IntelHex, RecordLineHasTheTwosComplementChecksum) {
    // 10H + 20H + 16 times FFH is 1020H; the low byte 20H needs E0H to reach 100H.
    EXPECT_EQ(HexRecordLine(0x2000, QByteArray(16, char(0xFF))),
              QByteArray(":10200000") + QByteArray(32, 'F') + "E0");
    EXPECT_EQ(HexEndRecord(), QByteArray(":00000001FF"));
    // 255 is the largest count that the record's one-byte length can hold.
    const QByteArray data = RandomBytes(255, 3);
    const HexImage back = ParseIntelHex(HexRecordLine(0xFE00, data) + "\r\n" + HexEndRecord());
    ASSERT_TRUE(back.valid) << back.Problem().toStdString();
    EXPECT_EQ(back.records[0].data, data);
}

// Whatever a damaged file holds, the reader answers: it never crashes or reads past the end.
TEST(IntelHex, DamagedFilesNeverBreakTheReader) {
    QByteArray good;
    for (int a = 0; a < 0x100; a += 16)
        good += HexRecordLine(uint16_t(a), RandomBytes(16, quint32(a))) + "\r\n";
    good += HexEndRecord() + "\r\n";
    ASSERT_TRUE(ParseIntelHex(good).valid);
    // The fixed seed makes a failure repeat with the same damage.
    QRandomGenerator g(11);
    for (int i = 0; i < 2000; ++i) {
        // The cut is always shorter than the whole and may be empty; even rounds also overwrite
        // one byte.
        QByteArray bad = good.left(g.bounded(int(good.size())));
        if (i % 2 == 0 && !bad.isEmpty())
            bad[g.bounded(int(bad.size()))] = char(g.bounded(256));
        const HexImage r = ParseIntelHex(bad);
        // A cut that loses only the last line end leaves a valid file, so only the agreement of
        // flag and reason is required.
        EXPECT_EQ(r.valid, r.reason.isEmpty());
    }
}

} // namespace
} // namespace quarvelta::test
