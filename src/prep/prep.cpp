#include "prep/prep.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <span>

#include "console/terminal_text.h"
#include "generator/sheet.h"
#include "generator/table.h"
#include "lists/list_cache.h"
#include "lists/list_picker.h"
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
  PrepSheet(PrepOutput& output, const Table& table, bool no_repeats)
      : output_(output), lists_(table.lists, no_repeats, ListPicker::Lookups::kReadOnce) {}

  void Pick(const ListSource& list, Entry& entry) override {
    lists_.Pick(list, entry, nullptr, this);
    // Sheets read at a terminal show list text, never its controls.
    if (to_terminal_) {
      entry.length = TerminalSafeText(entry.View(), entry.bytes);
    }
  }

  void BeforeReading() override { output_.Flush(); }

 private:
  PrepOutput& output_;
  ListPicker lists_;
  bool to_terminal_ = isatty(STDOUT_FILENO) != 0;
};

}  // namespace

int RunPrep(const Table& table, const PrepRun& run) {
  // Like any filter: a reader that goes away ends the run.
  (void)signal(SIGPIPE, SIG_DFL);
  // A break still ends the run, but never inside a sheet.
  InstallDataBreakHandlers();
  SendReportsToStandardError();
  // Not the clock: runs started together would share its seed.
  const std::uint16_t seed = run.seed ? *run.seed : SystemRandomSeed().value_or(SeedForTime(ReadTimeOfDay()));
  SeedRandom(seed);
  PrepOutput output;
  output.Keep(FormatPreamble(*run.format, table, seed, output.Room(kMaxSheetBytes)));
  PrepSheet maker(output, table, run.no_repeats);
  Sheet sheet{};
  std::uint64_t position = 0;
  for (const MenuChoice choice : run.choices) {
    for (std::uint32_t k = 0; k < run.count; ++k) {
      // any's draw comes first, from the same generator, so the seed makes the crowd again.
      const MenuChoice made = choice == kAnyChoice ? DrawAnyChoice(table) : choice;
      MakeSheet(table, made, maker, sheet);
      // Only after the sheet is made: its picks may write out what was gathered.
      output.Keep(FormatSheet(*run.format, table, sheet, seed, ++position, output.Room(kMaxSheetBytes)));
    }
  }
  output.Finish();
  return EXIT_SUCCESS;
}
