#pragma once
// What the I/O States window shows, free of widgets: the reads of one pass in order and the
// bit rule of the slot rows.
#include <QString>
#include <QStringView>

#include <array>

namespace quarvelta {

// The alarm byte (bit d: ductor d + 1 faulty) and the machine speed in cans per minute, which
// the main window and the Main Display read.
inline constexpr const char* kAlarmAddress = "B65";
inline constexpr const char* kSpeedAddress = "W112";

// The fifteen reads of one pass, in the order they are made.
inline constexpr std::array<const char*, 15> kIOAddress = {"F80",  "F81",  "W162", "W164", "B166",
                                                           "B167", "W180", "W112", "W184", "W186",
                                                           "W188", "W170", "B100", "B131", "W110"};

// Bit b of a value text: the text's integer value taken as a 32-bit signed integer, so that a
// word read as a negative number ("-32768") has bit 15 set as its unsigned form ("32768") does.
bool BitOf(QStringView text, int b);

// An input is "ON" only when its numeric value is exactly 1.
bool InputOn(QStringView text);

} // namespace quarvelta
