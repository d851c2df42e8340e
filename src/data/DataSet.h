#pragma once
// The data set: every setting the tool moves between the controller and a set-up file, as one
// flat table of 1614 items (a controller address and a signed 32-bit value each), and the item
// map that says what each index means.
#include <QString>
#include <cstdint>
#include <vector>

namespace quarvelta {

constexpr int kDataItemCount = 1614;           // items 0..1613
constexpr int kDataCount = kDataItemCount - 1; // the highest item index (gDataCount)
constexpr int kLabelCount = 100;               // labels 0..99
constexpr int kDuctorCount = 8;                // ductor offsets 0..7 (ductors 1..8)

// Item indexes of the set-up part and the label word.
constexpr int kItemMaxCycle = 8;      // W690  maximum cycle duration
constexpr int kItemMaxOn = 9;         // B692  maximum ON duration
constexpr int kItemResponseComp = 10; // B1013 response time compensation
constexpr int kItemColourGain = 11;   // B1014 colour gain
constexpr int kItemFeedbackMask = 12; // B694  feedback enable mask
constexpr int kItemLabelNumber = 13;  // W686  label number of the Color Control window
constexpr int kFirstSetupItem = kItemMaxCycle;
constexpr int kLastSetupItem = kItemFeedbackMask;
constexpr int kFirstLabelItem = 14;
constexpr int kItemsPerLabel = 16;

// Shift count of ductor offset d (0..7).
constexpr int ShiftItem(int d) {
    return d;
}
// ON and CYCLE durations of ductor offset d for label L.
constexpr int OnItem(int L, int d) {
    return kFirstLabelItem + kItemsPerLabel * L + d;
}
constexpr int CycleItem(int L, int d) {
    return kFirstLabelItem + 8 + kItemsPerLabel * L + d;
}
constexpr int FirstItemOfLabel(int L) {
    return OnItem(L, 0);
}
constexpr int LastItemOfLabel(int L) {
    return CycleItem(L, kDuctorCount - 1);
}

// One record. Copies are deep: assigning one DataSet to another copies the version and both
// whole tables, so later changes to one never show in the other.
struct DataSet {
    QString Version;
    std::vector<QString> Address; // kDataItemCount entries once built
    std::vector<int32_t> Value;   // kDataItemCount entries once built

    bool operator==(const DataSet&) const = default;
};

// "QUARVELTA_R" + major.minor.revision; the no-argument form is this program's own key.
QString VersionKey(int major, int minor, int revision);
QString VersionKey();

// What one item is. label / ductor are -1 where they do not apply.
enum class ItemKind { ShiftCount, Setup, LabelNumber, OnDuration, CycleDuration, Unknown };
struct ItemInfo {
    ItemKind kind = ItemKind::Unknown;
    QString address; // default address, e.g. "W3110"
    QString meaning; // e.g. "CYCLE duration of ductor 1, label 0"
    QString unit;    // "cycles", "0.1 can", "ms", "%", "bit mask", "label"
    int32_t defaultValue = 0;
    int label = -1;
    int ductor = -1; // ductor offset 0..7
};
// Out-of-range indexes give kind Unknown with empty texts.
ItemInfo DataItem(int index);
QString DefaultAddress(int index);
int32_t DefaultValue(int index);

// The default data set of the given version key: the item map's addresses and defaults.
DataSet DefaultDataSet(const QString& versionKey);
// Resizes both tables to kDataItemCount, keeping what is there: missing items get an empty
// address and value 0, items above the last index are dropped.
void ResizeToDataCount(DataSet& d);

// The numeric value of a text as transfers store it: its leading number (sign, digits, an
// optional fraction), 0 if there is none, rounded to the nearest integer with halves to the
// even neighbour, saturated to the 32-bit range.
int32_t NumericValue(const QString& text);

} // namespace quarvelta
