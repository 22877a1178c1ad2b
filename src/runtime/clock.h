// The time of day, kept in a unit of its own so a test build can link a fixed clock instead.
#pragma once

#include <cstdint>

// A local time of day to the hundredth of a second.
struct TimeOfDay {
  std::uint16_t hour;
  std::uint16_t minute;
  std::uint16_t second;
  std::uint16_t hundredths;
};

// Reads the local time of day once.
TimeOfDay ReadTimeOfDay();
