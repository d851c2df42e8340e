#pragma once
// A small process model behind the simulated board, so that a demonstration looks alive: the
// machine speed follows a repeating profile, the ductors cycle by the current label's ON and
// CYCLE durations and count their cycles, their feedback sensors follow the solenoids, an
// alarm can be injected and is cleared by the alarm-reset flag, and the analog and resolver
// values move. It reaches the board only through BoardModel's public memory API.
#include "boardsim/BoardModel.h"
#include "link/Clock.h"

#include <array>

namespace quarvelta {

class ProcessModel {
public:
    // Controller locations the model keeps current.
    static constexpr int kAlarmByte = 65;      // B65: bit d = feedback fault of ductor d + 1
    static constexpr int kManualMask = 61;     // B61: ductors switched on by hand
    static constexpr int kStationByte = 63;    // B63: solenoid whose response times W520/W522 show
    static constexpr int kModeByte = 100;      // B100: bit 0 auto, bit 1 manual, bit 2 auto ON
    static constexpr int kSolenoidByte = 110;  // B110: solenoid outputs
    static constexpr int kFaultByte = 111;     // B111: feedback fault outputs
    static constexpr int kSpeedWord = 112;     // W112: machine speed, cans per minute
    static constexpr int kSensorByte = 131;    // B131: feedback sensor inputs
    static constexpr int kAlarmResetByte = 47; // F123 = bit 3 of byte 32 + 123 / 8
    static constexpr int kAlarmResetMask = 1 << 3;
    static constexpr int kAccessByte = 46; // F119 = bit 7 of byte 46
    static constexpr int kAccessMask = 1 << 7;
    static constexpr int kLabelWord = 686;      // W686: current label
    static constexpr int kShiftCountBase = 940; // D940 + 4 d
    static constexpr int kLabelBase = 3100;     // label L at 3100 + 30 L

    explicit ProcessModel(BoardModel& board);

    // Writes the set-up defaults, label durations and mode bits a fresh controller would hold.
    void InitialiseMemory();
    // Advances the process by the time elapsed since the last tick.
    void Tick(MonoTime elapsed);

    // Raises a feedback fault of ductor offset d (0..7) until the alarms are reset.
    void InjectAlarm(int d);
    double Speed() const { return mSpeed; }

private:
    void UpdateSpeed(double seconds);
    void UpdateDuctors(double cans);
    void UpdateInputs(double seconds);
    void UpdateResponseTimes();
    void AddShiftCount(int d, uint32_t n);
    uint16_t Word(int address) const;

    BoardModel& mBoard;
    double mTime = 0;               // seconds since start
    double mSpeed = 0;              // cans per minute
    std::array<double, 8> mPhase{}; // position inside each ductor's cycle, tenths of a can
    double mResolver = 0;
};

} // namespace quarvelta
