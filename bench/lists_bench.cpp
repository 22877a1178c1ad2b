// The building blocks of richer lists: an entry parsed and expanded, a weighted draw from a
// full list with and without repeats, and a name made from examples.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lists/entry_template.h"
#include "lists/name_maker.h"
#include "lists/pick_rule.h"
#include "lists/weighted_draw.h"
#include "runtime/random.h"

namespace {

// Times parsing, expanding, weighted drawing and name making apart from one another. Setup, such
// as building the weights or learning from the examples, comes before the KeepRunning loop, so
// that only the repeated step is measured. The benchmarks that draw seed with 1 first, so each run
// starts from the same random sequence.
constexpr std::string_view kPlainEntry = "The miller's daughter, who keeps bees behind the old mill";
constexpr std::string_view kTemplateEntry =
    "{{trade}} from {the hills|the coast|{old|new} {{town}}} with {{2d6}} {goats|sheep} ^4";

// Lists give a fixed word; rolls a draw, as a real one would.
class BenchResolver : public EntryResolver {
 public:
  void AppendList(std::string_view /*name*/, EntryBuffer& out) override { out.Append("Ashford"); }
  // Each RandomBelow(6) gives 0 to 5, so the sum is 2 to 12, as for 2d6, whatever the roll's text.
  std::int32_t Roll(std::string_view /*roll*/) override { return 2 + RandomBelow(6) + RandomBelow(6); }
};

void BM_ParseEntry(benchmark::State& state) {
  const std::string_view line = state.range(0) == 0 ? kPlainEntry : kTemplateEntry;
  while (state.KeepRunning()) {
    // Made afresh in each pass, so the time includes destroying the result.
    auto parsed = ParseEntry(line);
    benchmark::DoNotOptimize(parsed);
  }
}
BENCHMARK(BM_ParseEntry)->ArgName("template")->Arg(0)->Arg(1);

void BM_ExpandEntry(benchmark::State& state) {
  // std::get throws if the line is refused, so a refusal is never timed as an expansion.
  const EntryTemplate entry = std::get<EntryTemplate>(ParseEntry(kTemplateEntry));
  BenchResolver resolver;
  EntryBuffer out;
  SeedRandom(1);
  while (state.KeepRunning()) {
    // Expand appends, so without this the text of earlier passes would fill the buffer.
    out.Clear();
    entry.Expand(resolver, out);
    benchmark::DoNotOptimize(out.View().data());
  }
}
BENCHMARK(BM_ExpandEntry);

void BM_WeightedDraw(benchmark::State& state) {
  std::vector<std::uint16_t> weights(kMaxListCount);
  for (std::size_t k = 0; k < weights.size(); ++k) {
    // Weights run from 1 to 1000: k = 0 gives 1, k = 1 gives 920, k = 2 gives 839. As 7919 and
    // 1000 share no factor, any 1000 neighbours hold each weight once.
    weights[k] = static_cast<std::uint16_t>(1 + k * 7919 % 1000);
  }
  // One object serves the whole loop, so draws without repeats carry on from those before.
  WeightedDraw draw(weights);
  SeedRandom(1);
  const bool repeats = state.range(0) == 1;
  while (state.KeepRunning()) {
    benchmark::DoNotOptimize(repeats ? draw.Draw() : draw.DrawWithoutRepeats());
  }
}
BENCHMARK(BM_WeightedDraw)->ArgName("repeats")->Arg(0)->Arg(1);

void BM_MakeName(benchmark::State& state) {
  const std::vector<std::string_view> examples = {
      "Aldreth", "Brannoc", "Caelwyn", "Dorvaë",   "Elsmere",  "Faryndel", "Gorrim",  "Haldis",
      "Isolwen", "Jorvik",  "Kestrel", "Lûnara",   "Maddoc",   "Nerys",    "Orlaith", "Pellam",
      "Quillan", "Rhoswen", "Sérafin", "Thorvald", "Ulbrecht", "Vessa",    "Wendric", "Ysolde",
      "Zarek",   "Brynja",  "Caddoc",  "Dellwyn",  "Eirwen",   "Fenwick",  "Gwynne",  "Halvard"};
  // The argument, 2 to 4, goes to LearnNames; the learning itself is not timed.
  const NameMaker maker = std::get<NameMaker>(LearnNames(examples, static_cast<std::size_t>(state.range(0))));
  EntryBuffer out;
  SeedRandom(1);
  while (state.KeepRunning()) {
    maker.Make(out);
    benchmark::DoNotOptimize(out.View().data());
  }
}
BENCHMARK(BM_MakeName)->ArgName("order")->DenseRange(2, 4);

}  // namespace
