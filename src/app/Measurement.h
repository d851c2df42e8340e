#pragma once
#include <QString>

#include <functional>

namespace quarvelta {

// Benchmark: over the given time, the longest time between two turns of the event loop seen by
// a zero-interval timer ("max-gap-ms"), and the longest pass of the event loop, from one call
// into its dispatcher to the next ("max-pass-ms": the longest the loop was held by one piece of
// work). Prints them with `mode()` (what the window showed) and quits the application. A SIGUSR1
// starts the time anew, forgetting what was seen so far: a benchmark marks so the phase it
// measures (typing into a window, say), leaving out the start and the windows being built.
void MeasureGaps(double seconds, std::function<QString()> mode);

} // namespace quarvelta
