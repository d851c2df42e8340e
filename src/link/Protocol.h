#pragma once
// The link's bytes on the wire, in one place for every link file. The board simulator keeps
// its own copy on purpose, so that a slip here shows up as a failing exchange in the tests.
#include <cstdint>

namespace quarvelta::protocol {

constexpr uint8_t kAttention = 0xFF;   // starts every sequence; also ends program-load mode
constexpr uint8_t kAcknowledge = 0x55; // the board's "taken", and the link's "go on"
// What an exchange returns when no reply came (no byte value can be this).
constexpr int kNoReply = 9999;

} // namespace quarvelta::protocol
