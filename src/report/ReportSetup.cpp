#include "report/ReportSetup.h"

#include "data/DataTransfer.h"

#include <cmath>

namespace quarvelta {

std::optional<int16_t> CheckLabelRangeText(const QString& text) {
    double v = 0;
    if (!LabelBoundNumber(text, &v) || v < kLabelRangeLow || v > kLabelRangeHigh)
        return std::nullopt;
    return int16_t(std::nearbyint(v)); // the default rounding: halves to the even neighbour
}

int16_t LabelRangeValue(const QString& text) {
    return CheckLabelRangeText(text).value_or(0);
}

} // namespace quarvelta
