#pragma once
#include <QString>

#include <functional>

namespace quarvelta {

// Benchmark: over the given time, the longest time between two turns of the event loop, seen by
// a zero-interval timer. Prints "max-gap-ms ..." with `mode()` (what the window showed) and
// quits the application.
void MeasureGaps(double seconds, std::function<QString()> mode);

} // namespace quarvelta
