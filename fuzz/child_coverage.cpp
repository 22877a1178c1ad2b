#include "child_coverage.h"

// Built without coverage instrumentation: in an instrumented unit, the instrumentation's own
// references to these linker-made names are renamed, and the fuzzer never sees the counters.
extern "C" {
[[gnu::weak]] extern std::uint8_t __start___sancov_cntrs[];  // NOLINT(bugprone-reserved-identifier)
[[gnu::weak]] extern std::uint8_t __stop___sancov_cntrs[];   // NOLINT(bugprone-reserved-identifier)
}

std::span<std::uint8_t> CoverageCounters() {
  std::uint8_t* const begin = __start___sancov_cntrs;
  std::uint8_t* const end = __stop___sancov_cntrs;
  return begin == nullptr || end <= begin ? std::span<std::uint8_t>() : std::span<std::uint8_t>(begin, end);
}
