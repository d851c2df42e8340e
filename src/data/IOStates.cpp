/*
 * Turns a value text into one bit or an on/off answer; a text that yields no number is not on.
 */
#include "data/IOStates.h"

#include "data/EntryField.h"

#include <cstdint>

namespace quarvelta {

bool BitOf(QStringView text, int b) {
    const int32_t v = IntegerValue(text);
    // Both sides are unsigned so that bit 31 can be tested too; b must lie in 0..31.
    return (uint32_t(v) & (uint32_t(1) << b)) != 0;
}

bool InputOn(QStringView text) {
    const std::optional<double> v = NumberValue(text);
    return v && *v == 1.0;
}

} // namespace quarvelta
