// The time of day and the system's random source, kept in a unit of their own so a test build
// can link fixed ones instead.
#pragma once

#include <cstdint>
#include <optional>

// A local time of day to the hundredth of a second.
struct TimeOfDay {
  std::uint16_t hour;
  std::uint16_t minute;
  std::uint16_t second;
  std::uint16_t hundredths;
};

// Reads the local time of day once.
TimeOfDay ReadTimeOfDay();

// A seed from the system's random source, or nothing when it gives none.
std::optional<std::uint16_t> SystemRandomSeed();
