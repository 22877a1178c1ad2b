#include "runtime/random.h"

#include <array>

#include "runtime/random_testing.h"

namespace {

constexpr std::uint16_t kTableSize = 55;
constexpr std::uint16_t kDefaultSeed = 12345;

struct RandomState {
  std::array<std::uint16_t, kTableSize> table;
  std::uint16_t i;
  std::uint16_t j;
};

// The process's one source of chance; a run's draws follow each other whoever draws them.
// i = j = 0 marks a generator that was never seeded; seeding never leads back to it.
RandomState state{};

}  // namespace

void SeedRandom(std::uint16_t seed) {
  state.i = 54;
  state.j = 23;
  std::uint32_t s = seed;
  for (auto& word : state.table) {
    s = s * 3141592621U + 17U;
    word = static_cast<std::uint16_t>(s >> 16);
  }
}

std::uint16_t RandomBelow(std::uint16_t n) {
  if (state.i != 0) {
    --state.i;
    state.j = state.j == 0 ? kTableSize - 1 : static_cast<std::uint16_t>(state.j - 1);
  } else if (state.j != 0) {
    state.i = kTableSize - 1;
    --state.j;
  } else {
    SeedRandom(kDefaultSeed);  // first use unseeded: the fresh indices serve as they are
  }
  const auto value = static_cast<std::uint16_t>(state.table[state.i] + state.table[state.j]);
  state.table[state.i] = value;
  return n == 0 ? value : static_cast<std::uint16_t>(value % n);
}

std::uint32_t SumBelow(std::uint16_t n, std::uint16_t count) {
  std::uint32_t sum = 0;
  if (count != 0 && state.i == 0 && state.j == 0) {
    sum = RandomBelow(n);  // the first draw of a run never seeded seeds it
    --count;
  }
  // A store into the table may alias the indices: kept apart, they need no reload after each.
  std::uint16_t i = state.i;
  std::uint16_t j = state.j;
  std::uint16_t* const table = state.table.data();
  for (; count != 0; --count) {
    i = i == 0 ? kTableSize - 1 : static_cast<std::uint16_t>(i - 1);
    j = j == 0 ? kTableSize - 1 : static_cast<std::uint16_t>(j - 1);
    const auto value = static_cast<std::uint16_t>(table[i] + table[j]);
    table[i] = value;
    sum += value % n;
  }
  state.i = i;
  state.j = j;
  return sum;
}

std::uint32_t RandomBelowWide(std::uint32_t bound) {
  if (bound <= 0xFFFFU) {
    return RandomBelow(static_cast<std::uint16_t>(bound));
  }
  const std::uint32_t high = RandomBelow(0);
  const std::uint32_t low = RandomBelow(0);
  return (high << 16U | low) % bound;
}

std::uint16_t SeedForTime(const TimeOfDay& time) {
  return static_cast<std::uint16_t>((time.hour * 256 + time.minute) + (time.second * 256 + time.hundredths));
}

std::uint16_t SeedFromClock() {
  const std::uint16_t seed = SeedForTime(ReadTimeOfDay());
  SeedRandom(seed);
  return seed;
}

std::uint16_t RandomTableWord(std::size_t k) { return state.table.at(k); }

void ResetRandom() { state = RandomState{}; }
