// The test build's clock: FOLKFORGE_FIXED_TIME="HH:MM:SS.hh", midnight when unset; and a
// system random source that gives nothing, so prep mode too falls back on the fixed clock.
// Linked ahead of the library, so the library's own clock is never pulled in.
#include <cstdio>
#include <cstdlib>

#include "runtime/clock.h"

TimeOfDay ReadTimeOfDay() {
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
  unsigned hundredths = 0;
  if (const char* fixed = std::getenv("FOLKFORGE_FIXED_TIME")) {
    // NOLINTNEXTLINE(cert-err34-c): a malformed setting is a broken test, seen at once.
    std::sscanf(fixed, "%u:%u:%u.%u", &hour, &minute, &second, &hundredths);
  }
  return TimeOfDay{static_cast<std::uint16_t>(hour), static_cast<std::uint16_t>(minute),
                   static_cast<std::uint16_t>(second), static_cast<std::uint16_t>(hundredths)};
}

std::optional<std::uint16_t> SystemRandomSeed() { return std::nullopt; }
