/*
 * Checks the table that describes the data items, the default, working and saved data sets held by
 * modUtility, and the text and file helpers that go with them. Literal rows pin the item table
 * first; the default data set is then compared with the table's own functions entry by entry, so a
 * wrong rule shows in the first test and a wrong fill in the second. Later tests change one of the
 * equal copies and look at the others, or write a short file into a temporary directory and read
 * it back.
 */
#include "data/DataSet.h"
#include "data/modUtility.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <set>

namespace quarvelta {
namespace {

// An expected label or ductor of -1 means that the item belongs to none: D968 has ductor 7 but no
// label.
struct ItemCase {
    int index;
    const char* address;
    const char* unit;
    int32_t defaultValue;
    int label, ductor;
};

// The rows take both ends of the repeated blocks. A label owns 16 items from 14 + 16 * label,
// first eight B addresses, then eight W addresses, so label 99 with ductor 7 gives 14 + 1584 + 7 =
// 1605 and 1613.
TEST(DataSetTest, ItemMapNamesEachPartOfTheTable) {
    const ItemCase cases[] = {
        {0, "D940", "cycles", 0, -1, 0},        {7, "D968", "cycles", 0, -1, 7},
        {8, "W690", "0.1 can", 500, -1, -1},    {9, "B692", "0.1 can", 200, -1, -1},
        {10, "B1013", "ms", 25, -1, -1},        {11, "B1014", "%", 100, -1, -1},
        {12, "B694", "bit mask", 0, -1, -1},    {13, "W686", "label", 0, -1, -1},
        {14, "B3100", "0.1 can", 0, 0, 0},      {21, "B3107", "0.1 can", 0, 0, 7},
        {22, "W3110", "0.1 can", 200, 0, 0},    {29, "W3124", "0.1 can", 200, 0, 7},
        {30, "B3130", "0.1 can", 0, 1, 0},      {1605, "B6077", "0.1 can", 0, 99, 7},
        {1606, "W6080", "0.1 can", 200, 99, 0}, {1613, "W6094", "0.1 can", 200, 99, 7},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.index);
        const ItemInfo info = DataItem(c.index);
        EXPECT_EQ(info.address, QString::fromLatin1(c.address));
        EXPECT_EQ(info.unit, QString::fromLatin1(c.unit));
        EXPECT_EQ(info.defaultValue, c.defaultValue);
        EXPECT_EQ(info.label, c.label);
        EXPECT_EQ(info.ductor, c.ductor);
        EXPECT_FALSE(info.meaning.isEmpty());
    }
    // Both indices lie just outside the table and must give an Unknown item.
    EXPECT_EQ(DataItem(-1).kind, ItemKind::Unknown);
    EXPECT_EQ(DataItem(kDataItemCount).kind, ItemKind::Unknown);
    // 14 + 16 * 5 + 0 = 94, and for the second half of the block 14 + 16 * 5 + 8 + 7 = 109.
    EXPECT_EQ(OnItem(5, 0), 94);
    EXPECT_EQ(CycleItem(5, 7), 109);
}

TEST(DataSetTest, DefaultDataSetFollowsTheMapWithDistinctAddresses) {
    const DataSet d = DefaultDataSet(VersionKey());
    ASSERT_EQ(d.Address.size(), size_t(kDataItemCount));
    ASSERT_EQ(d.Value.size(), size_t(kDataItemCount));
    std::set<QString> seen;
    // The bound is inclusive: kDataCount is the last index, kDataItemCount the number of entries.
    for (int i = 0; i <= kDataCount; ++i) {
        EXPECT_EQ(d.Address[size_t(i)], DefaultAddress(i));
        EXPECT_EQ(d.Value[size_t(i)], DefaultValue(i));
        seen.insert(d.Address[size_t(i)]);
    }
    // A set drops duplicates, so two items sharing an address would make it smaller than the
    // table.
    EXPECT_EQ(seen.size(), size_t(kDataItemCount));
}

TEST(DataSetTest, VersionKeyComesFromTheProjectVersion) {
    EXPECT_EQ(VersionKey(), QStringLiteral("QUARVELTA_R1.0.0"));
    EXPECT_EQ(VersionKey(2, 1, 5), QStringLiteral("QUARVELTA_R2.1.5"));
}

TEST(DataSetTest, InitDataSetsMakesIndependentEqualCopies) {
    modUtility u;
    u.InitDataSets();
    EXPECT_EQ(u.gDataCount, 1613);
    EXPECT_EQ(u.gVersionKey, QStringLiteral("QUARVELTA_R1.0.0"));
    EXPECT_EQ(u.gDataSet, u.gDefaultDataSet);
    EXPECT_EQ(u.gSavedDataSet, u.gDefaultDataSet);
    EXPECT_TRUE(u.gFileUntitled);
    EXPECT_FALSE(u.DataSetChanged());

    u.gDataSet.Address[9] = QStringLiteral("B999"); // addresses are not compared
    EXPECT_FALSE(u.DataSetChanged());
    u.gDataSet.Value[1613] = 7; // the last item counts too
    EXPECT_TRUE(u.DataSetChanged());
    // 200 is the default of item 1613; it must survive the change to the working copy.
    EXPECT_EQ(u.gSavedDataSet.Value[1613], 200);
    EXPECT_EQ(u.gDefaultDataSet.Address[9], QStringLiteral("B692"));

    u.gDataSet = u.gSavedDataSet;
    u.gDataSet.Version = QStringLiteral("QUARVELTA_r1.0.0"); // compared with case
    EXPECT_TRUE(u.DataSetChanged());
}

// Reading stops at the first character that does not fit, so text without a leading number gives
// 0. Halves go to the even neighbour (2.5 to 2, 3.5 to 4), and numbers beyond 32 bits stop at the
// nearest limit.
TEST(DataSetTest, NumericValueTakesTheLeadingNumberRoundedToEven) {
    const std::pair<const char*, int32_t> cases[] = {
        {"42", 42},
        {"  7", 7},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"2.5", 2},
        {"3.5", 4},
        {"-2.5", -2},
        {"-7", -7},
        {"+9", 9},
        {"5.", 5},
        {".6", 1},
        {"-", 0},
        {"1.49", 1},
        {"99999999999", std::numeric_limits<int32_t>::max()},
        {"-99999999999", std::numeric_limits<int32_t>::min()},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(NumericValue(QString::fromLatin1(text)), value) << text;
}

TEST(DataSetTest, ResizeKeepsWhatIsThereAndFillsTheRest) {
    // Two addresses but three values: the lists are filled up separately, so entry 2 gets an empty
    // address and keeps its value 7.
    DataSet d{QStringLiteral("K"), {QStringLiteral("B1"), QStringLiteral("B2")}, {5, 6, 7}};
    ResizeToDataCount(d);
    ASSERT_EQ(d.Address.size(), size_t(kDataItemCount));
    ASSERT_EQ(d.Value.size(), size_t(kDataItemCount));
    EXPECT_EQ(d.Address[1], QStringLiteral("B2"));
    EXPECT_TRUE(d.Address[2].isEmpty());
    EXPECT_EQ(d.Value[2], 7);
    EXPECT_EQ(d.Value[3], 0);
    // A list that is too long must be cut back to the table's size.
    d.Value.resize(2000, 1);
    ResizeToDataCount(d);
    EXPECT_EQ(d.Value.size(), size_t(kDataItemCount));
}

TEST(DataSetTest, ChangeFileExtAndProgramFileCode) {
    QTemporaryDir dir;
    // The name has a dot of its own, so replacing more than the last extension would show.
    const QString base = dir.path() + QStringLiteral("/prog.v1");
    EXPECT_EQ(ChangeFileExt(base + QStringLiteral(".kdx"), QStringLiteral("rev")),
              base + QStringLiteral(".rev"));
    EXPECT_EQ(ProgramFileCode(base + QStringLiteral(".hex")), 68); // no companion file

    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(dir.path() + u'/' + name);
        // Truncate removes the previous case's text. The file is closed when f goes out of scope,
        // before ProgramFileCode reads it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    // Quotes and leading blanks are passed over; an empty file or an empty first field gives the
    // same 68 as an absent file.
    const std::pair<QByteArray, int> cases[] = {
        {"\"C12\",\"x\"\r\n", 'C'}, {"  A,B\r\n", 'A'}, {"", 68}, {"\"\",X", 68}, {",X", 68},
    };
    for (const auto& [text, code] : cases) {
        write(QStringLiteral("prog.v1.KDX"), text);
        EXPECT_EQ(ProgramFileCode(base + QStringLiteral(".hex")), code) << text.constData();
    }
    // The companion file is found whatever the case of its extension.
    QFile::remove(base + QStringLiteral(".KDX"));
    write(QStringLiteral("prog.v1.kdx"), "E,1\n");
    EXPECT_EQ(ProgramFileCode(base + QStringLiteral(".rev")), 'E');
}

TEST(DataSetTest, CaptionAndStartingFilePath) {
    QTemporaryDir dir;
    modUtility u(dir.path());
    EXPECT_EQ(u.Caption(), QStringLiteral("QUARVELTA - [unnamed]"));
    EXPECT_EQ(u.gFileNamePath, QDir(dir.path()).absoluteFilePath(QStringLiteral("*.sdt")));
}

} // namespace
} // namespace quarvelta
