#include "boardsim/ProcessModel.h"

#include <algorithm>
#include <cmath>

namespace quarvelta {

namespace {

// The speed profile the demo repeats: hold each target for a while, ramping between them.
struct Segment {
    double seconds;
    double cansPerMinute;
};
constexpr Segment kProfile[] = {{8, 0}, {30, 600}, {30, 900}, {20, 750}, {25, 1200}, {15, 300}};
constexpr double kRampPerSecond = 120; // cans per minute per second
constexpr double kWobble = 6;          // cans per minute of ripple on a steady speed

double ProfileTarget(double t) {
    double period = 0;
    for (const Segment& s : kProfile)
        period += s.seconds;
    t = std::fmod(t, period);
    for (const Segment& s : kProfile) {
        if (t < s.seconds)
            return s.cansPerMinute;
        t -= s.seconds;
    }
    return 0;
}

} // namespace

ProcessModel::ProcessModel(BoardModel& board) : mBoard(board) {}

uint16_t ProcessModel::Word(int address) const {
    return uint16_t(mBoard.Peek(address) | (mBoard.Peek(address + 1) << 8));
}

void ProcessModel::InitialiseMemory() {
    mBoard.PokeWord(690, 500); // maximum cycle duration
    mBoard.Poke(692, 200);     // maximum ON duration
    mBoard.Poke(1013, 25);     // response time compensation
    mBoard.Poke(1014, 100);    // colour gain
    mBoard.Poke(694, 0xFF);    // feedback enabled on every ductor
    mBoard.PokeWord(kLabelWord, 0);
    for (int L = 0; L < 100; ++L)
        for (int d = 0; d < 8; ++d) {
            // A visible pattern: each label and ductor a slightly different duty.
            mBoard.Poke(kLabelBase + 30 * L + d, uint8_t(20 + (L * 7 + d * 11) % 80));
            mBoard.PokeWord(kLabelBase + 30 * L + 10 + 2 * d, uint16_t(200 + 10 * (d % 4)));
        }
    // The working durations are those of the label in use (label 0).
    for (int d = 0; d < 8; ++d) {
        mBoard.Poke(720 + d, mBoard.Peek(kLabelBase + d));
        mBoard.PokeWord(730 + 2 * d, Word(kLabelBase + 10 + 2 * d));
    }
    mBoard.Poke(kModeByte, 0x01 | 0x04); // ductor control auto, ductors auto ON
    mBoard.Poke(kAccessByte, uint8_t(mBoard.Peek(kAccessByte) | kAccessMask));
    mBoard.PokeWord(520, 18);   // solenoid ON response time of the selected station, ms
    mBoard.PokeWord(522, 22);   // and its OFF response time
    mBoard.PokeWord(186, 1000); // resolver scale factor
    mBoard.PokeWord(188, 0);    // resolver offset
}

void ProcessModel::Tick(MonoTime elapsed) {
    const double seconds = std::max(0.0, double(elapsed.count()) / 1e6);
    mTime += seconds;
    // The alarm-reset flag written by the program clears the alarms, and the flag itself.
    if (mBoard.Peek(kAlarmResetByte) & kAlarmResetMask) {
        mBoard.Poke(kAlarmByte, 0);
        mBoard.Poke(kFaultByte, 0);
        mBoard.Poke(kAlarmResetByte, uint8_t(mBoard.Peek(kAlarmResetByte) & ~kAlarmResetMask));
    }
    UpdateSpeed(seconds);
    UpdateDuctors(mSpeed * seconds / 60.0 * 10.0); // tenths of a can
    UpdateInputs(seconds);
    UpdateResponseTimes();
}

void ProcessModel::UpdateResponseTimes() {
    // Each solenoid has response times of its own; B63 selects the one reported. The tool
    // writes the station's bit, and the station number itself when it goes online: for
    // stations 1 and 2 the two coincide; any other value selects by its lowest set bit.
    const uint8_t select = mBoard.Peek(kStationByte);
    int station = 0;
    while (station < 7 && select != 0 && ((select >> station) & 1) == 0)
        ++station;
    mBoard.PokeWord(520, uint16_t(18 + 3 * station)); // ON response time, ms
    mBoard.PokeWord(522, uint16_t(22 + 2 * station)); // OFF response time, ms
}

void ProcessModel::UpdateSpeed(double seconds) {
    const double target = ProfileTarget(mTime);
    const double step = kRampPerSecond * seconds;
    mSpeed = mSpeed < target ? std::min(target, mSpeed + step) : std::max(target, mSpeed - step);
    double shown = mSpeed;
    if (mSpeed > 0 && mSpeed == target)
        shown += kWobble * std::sin(mTime * 1.7);
    mBoard.PokeWord(kSpeedWord, uint16_t(std::lround(std::clamp(shown, 0.0, 65535.0))));
}

void ProcessModel::UpdateDuctors(double tenths) {
    const uint8_t mode = mBoard.Peek(kModeByte);
    const bool manual = (mode & 0x02) != 0;
    const bool autoOn = (mode & 0x04) != 0 && mSpeed > 0;
    const int label = std::min<int>(Word(kLabelWord), 99);
    const uint8_t faults = mBoard.Peek(kAlarmByte);
    uint8_t solenoids = 0;
    for (int d = 0; d < 8; ++d) {
        const int on = mBoard.Peek(kLabelBase + 30 * label + d);
        const int cycle = std::max<int>(1, Word(kLabelBase + 30 * label + 10 + 2 * d));
        bool energised = false;
        if (manual) {
            energised = (mBoard.Peek(kManualMask) >> d) & 1;
        } else if (autoOn) {
            mPhase[size_t(d)] += tenths;
            const double cycles = std::floor(mPhase[size_t(d)] / cycle);
            if (cycles > 0) {
                AddShiftCount(d, uint32_t(cycles));
                mPhase[size_t(d)] -= cycles * cycle;
            }
            energised = mPhase[size_t(d)] < on;
        }
        if (energised)
            solenoids |= uint8_t(1 << d);
    }
    mBoard.Poke(kSolenoidByte, solenoids);
    // A faulty ductor's sensor no longer follows its solenoid.
    mBoard.Poke(kSensorByte, uint8_t(solenoids & ~faults));
    mBoard.Poke(kFaultByte, faults);
}

void ProcessModel::UpdateInputs(double seconds) {
    mBoard.PokeWord(162, uint16_t(2048 + std::lround(1500 * std::sin(mTime / 9.0))));
    mBoard.PokeWord(164, uint16_t(1024 + std::lround(600 * std::cos(mTime / 13.0))));
    mBoard.Poke(166, uint8_t(std::lround(std::clamp(mSpeed / 1200.0 * 255.0, 0.0, 255.0))));
    mBoard.Poke(167, uint8_t(128 + std::lround(100 * std::sin(mTime / 5.0))));
    // The resolver turns once per can.
    mResolver = std::fmod(mResolver + mSpeed / 60.0 * seconds * 1024.0, 1024.0);
    mBoard.PokeWord(180, uint16_t(mResolver));
    mBoard.PokeWord(184, uint16_t(mSpeed > 0 ? std::min(65535.0, 60000.0 / mSpeed) : 0));
    mBoard.PokeWord(170, uint16_t(std::lround(mTime)));
    // Input IN0 follows "machine running", IN1 blinks once a second.
    const int in0 = 32 + 80 / 8, in1 = 32 + 81 / 8; // F80 and F81
    const uint8_t f80 = uint8_t(1 << (80 % 8)), f81 = uint8_t(1 << (81 % 8));
    mBoard.Poke(in0, uint8_t(mSpeed > 0 ? (mBoard.Peek(in0) | f80) : (mBoard.Peek(in0) & ~f80)));
    const bool blink = std::fmod(mTime, 1.0) < 0.5;
    mBoard.Poke(in1, uint8_t(blink ? (mBoard.Peek(in1) | f81) : (mBoard.Peek(in1) & ~f81)));
}

void ProcessModel::AddShiftCount(int d, uint32_t n) {
    // A double is two words, each holding four decimal digits: high × 10000 + low.
    const int at = kShiftCountBase + 4 * d;
    const uint32_t count = uint32_t(Word(at + 2)) * 10000 + Word(at) + n;
    const uint32_t wrapped = count % 100000000u;
    mBoard.PokeWord(at, uint16_t(wrapped % 10000));
    mBoard.PokeWord(at + 2, uint16_t(wrapped / 10000));
}

void ProcessModel::InjectAlarm(int d) {
    if (d < 0 || d > 7)
        return;
    mBoard.Poke(kAlarmByte, uint8_t(mBoard.Peek(kAlarmByte) | (1 << d)));
    mBoard.Poke(kFaultByte, mBoard.Peek(kAlarmByte));
}

} // namespace quarvelta
