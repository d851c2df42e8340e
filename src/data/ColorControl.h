#pragma once
// The rules of the Color Control window, free of widgets: the colour density, the ranges of
// the duration fields, what a label recall writes, and the label number as an index into the
// data set's label items.
#include "data/DataSet.h"

#include <QLocale>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace quarvelta {

inline constexpr int kDuctors = 8;
// The shortest CYCLE duration beyond its ON duration, in tenths of a can.
inline constexpr int kCycleMargin = 60;

// The density of one ductor, (60 / maxOn + 1) * (on / cycle) * 100, as the user's locale writes
// it with one decimal and "%". A CYCLE below 1, or a Maximum ON Duration of 0 (the formula
// divides by it), gives "0.0%".
QString ColorDensity(int32_t on, int32_t cycle, int32_t maxOn, const QLocale& locale = QLocale());

struct DurationRange {
    int32_t low;
    int32_t high;
};
// The range of an ON field given its ductor's CYCLE, and of a CYCLE field given its ON.
DurationRange OnRange(int32_t cycle, int32_t maxOn);
DurationRange CycleRange(int32_t on, int32_t maxCycle);

// What a recall writes for a stored ON value: the value, or "0" above the Maximum ON Duration.
QString RecalledOn(const QString& stored, int32_t maxOn);
// ... and for a stored CYCLE value: "200" when it is closer than 60 to its ON or above the
// Maximum Cycle Duration.
QString RecalledCycle(const QString& stored, int32_t on, int32_t maxCycle);

// A label number as the controller may hold it (W686 of a board holding garbage can be
// anything), held to the labels there are, so that it never indexes outside the label items.
int32_t LabelIndex(int64_t label);
// The data-set item of the label's first value, 16 * label + 14.
int LabelBase(int32_t labelIndex);

} // namespace quarvelta
