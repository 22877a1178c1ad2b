/*
 * Reads the wall clock and two kernel random bytes independently; prep seeds from the first when
 * the second fails.
 */
#include "runtime/clock.h"

#include <sys/random.h>

#include <cerrno>
#include <ctime>

TimeOfDay ReadTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // Hundredths are cut, not rounded: 129,999,999 ns gives 12, so 99 is the highest.
  return TimeOfDay{static_cast<std::uint16_t>(local.tm_hour), static_cast<std::uint16_t>(local.tm_min),
                   // a leap second reads as 59, keeping the seed's range
                   static_cast<std::uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
                   static_cast<std::uint16_t>(now.tv_nsec / 10000000)};
}

std::optional<std::uint16_t> SystemRandomSeed() {
  std::uint16_t seed = 0;
  ssize_t got = 0;
  // Only a call interrupted by a signal is retried.
  do {
    got = getrandom(&seed, sizeof seed, 0);
  } while (got < 0 && errno == EINTR);
  // A short read also yields nothing, never a half-filled seed.
  if (got != static_cast<ssize_t>(sizeof seed)) {
    return std::nullopt;
  }
  return seed;
}
