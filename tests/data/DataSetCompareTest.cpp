// The comparison of two data sets: what counts as a difference, how the differences are
// grouped, and the controller's side read into memory from a simulated board.
#include "data/DataSetCompare.h"
#include "boardsim/BoardModel.h"
#include "boardsim/SimulatedSerialPort.h"
#include "data/ControllerCompare.h"
#include "data/DataTransfer.h"
#include "link/Address.h"
#include "link/RSComm.h"
#include "support/ScriptedPrompts.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

namespace quarvelta {
namespace {

DataSet Default() {
    return DefaultDataSet(VersionKey());
}

// A null read list means that all items were read. kDataCount is the index of the last item, 1613,
// one less than kDataItemCount. Callers pass temporaries that are gone when the result is
// examined, so the result can't refer into either data set.
CompareResult Compare(const DataSet& a, const DataSet& b, SectionSet sections = kAllSections) {
    return CompareDataSets({&a, nullptr}, {&b, nullptr}, 0, kDataCount, sections);
}

// Keeps the order of the result instead of sorting it, so comparing with a list also checks the
// order of the differences.
std::vector<int> Items(const CompareResult& r) {
    std::vector<int> items;
    for (const ItemDifference& d : r.differences)
        items.push_back(d.item);
    return items;
}

TEST(DataSetCompare, EqualSetsHaveNoDifferences) {
    const CompareResult r = Compare(Default(), Default());
    EXPECT_TRUE(r.Equal());
    // The count covers the items looked at, whether or not they differ.
    EXPECT_EQ(r.compared, kDataItemCount);
    EXPECT_EQ(CompareSummary(r), QStringLiteral("no differences in 1614 item(s)"));
    // The version key is no value: another one is no difference.
    DataSet other = Default();
    other.Version = QStringLiteral("QUARVELTA_R0.9.1");
    EXPECT_TRUE(Compare(Default(), other).Equal());
}

// One case of the table below: the item to change, and the section and heading its difference must
// be listed under. The name identifies the case in a failure message.
struct OneChange {
    const char* name;
    int item;
    DataSection section;
    const char* heading;
};

TEST(DataSetCompare, OneItemOfEachSectionChangedIsListedUnderItsGroup) {
    const OneChange cases[] = {
        {"shift count of ductor 3", ShiftItem(2), DataSection::Shift, "Shift counts"},
        {"maximum ON duration", kItemMaxOn, DataSection::Setup, "Set-up parameters"},
        {"the Color Control window's label", kItemLabelNumber, DataSection::Setup,
         "Set-up parameters"},
        {"ON of ductor 1, label 0", OnItem(0, 0), DataSection::Labels, "Label 0"},
        {"CYCLE of ductor 8, label 99", CycleItem(99, 7), DataSection::Labels, "Label 99"},
    };
    for (const OneChange& c : cases) {
        SCOPED_TRACE(c.name);
        DataSet b = Default();
        // Adding to the default, rather than setting a fixed value, guarantees a difference
        // whatever the item's default is.
        b.Value[size_t(c.item)] += 7;
        const CompareResult r = Compare(Default(), b);
        // The list must be checked before its first entry is used. An ASSERT stops the test here
        // if the list is empty.
        ASSERT_EQ(Items(r), std::vector<int>{c.item});
        const ItemDifference& d = r.differences[0];
        EXPECT_EQ(d.section, c.section);
        EXPECT_EQ(GroupHeading(d), QString::fromLatin1(c.heading));
        EXPECT_EQ(d.addressA, DefaultAddress(c.item));
        EXPECT_EQ(d.info.meaning, DataItem(c.item).meaning);
        EXPECT_EQ(d.info.unit, DataItem(c.item).unit);
        EXPECT_EQ(*d.valueA + 7, *d.valueB);
        EXPECT_EQ(r.perSection[size_t(c.section)], 1);
    }
}

TEST(DataSetCompare, GroupsComeInSectionOrderAndLabelsByNumber) {
    DataSet b = Default();
    // The items are deliberately out of order, so the order of the result can't come from the
    // order of the changes.
    for (int item : {CycleItem(12, 0), OnItem(3, 5), ShiftItem(0), kItemMaxCycle, OnItem(3, 1)})
        b.Value[size_t(item)] = 1;
    const CompareResult r = Compare(Default(), b);
    // Set-up items come first although their indices, 8 to 13, are higher than those of the shift
    // counts, 0 to 7. Within label 3, ductor 2 precedes ductor 6.
    EXPECT_EQ(Items(r), (std::vector<int>{kItemMaxCycle, ShiftItem(0), OnItem(3, 1), OnItem(3, 5),
                                          CycleItem(12, 0)}));
    QStringList headings;
    for (const ItemDifference& d : r.differences)
        headings << GroupHeading(d);
    EXPECT_EQ(headings,
              (QStringList{"Set-up parameters", "Shift counts", "Label 3", "Label 3", "Label 12"}));
    // The summary counts items, not groups: label 3 contributes two and label 12 one.
    EXPECT_EQ(CompareSummary(r), QStringLiteral("5 of 1614 item(s) differ: set-up parameters 1, "
                                                "shift counts 1, labels 3"));
    // Only the sections asked for.
    const CompareResult labels = Compare(Default(), b, SectionBit(DataSection::Labels));
    EXPECT_EQ(Items(labels), (std::vector<int>{OnItem(3, 1), OnItem(3, 5), CycleItem(12, 0)}));
    // Leaving out the other sections also lowers the compared count, to 1614 - 14 = 1600.
    EXPECT_EQ(labels.compared, kDataItemCount - kFirstLabelItem);
}

TEST(DataSetCompare, ValuesAtTheirLimitsDifferByTheirWholeValue) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // kMin and kMax are further apart than 32 bits can hold, so subtracting them would overflow.
    // The neighbours kMax and kMax - 1 become the same number in a float. Comparing the integers
    // themselves handles both.
    const std::pair<int32_t, int32_t> pairs[] = {
        {kMin, kMax}, {kMax, kMax - 1}, {0, -1}, {kMin, kMin + 1}};
    for (const auto& [va, vb] : pairs) {
        DataSet a = Default(), b = Default();
        a.Value[0] = va;
        b.Value[0] = vb;
        const CompareResult r = Compare(a, b);
        ASSERT_EQ(Items(r), std::vector<int>{0}) << va << " " << vb;
        EXPECT_EQ(ValueText(r.differences[0].valueA), QString::number(va));
        EXPECT_EQ(ValueText(r.differences[0].valueB), QString::number(vb));
    }
    DataSet a = Default(), b = Default();
    a.Value[0] = b.Value[0] = kMin;
    EXPECT_TRUE(Compare(a, b).Equal());
}

TEST(DataSetCompare, AnItemOneSideDoesNotHoldIsADifference) {
    DataSet shortFile = Default();
    // Cutting both tables to 14 entries leaves indices 0 to 13, so the comparison has to check the
    // size before it reads a label item.
    shortFile.Address.resize(kFirstLabelItem); // a file with the set-up only
    shortFile.Value.resize(kFirstLabelItem);
    DataSet noAddress = Default();
    // The value stays in place. An empty address alone makes the item count as not held.
    noAddress.Address[5].clear();
    CompareResult r = Compare(Default(), shortFile, SectionBit(DataSection::Labels));
    ASSERT_EQ(r.differences.size(), size_t(kDataItemCount - kFirstLabelItem));
    // The missing side is an empty optional, not a zero, so it can't be confused with a real value
    // of 0. The text form shows a dash.
    EXPECT_FALSE(r.differences[0].valueB);
    EXPECT_EQ(ValueText(r.differences[0].valueB), QStringLiteral("-"));
    EXPECT_TRUE(r.differences[0].addressB.isEmpty());
    EXPECT_EQ(Items(Compare(Default(), noAddress)), std::vector<int>{5});
    // Neither side holds it: nothing to tell.
    EXPECT_TRUE(Compare(noAddress, noAddress).Equal());
    // An item the controller could not be asked for counts as not held there.
    std::vector<bool> read(size_t(kDataItemCount), true);
    read[9] = false;
    const DataSet d = Default();
    // Both sides use the same data set, so the difference comes from the read list alone. Item 9
    // has a value in d, yet valueA stays empty.
    r = CompareDataSets({&d, &read}, {&d, nullptr});
    EXPECT_EQ(Items(r), std::vector<int>{9});
    EXPECT_FALSE(r.differences[0].valueA);
}

// The values are equal here. An item stored at another address would be written elsewhere in the
// controller, so the address counts by itself.
TEST(DataSetCompare, AnotherAddressIsADifferenceEvenWithTheSameValue) {
    DataSet b = Default();
    b.Address[kItemColourGain] = QStringLiteral("B1015");
    const CompareResult r = Compare(Default(), b);
    ASSERT_EQ(Items(r), std::vector<int>{kItemColourGain});
    EXPECT_EQ(r.differences[0].addressA, QStringLiteral("B1014"));
    EXPECT_EQ(r.differences[0].addressB, QStringLiteral("B1015"));
}

TEST(DataSetCompare, SectionWordsAreThoseOfTheCommandLine) {
    for (DataSection s : {DataSection::Setup, DataSection::Shift, DataSection::Labels})
        EXPECT_EQ(SectionFromWord(SectionWord(s)), s);
    // The words are case-sensitive, and an unknown word gives no section.
    EXPECT_FALSE(SectionFromWord(QStringLiteral("Setup")));
    // The section borders: 0 to 7 are shift counts, 8 to 13 set-up, 14 and up labels.
    EXPECT_EQ(SectionOf(7), DataSection::Shift);
    EXPECT_EQ(SectionOf(8), DataSection::Setup);
    EXPECT_EQ(SectionOf(13), DataSection::Setup);
    EXPECT_EQ(SectionOf(14), DataSection::Labels);
}

// --- The controller's side, read into memory ---

class ReadBackTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, not in the order written here. The board,
    // clock, prompts and directory must therefore stay declared above the port and the link that
    // use them.
    ReadBackTest() : port(board, clock), link(prompts, clock, dir.path()) {
        // The data set has to be filled before the loop copies it into the board.
        u.InitDataSets();
        // The board holds the working data set.
        for (int i = 0; i <= kDataCount; ++i)
            Poke(i, u.gDataSet.Value[size_t(i)]);
        link.OpenRSComm(port);
    }
    void Poke(int item, int64_t value) {
        const AddressParse p = ParseAddress(DefaultAddress(item));
        // The cast keeps the bit pattern of a negative value, and the address width decides how
        // many of its bytes are used.
        const auto bytes = SplitValue(p.address, uint64_t(value));
        for (int k = 0; k < p.address.Width(); ++k)
            board.Poke(int(p.address.number + k), bytes[size_t(k)]);
    }
    // Runs an upload into scratch and compares the outcome with the working data set. The board is
    // side A and u.gDataSet side B. Preparing comes first because it gives scratch the addresses
    // to read, and the finished transfer is passed on because it knows which items were really
    // read.
    CompareResult ReadBack(int mode, DataTransfer::Step expected = DataTransfer::Step::Finished) {
        PrepareReadBack(scratch, u.gDataSet, mode);
        DataTransfer t(link, scratch);
        EXPECT_TRUE(t.Start(mode));
        EXPECT_EQ(t.RunToEnd(), expected);
        return CompareWithReadBack(scratch, t, u.gDataSet);
    }

