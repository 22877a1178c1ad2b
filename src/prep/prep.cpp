#include "prep/prep.h"

#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <span>

#include "console/terminal_text.h"
#include "generator/sheet.h"
#include "generator/table.h"
#include "lists/list_cache.h"
#include "lists/list_picker.h"
#include "lists/read_list.h"
#include "prep/output.h"
#include "runtime/clock.h"
#include "runtime/failure.h"
#include "runtime/program.h"
#include "runtime/random.h"

namespace {

// Sheets a batch: made first, their picks' lines drawn in order, then their entries fetched
// together and taken in that order, then formatted. What a sheet draws never depends on the
// text it draws; a list whose entries draw from others makes its draws at once, and leaves
// the entries of its references to be taken with the batch's.
constexpr std::size_t kBatchSheets = 4;

// The most picks of one sheet: its names, its personality and its extra lines.
constexpr std::size_t kMostPicks = 3 + kMaxSheetLines;

// Picks from lists read once, a batch of sheets at a time. Before a list is first read, the
// sheets made so far go out, so that a list that fails leaves only whole sheets on standard
// output.
class PrepSheet final : public SheetMaker, public ListReadWatcher {
 public:
  PrepSheet(PrepOutput& output, const Table& table, const PrepRun& run, std::uint16_t seed)
      : output_(output),
        table_(table),
        run_(run),
        seed_(seed),
        lists_(table.lists, run.no_repeats, ListPicker::Lookups::kReadOnce) {}

  void Pick(const ListSource& list, Entry& entry) override {
    if (const std::optional<DrawnLine> drawn = lists_.DrawOnly(list, this)) {
      lines_[picks_] = *drawn;
      into_[picks_++] = &entry;
      return;
    }
    if (lists_.DrawExpansion(list, entry, expansions_[expanded_])) {
      expanded_into_[expanded_++] = &entry;
      return;
    }
    lists_.Pick(list, entry, nullptr, this);
    Shown(entry);
  }

  // The sheet the next MakeSheet makes, formatting the batch first when it is full. A choice
  // past the table keeps the numbers of the sheet before it, so that one is copied; a row's own
  // sheet sets every field it shows.
  Sheet& Next(bool keeps_previous) {
    if (made_ == kBatchSheets) {
      Write(kBatchSheets);
      if (keeps_previous) {
        sheets_[0] = sheets_[kBatchSheets - 1];
      }
      made_ = written_ = picks_ = taken_ = expanded_ = expansions_taken_ = 0;
    } else if (made_ > 0 && keeps_previous) {
      sheets_[made_] = sheets_[made_ - 1];
    }
    return sheets_[made_++];
  }

  // Writes out the sheets made.
  void End() { Write(made_); }

  void BeforeReading() override {
    Write(made_ == 0 ? 0 : made_ - 1);
    output_.Flush();
  }

 private:
  // Sheets read at a terminal show list text, never its controls.
  void Shown(Entry& entry) const {
    if (to_terminal_) {
      entry.length = TerminalSafeText(entry.View(), entry.bytes);
    }
  }

  // Takes every entry drawn, then formats the sheets up to whole.
  void Write(std::size_t whole) {
    Prefetch();
    for (; taken_ < picks_; ++taken_) {
      TakeEntry(*lines_[taken_].list, lines_[taken_].line, *into_[taken_]);
      Shown(*into_[taken_]);
    }
    for (; expansions_taken_ < expanded_; ++expansions_taken_) {
      ListPicker::TakeExpansion(expansions_[expansions_taken_], *expanded_into_[expansions_taken_]);
      Shown(*expanded_into_[expansions_taken_]);
    }
    for (; written_ < whole; ++written_) {
      output_.Keep(
          FormatSheet(*run_.format, table_, sheets_[written_], seed_, ++position_, output_.Room(kMaxSheetBytes)));
    }
  }

  // Where every entry still to take lies, then its text: the batch waits on memory about twice.
  void Prefetch() const {
    const std::span<const DrawnLine> plain(lines_.data() + taken_, picks_ - taken_);
    const std::span<const DrawnExpansion> expansions(expansions_.data() + expansions_taken_,
                                                     expanded_ - expansions_taken_);
    for (const DrawnLine& drawn : plain) {
      PrefetchEntrySpan(*drawn.list, drawn.line);
    }
    for (const DrawnExpansion& expansion : expansions) {
      for (std::size_t k = 0; k < expansion.count; ++k) {
        PrefetchEntrySpan(*expansion.lines[k].list, expansion.lines[k].line);
      }
    }
    for (const DrawnLine& drawn : plain) {
      PrefetchEntry(*drawn.list, drawn.line);
    }
    for (const DrawnExpansion& expansion : expansions) {
      for (std::size_t k = 0; k < expansion.count; ++k) {
        PrefetchEntry(*expansion.lines[k].list, expansion.lines[k].line);
      }
    }
  }

  PrepOutput& output_;
  const Table& table_;
  const PrepRun& run_;
  std::uint16_t seed_;
  std::uint64_t position_ = 0;
  ListPicker lists_;
  bool to_terminal_ = isatty(STDOUT_FILENO) != 0;
  std::array<Sheet, kBatchSheets> sheets_{};
  std::size_t made_ = 0;     // sheets begun in this batch
  std::size_t written_ = 0;  // of them, formatted
  std::array<DrawnLine, kBatchSheets * kMostPicks> lines_{};
  std::array<Entry*, kBatchSheets * kMostPicks> into_{};
  std::size_t picks_ = 0;  // lines drawn in this batch
  std::size_t taken_ = 0;  // of them, taken
  std::array<DrawnExpansion, kBatchSheets * kMostPicks> expansions_{};
  std::array<Entry*, kBatchSheets * kMostPicks> expanded_into_{};
  std::size_t expanded_ = 0;          // picks whose references wait
  std::size_t expansions_taken_ = 0;  // of them, taken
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
  PrepSheet maker(output, table, run, seed);
  for (const MenuChoice choice : run.choices) {
    for (std::uint32_t k = 0; k < run.count; ++k) {
      // any's draw comes first, from the same generator, so the seed makes the crowd again.
      const MenuChoice made = choice == kAnyChoice ? DrawAnyChoice(table) : choice;
      MakeSheet(table, made, maker, maker.Next(FindChoice(table, made) == nullptr));
    }
  }
  maker.End();
  output.Finish();
  return EXIT_SUCCESS;
}
