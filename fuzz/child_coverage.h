// The coverage counters of this executable, for a child process to hand back to its parent.
#pragma once

#include <cstdint>
#include <span>

std::span<std::uint8_t> CoverageCounters();
