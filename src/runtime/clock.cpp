#include "runtime/clock.h"

#include <ctime>

TimeOfDay ReadTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return TimeOfDay{static_cast<std::uint16_t>(local.tm_hour), static_cast<std::uint16_t>(local.tm_min),
                   // a leap second reads as 59, keeping the seed's range
                   static_cast<std::uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
                   static_cast<std::uint16_t>(now.tv_nsec / 10000000)};
}
