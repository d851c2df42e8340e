#pragma once
// Two data sets side by side: which items differ, with what each side holds, grouped by the
// sections a technician thinks in (set-up, shift counts, labels). A pure function over the two
// tables, used by the command line's diff and by the GUI's compare window.
#include "data/DataSet.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quarvelta {

// In the order differences are listed.
enum class DataSection { Setup, Shift, Labels };
constexpr int kSectionCount = 3;

// Items 8..13 are the set-up (with the Color Control window's label word), 0..7 the shift
// counts, 14 on the labels.
DataSection SectionOf(int item);
// "Set-up parameters", "Shift counts", "Labels".
QString SectionName(DataSection s);
// "setup", "shift", "labels": the words of --sections.
QString SectionWord(DataSection s);
std::optional<DataSection> SectionFromWord(const QString& word);

// Which sections to compare, as a bit per section.
using SectionSet = unsigned;
constexpr SectionSet SectionBit(DataSection s) {
    return 1u << unsigned(s);
}
constexpr SectionSet kAllSections = (1u << kSectionCount) - 1;

// One side of a comparison. An item holds a value on a side when the table has it with an
// address and, if read is given, read[item] is true (an item the controller could not be asked
// for holds nothing).
struct CompareSide {
    const DataSet* data = nullptr;
    const std::vector<bool>* read = nullptr;

    bool Holds(int item) const;
};

// An item whose value differs, or that only one side holds.
struct ItemDifference {
    int item = 0;
    ItemInfo info; // meaning, unit, label and ductor from the item map
    DataSection section = DataSection::Setup;
    QString addressA, addressB; // empty where the side holds nothing
    std::optional<int32_t> valueA, valueB;
};

struct CompareResult {
    std::vector<ItemDifference> differences; // by section, then by item
    int compared = 0;                        // items looked at
    std::array<int, kSectionCount> perSection{};

    bool Equal() const { return differences.empty(); }
};

// Compares the items first..last of the given sections.
CompareResult CompareDataSets(const CompareSide& a, const CompareSide& b, int first = 0,
                              int last = kDataCount, SectionSet sections = kAllSections);

// "3 of 1614 items differ: set-up 1, shift counts 1, labels 1" or "no differences in 1614 items".
QString CompareSummary(const CompareResult& r);
// A side's value as text: the number, or "-" where it holds nothing.
QString ValueText(const std::optional<int32_t>& v);
// The heading of the group an item is listed under: the section's name, or "Label 5".
QString GroupHeading(const ItemDifference& d);

} // namespace quarvelta
