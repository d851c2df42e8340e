#pragma once
// The link's bytes on the wire, in one place for every link file. The board simulator keeps
// its own copy on purpose, so that a slip here shows up as a failing exchange in the tests.
#include <cstdint>

namespace quarvelta::protocol {

constexpr uint8_t kAttention = 0xFF;   // starts every sequence; also ends program-load mode
constexpr uint8_t kAcknowledge = 0x55; // the board's "taken", and the link's "go on"
// What an exchange returns when no reply came (no byte value can be this).
constexpr int kNoReply = 9999;
// What an exchange inside a counted sequence returns when its reply was lost and the link has
// resynchronised: the board has had the rest of the sequence and attention, and the answer to
// the byte itself is not known. Never on the wire either.
constexpr int kLostReply = 9998;

} // namespace quarvelta::protocol
