// The one way a fuzz target reports a broken property: a message, then abort for the fuzzer.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

// Aborts with "<subject>, step <step>: <what>" unless holds.
inline void Require(bool holds, const char* subject, std::size_t step, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "%s, step %zu: %s\n", subject, step, what);
    std::abort();
  }
}
