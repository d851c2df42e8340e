#pragma once
#include <chrono>
#include <cstdint>

namespace quarvelta {

// Monotonic time in microseconds since an arbitrary start. Every link time-out is measured on
// this clock; tests use a fake one so that a 5-second time-out costs microseconds.
using MonoTime = std::chrono::microseconds;

class Clock {
public:
    virtual ~Clock() = default;
    virtual MonoTime Now() = 0;
    // Let time pass until t (a real clock sleeps, a fake one jumps).
    virtual void SleepUntil(MonoTime t) = 0;
};

class SteadyClock final : public Clock {
public:
    MonoTime Now() override;
    void SleepUntil(MonoTime t) override;
};

// A clock that only moves when told to; for tests.
class FakeClock final : public Clock {
public:
    MonoTime Now() override { return mNow; }
    void SleepUntil(MonoTime t) override {
        if (t > mNow)
            mNow = t;
    }
    void Advance(MonoTime d) { mNow += d; }

private:
    MonoTime mNow{1'000'000};
};

constexpr MonoTime Seconds(double s) {
    return MonoTime(static_cast<int64_t>(s * 1e6));
}

} // namespace quarvelta
