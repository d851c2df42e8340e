#include "data/ColorControl.h"

#include "data/DataSet.h"
#include "data/EntryField.h"

#include <algorithm>
#include <cstdint>

namespace quarvelta {

QString ColorDensity(int32_t on, int32_t cycle, int32_t maxOn, const QLocale& locale) {
    double density = 0;
    if (cycle >= 1 && maxOn != 0)
        density = (double(kCycleMargin) / maxOn + 1) * (double(on) / cycle) * 100;
    return locale.toString(density, 'f', 1) + QLatin1Char('%');
}

namespace {
// A limit 60 away from a field's integer value, which may be anywhere in the 32-bit range.
int32_t Offset(int32_t value, int sign) {
    return int32_t(std::clamp<int64_t>(int64_t(value) + sign * kCycleMargin, INT32_MIN, INT32_MAX));
}
} // namespace

DurationRange OnRange(int32_t cycle, int32_t maxOn) {
    return {0, int64_t(cycle) >= int64_t(maxOn) + kCycleMargin ? maxOn : Offset(cycle, -1)};
}

DurationRange CycleRange(int32_t on, int32_t maxCycle) {
    return {Offset(on, 1), maxCycle};
}

QString RecalledOn(const QString& stored, int32_t maxOn) {
    return IntegerValue(stored) <= maxOn ? stored : QStringLiteral("0");
}

QString RecalledCycle(const QString& stored, int32_t on, int32_t maxCycle) {
    const int64_t v = IntegerValue(stored);
    return v < int64_t(on) + kCycleMargin || v > maxCycle ? QStringLiteral("200") : stored;
}

int32_t LabelIndex(int64_t label) {
    return int32_t(std::clamp<int64_t>(label, 0, kLabelCount - 1));
}

int LabelBase(int32_t labelIndex) {
    return FirstItemOfLabel(LabelIndex(labelIndex));
}

} // namespace quarvelta
