/*
 * Implements the real clock on the standard steady clock, so setting the system time does not
 * disturb a wait.
 */
#include "link/Clock.h"

#include <thread>

namespace quarvelta {

MonoTime SteadyClock::Now() {
    return std::chrono::duration_cast<MonoTime>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void SteadyClock::SleepUntil(MonoTime t) {
    const auto d = t - Now();
    if (d > MonoTime::zero())
        std::this_thread::sleep_for(d);
}

} // namespace quarvelta
