// A sheet's twelve attributes rolled as keep/drop dice and as a row's plain dice, beside the
// bare draws they make: the rolls should cost little more than their draws.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "dice/roll.h"
#include "generator/rules.h"
#include "runtime/random.h"

namespace {

constexpr std::size_t kAttributes = 12;
constexpr std::size_t kDicePerRoll = 4;

// Twelve 4d6kh3; then a mix of every keep and drop form over four dice, some needing a sort.
constexpr std::array<std::array<std::string_view, kAttributes>, 2> kSets{{
    {"4d6kh3", "4d6kh3", "4d6kh3", "4d6kh3", "4d6kh3", "4d6kh3", "4d6kh3", "4d6kh3", "4d6kh3", "4d6kh3", "4d6kh3",
     "4d6kh3"},
    {"4d6kh3", "4d6dl1", "4d6kl3", "4d6dh1", "4d6kh2", "4d6dl2", "4d6kl2", "4d6dh2", "4d6k3", "4d6kh1", "4d6kl1",
     "4d6kh3"},
}};

void BM_TwelveKeepDropRolls(benchmark::State& state) {
  std::array<DiceRoll, kAttributes> rolls{};
  const auto& texts = kSets.at(static_cast<std::size_t>(state.range(0)));
  for (std::size_t a = 0; a < kAttributes; ++a) {
    const ParsedRoll parsed = ParseRoll(texts[a], {});
    if (!std::holds_alternative<DiceRoll>(parsed)) {
      state.SkipWithError("a roll of the set is refused");
      return;
    }
    rolls[a] = std::get<DiceRoll>(parsed);
  }
  SeedRandom(1);
  std::array<std::int32_t, kAttributes> sheet{};
  for ([[maybe_unused]] auto _ : state) {
    for (std::size_t a = 0; a < kAttributes; ++a) {
      sheet[a] = RollValue(rolls[a], {});
    }
    benchmark::DoNotOptimize(sheet);
  }
}
BENCHMARK(BM_TwelveKeepDropRolls)->ArgName("mixed")->Arg(0)->Arg(1);

void BM_FortyEightDraws(benchmark::State& state) {
  SeedRandom(1);
  std::array<std::int32_t, kAttributes> sheet{};
  for ([[maybe_unused]] auto _ : state) {
    for (std::size_t a = 0; a < kAttributes; ++a) {
      std::int32_t total = 0;
      for (std::size_t d = 0; d < kDicePerRoll; ++d) {
        total += RandomBelow(6) + 1;
      }
      sheet[a] = total;
    }
    benchmark::DoNotOptimize(sheet);
  }
}
BENCHMARK(BM_FortyEightDraws);

// The same 48 draws as a sheet's attributes roll them: twelve of four dice, with the extra die.
void BM_TwelveAttributesOfFourDice(benchmark::State& state) {
  SeedRandom(1);
  std::array<std::uint16_t, kAttributes> sheet{};
  for ([[maybe_unused]] auto _ : state) {
    for (std::uint16_t& attribute : sheet) {
      attribute = 0;
      RollAttribute(kDicePerRoll, attribute);
    }
    benchmark::DoNotOptimize(sheet);
  }
}
BENCHMARK(BM_TwelveAttributesOfFourDice);

}  // namespace
