#include "prep/prep.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <span>

#include "console/terminal_text.h"
#include "generator/choices.h"
#include "generator/sheet.h"
#include "lists/list_cache.h"
#include "prep/output.h"
#include "runtime/clock.h"
#include "runtime/failure.h"
#include "runtime/program.h"
#include "runtime/random.h"

namespace {

// Picks from lists read once. Before a list is first read, the sheets made so far go out, so
// that a list that fails leaves only whole sheets on standard output.
class PrepSheet final : public SheetMaker, public ListReadWatcher {
 public:
  explicit PrepSheet(PrepOutput& output) : output_(output) {}

  void Pick(ListId list, Entry& entry) override {
    lists_.Pick(list, entry, this);
    // Sheets read at a terminal show list text, never its controls.
    if (to_terminal_) {
      entry.length = TerminalSafeText(entry.View(), entry.bytes);
    }
  }

  void BeforeReading() override { output_.Flush(); }

 private:
  PrepOutput& output_;
  ListCache lists_;
  bool to_terminal_ = isatty(STDOUT_FILENO) != 0;
};

}  // namespace

int RunPrep(const PrepRun& run) {
  // Like any filter: a reader that goes away ends the run.
  (void)signal(SIGPIPE, SIG_DFL);
  // A break still ends the run, but never inside a sheet.
  InstallDataBreakHandlers();
  SendReportsToStandardError();
  // Not the clock: runs started together would share its seed.
  const std::uint16_t seed = run.seed ? *run.seed : SystemRandomSeed().value_or(SeedForTime(ReadTimeOfDay()));
  SeedRandom(seed);
  PrepOutput output;
  output.Keep(FormatPreamble(*run.format, seed, output.Room(kMaxSheetBytes)));
  PrepSheet maker(output);
  Sheet sheet{};
  std::uint64_t position = 0;
  for (const MenuChoice choice : run.choices) {
    for (std::uint32_t k = 0; k < run.count; ++k) {
      // any's draw comes first, from the same generator, so the seed makes the crowd again.
      const MenuChoice made = choice == kAnyChoice
                                  ? AllChoices()[RandomBelow(static_cast<std::uint16_t>(AllChoices().size()))].number
                                  : choice;
      MakeSheet(made, maker, sheet);
      // Only after the sheet is made: its picks may write out what was gathered.
      output.Keep(FormatSheet(*run.format, sheet, seed, ++position, output.Room(kMaxSheetBytes)));
    }
  }
  output.Finish();
  return EXIT_SUCCESS;
}
