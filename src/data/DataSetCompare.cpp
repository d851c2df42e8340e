/*
 * Compares two data sets item by item and words the outcome. CompareDataSets walks the chosen
 * sections, asks Difference about each item in range, and Difference asks each side through
 * CompareSide::Holds whether it has the item at all. The resulting differences carry copies of the
 * addresses and values, so the text helpers need only the result and not the tables.
 */
#include "data/DataSetCompare.h"

#include <QStringList>

#include <algorithm>

namespace quarvelta {

DataSection SectionOf(int item) {
    if (item < kFirstSetupItem)
        return DataSection::Shift;
    if (item < kFirstLabelItem)
        return DataSection::Setup;
    return DataSection::Labels;
}

namespace {

struct SectionTexts {
    const char* name;
    const char* word;
};
// In the order of DataSection.
constexpr SectionTexts kSectionTexts[kSectionCount] = {
    {"Set-up parameters", "setup"}, {"Shift counts", "shift"}, {"Labels", "labels"}};

} // namespace

QString SectionName(DataSection s) {
    return QString::fromLatin1(kSectionTexts[size_t(s)].name);
}

QString SectionWord(DataSection s) {
    return QString::fromLatin1(kSectionTexts[size_t(s)].word);
}

// The match is exact and case-sensitive; an unknown word gives nullopt.
std::optional<DataSection> SectionFromWord(const QString& word) {
    for (DataSection s : {DataSection::Setup, DataSection::Shift, DataSection::Labels})
        if (word == SectionWord(s))
            return s;
    return std::nullopt;
}

// Both tables must reach the item, so one that is too short makes its missing items not held
// instead of being read past its end.
bool CompareSide::Holds(int item) const {
    if (data == nullptr || item < 0)
        return false;
    const size_t i = size_t(item);
    if (i >= data->Address.size() || i >= data->Value.size() || data->Address[i].isEmpty())
        return false;
    // Without a read list the table alone decides; with one, an item beyond its end counts as
    // unread.
    return read == nullptr || (i < read->size() && (*read)[i]);
}

namespace {

// An item differs when one side holds it and the other not, or both do with another value or
// at another address (a download would then put it elsewhere).
std::optional<ItemDifference> Difference(const CompareSide& a, const CompareSide& b, int item) {
    // An item held by neither side is no difference. Past this check at least one side has it, and
    // the side without it keeps an empty address and no value.
    const bool inA = a.Holds(item), inB = b.Holds(item);
    if (!inA && !inB)
        return std::nullopt;
    ItemDifference d;
    d.item = item;
    d.info = DataItem(item);
    d.section = SectionOf(item);
    const size_t i = size_t(item);
    if (inA) {
        d.addressA = a.data->Address[i];
        d.valueA = a.data->Value[i];
    }
    if (inB) {
        d.addressB = b.data->Address[i];
        d.valueB = b.data->Value[i];
    }
    if (inA && inB && d.valueA == d.valueB && d.addressA == d.addressB)
        return std::nullopt;
    return d;
}

} // namespace

CompareResult CompareDataSets(const CompareSide& a, const CompareSide& b, int first, int last,
                              SectionSet sections) {
    CompareResult r;
    // Clamps the range to the item map. If first then lies above last, nothing is compared and the
    // result counts as equal.
    first = std::max(first, 0);
    last = std::min(last, kDataCount);
    // Sections form the outer loop because list order is not item order: set-up items 8 to 13 come
    // before shift counts 0 to 7.
    for (DataSection s : {DataSection::Setup, DataSection::Shift, DataSection::Labels}) {
        if ((sections & SectionBit(s)) == 0)
            continue;
        for (int item = first; item <= last; ++item) {
            if (SectionOf(item) != s)
                continue;
            // Counted before the check, so items that neither side holds are included.
            ++r.compared;
            if (std::optional<ItemDifference> d = Difference(a, b, item)) {
                r.differences.push_back(std::move(*d));
                ++r.perSection[size_t(s)];
            }
        }
    }
    return r;
}

QString CompareSummary(const CompareResult& r) {
    if (r.Equal())
        return QStringLiteral("no differences in %1 item(s)").arg(r.compared);
    QStringList parts;
    // Sections without differences are left out: one changed shift count in a full comparison
    // reads "1 of 1614 item(s) differ: shift counts 1".
    for (DataSection s : {DataSection::Setup, DataSection::Shift, DataSection::Labels})
        if (const int n = r.perSection[size_t(s)]; n > 0)
            parts << QStringLiteral("%1 %2").arg(SectionName(s).toLower()).arg(n);
    return QStringLiteral("%1 of %2 item(s) differ: %3")
        .arg(r.differences.size())
        .arg(r.compared)
        .arg(parts.join(QStringLiteral(", ")));
}

QString ValueText(const std::optional<int32_t>& v) {
    return v ? QString::number(*v) : QStringLiteral("-");
}

QString GroupHeading(const ItemDifference& d) {
    if (d.section == DataSection::Labels && d.info.label >= 0)
        return QStringLiteral("Label %1").arg(d.info.label);
    return SectionName(d.section);
}

} // namespace quarvelta
