/*
 * Maps an item index to its meaning, unit, default address and default value, and builds or
 * resizes the tables laid out by that map. DataItem holds the whole layout; the default address,
 * default value and default data set are taken from it, so a change to the layout belongs there.
 * NumericValue stands apart: it turns text into the signed 32-bit form in which the tables keep
 * values.
 */
#include "data/DataSet.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace quarvelta {

namespace {

// The four kSetup tables run in parallel, indexed by item minus kFirstSetupItem. Their order must
// follow items 8 to 13, and an entry added to one needs a partner in the others.
const char* const kSetupMeaning[] = {
    "Maximum cycle duration",
    "Maximum ON duration",
    "Response time compensation",
    "Colour gain",
    "Feedback enable mask (bit d: ductor d + 1)",
    "Label number of the Color Control window",
};
const char* const kSetupAddress[] = {"W690", "B692", "B1013", "B1014", "B694", "W686"};
const char* const kSetupUnit[] = {"0.1 can", "0.1 can", "ms", "%", "bit mask", "label"};
const int32_t kSetupDefault[] = {500, 200, 25, 100, 0, 0};

} // namespace

QString VersionKey(int major, int minor, int revision) {
    return QStringLiteral("QUARVELTA_R%1.%2.%3").arg(major).arg(minor).arg(revision);
}

QString VersionKey() {
    return VersionKey(QUARVELTA_VERSION_MAJOR, QUARVELTA_VERSION_MINOR, QUARVELTA_VERSION_PATCH);
}

ItemInfo DataItem(int index) {
    ItemInfo r;
    // kDataCount is the highest index, not the count, so item 1613 itself passes.
    if (index < 0 || index > kDataCount)
        return r;
    if (index < kFirstSetupItem) {
        r.kind = ItemKind::ShiftCount;
        r.ductor = index;
        r.address = QStringLiteral("D%1").arg(940 + 4 * index);
        r.meaning = QStringLiteral("Cycling count of ductor %1").arg(index + 1);
        r.unit = QStringLiteral("cycles");
        return r;
    }
    if (index < kFirstLabelItem) {
        const int k = index - kFirstSetupItem;
        // The label word shares the set-up tables but gets a kind of its own.
        r.kind = index == kItemLabelNumber ? ItemKind::LabelNumber : ItemKind::Setup;
        r.address = QString::fromLatin1(kSetupAddress[k]);
        r.meaning = QString::fromLatin1(kSetupMeaning[k]);
        r.unit = QString::fromLatin1(kSetupUnit[k]);
        r.defaultValue = kSetupDefault[k];
        return r;
    }
    // Item 1613 gives rel 1599, so label 99 and k 15: the CYCLE of ductor offset 7, at W6094 (3110
    // + 2970 + 14).
    const int rel = index - kFirstLabelItem;
    r.label = rel / kItemsPerLabel;
    const int k = rel % kItemsPerLabel;
    r.ductor = k % kDuctorCount;
    r.unit = QStringLiteral("0.1 can");
    if (k < kDuctorCount) {
        // Label L's block in the controller: eight ON bytes, two spare bytes, eight CYCLE words.
        r.kind = ItemKind::OnDuration;
        r.address = QStringLiteral("B%1").arg(3100 + 30 * r.label + r.ductor);
        r.meaning =
            QStringLiteral("ON duration of ductor %1, label %2").arg(r.ductor + 1).arg(r.label);
    } else {
        r.kind = ItemKind::CycleDuration;
        r.address = QStringLiteral("W%1").arg(3110 + 30 * r.label + 2 * r.ductor);
        r.meaning =
            QStringLiteral("CYCLE duration of ductor %1, label %2").arg(r.ductor + 1).arg(r.label);
        r.defaultValue = 200;
    }
    return r;
}

QString DefaultAddress(int index) {
    return DataItem(index).address;
}
int32_t DefaultValue(int index) {
    return DataItem(index).defaultValue;
}

DataSet DefaultDataSet(const QString& versionKey) {
    DataSet d;
    d.Version = versionKey;
    d.Address.reserve(kDataItemCount);
    d.Value.reserve(kDataItemCount);
    for (int i = 0; i <= kDataCount; ++i) {
        const ItemInfo info = DataItem(i);
        d.Address.push_back(info.address);
        d.Value.push_back(info.defaultValue);
    }
    return d;
}

void ResizeToDataCount(DataSet& d) {
    d.Address.resize(kDataItemCount);
    d.Value.resize(kDataItemCount, 0);
}

// Examples: " 12.5 can" gives 12, "-3.5" gives -4, "1e5" gives 1 because the scan stops at the
// letter, and "abc" gives 0.
int32_t NumericValue(const QString& text) {
    // The leading number only: spaces, a sign, digits, a fraction; whatever follows is ignored.
    const auto digit = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    qsizetype digits = 0;
    for (; i < n && digit(text[i]); ++i)
        ++digits;
    if (i < n && text[i] == u'.')
        for (++i; i < n && digit(text[i]); ++i)
            ++digits;
    // A lone sign or a lone point has no digits and counts as no number.
    if (digits == 0)
        return 0;
    QStringView number = QStringView(text).mid(start, i - start);
    // Drops a point with no fraction behind it, so "12." is converted as "12".
    if (number.endsWith(u'.'))
        number.chop(1);
    const bool negative = number.startsWith(u'-');
    bool ok = false;
    double v = QLocale::c().toDouble(number, &ok);
    // The infinity keeps the sign of the text, so the range checks below saturate it to the
    // correct end.
    if (!ok) // only an overflow gets here
        v = negative ? -HUGE_VAL : HUGE_VAL;
    v = std::nearbyint(v); // the default rounding mode sends halves to the even neighbour
    // The range is checked before the cast, because converting an out-of-range double to an
    // integer is undefined.
    if (v >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (v <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

} // namespace quarvelta