    QTemporaryDir dir;
    FakeClock clock;
    BoardModel board;
    SimulatedSerialPort port;
    test::ScriptedPrompts prompts;
    RSComm link;
    modUtility u;
    modUtility scratch;
};

TEST_F(ReadBackTest, ThreeItemsChangedInTheBoardAreExactlyThoseListed) {
    Poke(kItemColourGain, 77);
    // 123456 does not fit in 16 bits, so the shift count must be read back at its full width.
    Poke(ShiftItem(4), 123456);
    Poke(CycleItem(42, 3), 999);
    // A copy, so that any write to the working set during the read-back is noticed.
    const DataSet before = u.gDataSet;
    const CompareResult r = ReadBack(kUploadAll);
    EXPECT_EQ(Items(r), (std::vector<int>{kItemColourGain, ShiftItem(4), CycleItem(42, 3)}));
    EXPECT_EQ(*r.differences[1].valueA, 123456);
    EXPECT_EQ(*r.differences[1].valueB, 0);
    EXPECT_EQ(r.compared, kDataItemCount);
    // Nothing of the working state moved.
    EXPECT_EQ(u.gDataSet, before);
    EXPECT_TRUE(u.gUploadNOW.isEmpty());
}

TEST_F(ReadBackTest, TheSectionOfADownloadIsWhatIsRead) {
    Poke(kItemMaxCycle, 1);
    Poke(kItemLabelNumber, 5); // not part of the set-up transfer
    // Pokes in other sections differ too but must stay out of the result, because a set-up
    // transfer does not read them.
    Poke(OnItem(0, 0), 9);
    board.ClearTraffic();
    const CompareResult r = ReadBack(kUploadSetup);
    EXPECT_EQ(Items(r), std::vector<int>{kItemMaxCycle});
    // Items 8 to 12. Item 13, the label number, belongs to the set-up section but is not
    // transferred with it.
    EXPECT_EQ(r.compared, 5);
}

TEST_F(ReadBackTest, AnAddressTheLinkRefusesIsNotTakenForTheFilesValue) {
    // 99999 is above 65535, the highest 16-bit address. The link refuses it without failing the
    // transfer, so the read-back still ends as Finished.
    u.gDataSet.Address[kItemMaxOn] = QStringLiteral("B99999"); // no byte the wire can carry
    const CompareResult r = ReadBack(kUploadSetup);
    ASSERT_EQ(Items(r), std::vector<int>{kItemMaxOn});
    // An empty value, not 200: otherwise the item would look equal although the controller was
    // never asked.
    EXPECT_FALSE(r.differences[0].valueA);
    EXPECT_EQ(*r.differences[0].valueB, 200);
}

TEST_F(ReadBackTest, ABoardThatStopsAnsweringEndsTheReadBack) {
    // 20 further bytes get the read-back under way and then cut it off long before its 1614 items
    // are through.
    board.Faults().silentFromByte = board.BytesReceived() + 20;
    ReadBack(kUploadAll, DataTransfer::Step::Failed);
    EXPECT_TRUE(link.CommError);
}

} // namespace
} // namespace quarvelta
