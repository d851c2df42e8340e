#pragma once
// Controller addresses and wire bytes that the link and the board simulator must agree on.
// Both sides include this header, so the simulated firmware cannot drift from the link.
#include <cstdint>

namespace quarvelta::board {

// Memory map: board identity and diagnosis.
constexpr int kFirmwareRevAddress = 8159; // B8159, firmware revision
constexpr int kFaultCodeAddress = 8176;   // B8176, current internal fault code
constexpr int kLoadEnableAddress = 8181;  // B8181, program-load key (see below)
constexpr int kConfigAddress = 8188;      // B8188, B8189, B8190: configuration bytes
constexpr int kIdentAddress = 0xEFF0;     // B61424..B61431 ident, B61432 checksum, B61433 rev
constexpr int kIdentLength = 8;
constexpr int kIdentChecksumAddress = kIdentAddress + 8;
constexpr int kIdentRevisionAddress = kIdentAddress + 9;

// The key that arms program-load mode. The firmware accepts mode byte 3 after attention only
// while B8181 holds this value, and clears B8181 again when it leaves program-load mode, so a
// stray 3 on the line can never start overwriting the program. 0xA5 is neither a control byte
// (0xFF, 0x55) nor a small number that a careless write of 0/1 would produce.
constexpr uint8_t kLoadEnableValue = 0xA5;

// Mode bytes sent after attention.
constexpr uint8_t kModeRead = 1;
constexpr uint8_t kModeWrite = 2;
constexpr uint8_t kModeProgramLoad = 3;

// PLS boards: command bytes sent after attention, and the link's mode numbers for them.
namespace pls {
constexpr int kModeProgram = 3;   // program a channel
constexpr int kModeReadWord = 4;  // read a word
constexpr int kModeWriteWord = 5; // write a word
constexpr int kModeRecall = 6;    // recall a channel
constexpr int kModeConfigWrite = 7;
constexpr int kModeConfigRead = 8;

constexpr uint8_t kReadScale = 24;
constexpr uint8_t kReadOffset = 40;
constexpr uint8_t kReadPosition = 72;
constexpr uint8_t kReadSpeed = 88;
constexpr uint8_t kWriteOffset = 42;
constexpr uint8_t kWriteScale = 26;
constexpr uint8_t kProgramSingle = 27; // single setpoint, or clear
constexpr uint8_t kProgramPulse = 43;
constexpr uint8_t kRecall = 9;
constexpr uint8_t kConfigGroup[4] = {59, 75, 91, 107};
constexpr uint8_t kConfigRead = 12;
constexpr uint8_t kReadyPoll = 56;

constexpr int kConfigValues = 24;   // written in four groups of six
constexpr int kConfigReadback = 19; // elements read back
} // namespace pls

} // namespace quarvelta::board
