#pragma once
// The rules of the report set-up dialog that need no widgets: the check of a label range box.
#include <QString>
#include <cstdint>
#include <optional>

namespace quarvelta {

inline constexpr int kLabelRangeLow = 0;
// Wider than the labels 0 to 99 the report prints: it lowers a larger last label to 99.
inline constexpr int kLabelRangeHigh = 450;
inline constexpr const char* kLabelRangeErrorTitle = "Label Range Error";
inline constexpr const char* kLabelRangeErrorText = "Only a number from 0 to 450 can be entered.";

// A range box's text, checked: its integer value (nearest, halves to the even neighbour) when it
// reads as a number from 0 to 450; nothing when it is refused (an empty box included).
std::optional<int16_t> CheckLabelRangeText(const QString& text);
// The value a box gives when the range is stored: its integer value, 0 when it is empty.
int16_t LabelRangeValue(const QString& text);

} // namespace quarvelta
