#include "prep/prep.h"

#include <csignal>
#include <cstdlib>
#include <span>

#include "generator/sheet.h"
#include "prep/list_cache.h"
#include "prep/output.h"
#include "runtime/clock.h"
#include "runtime/failure.h"
#include "runtime/random.h"

namespace {

// The menu's choices, 1 to kMenuChoices, that CHOICE any draws from.
constexpr std::uint16_t kMenuChoices = 9;

// Picks from lists read once. Before a list is first read, the sheets made so far go out, so
// that a list that fails leaves only whole sheets on standard output.
class PrepSheet final : public SheetMaker {
 public:
  void Pick(std::string_view list, Entry& entry) override { PickReadEntry(list, entry, FlushOutput); }
};

}  // namespace

int RunPrep(const PrepRun& run) {
  // Like any filter: a reader that goes away ends the run.
  (void)signal(SIGPIPE, SIG_DFL);
  SendReportsToStandardError();
  // Not the clock: runs started together would share its seed.
  const std::uint16_t seed = run.seed ? *run.seed : SystemRandomSeed().value_or(SeedForTime(ReadTimeOfDay()));
  SeedRandom(seed);
  KeepOutput(FormatPreamble(run.format, seed, OutputRoom(kMaxSheetBytes)));
  PrepSheet maker;
  Sheet sheet{};
  std::uint64_t position = 0;
  for (const MenuChoice choice : run.choices) {
    for (std::uint32_t k = 0; k < run.count; ++k) {
      // any's draw comes first, from the same generator, so the seed makes the crowd again.
      const MenuChoice made = choice == kAnyChoice ? static_cast<MenuChoice>(RandomBelow(kMenuChoices) + 1) : choice;
      MakeSheet(made, maker, sheet);
      // Only after the sheet is made: its picks may write out what was gathered.
      KeepOutput(FormatSheet(run.format, sheet, seed, ++position, OutputRoom(kMaxSheetBytes)));
    }
  }
  FinishOutput();
  return EXIT_SUCCESS;
}
