#include "prep/prep.h"

#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>

#include "console/terminal_text.h"
#include "generator/sheet.h"
#include "generator/table.h"
#include "lists/list_cache.h"
#include "lists/list_picker.h"
#include "lists/read_list.h"
#include "prep/batch_worker.h"
#include "prep/output.h"
#include "runtime/clock.h"
#include "runtime/failure.h"
#include "runtime/program.h"
#include "runtime/random.h"

namespace {

// Sheets a batch: drawn by the run, their picks' lines noted in order; then, on the worker,
// their entries fetched ahead and taken in that order, and the sheets formatted. What a sheet
// draws never depends on the text it draws; a list whose entries draw from others makes its
// draws at once, and leaves the entries of its references to be taken with the batch's.
// Batches of 16 to 256 sheets measured: 128 as fast as 256, with half the memory.
constexpr std::size_t kBatchSheets = 128;

// Batches a run fills in turn: one drawn while the worker finishes the others.
constexpr std::size_t kSlots = 3;

// The most picks of one sheet: its names, its personality and its extra lines.
constexpr std::size_t kMostPicks = 3 + kMaxSheetLines;
constexpr std::size_t kBatchPicks = kBatchSheets * kMostPicks;

// One batch of sheets, drawn by the run and finished by the worker.
struct Batch {
  std::array<Sheet, kBatchSheets> sheets;
  std::array<DrawnLine, kBatchPicks> lines;
  std::array<Entry*, kBatchPicks> into;
  std::array<DrawnExpansion, kBatchPicks> expansions;
  std::array<Entry*, kBatchPicks> expanded_into;
  // The run's counts and the worker's, each on lines of its own.
  alignas(kCacheLine) std::size_t made;     // sheets begun
  std::size_t picks;                        // lines drawn
  std::size_t expanded;                     // picks whose references wait
  alignas(kCacheLine) std::size_t written;  // sheets formatted
  std::size_t taken;                        // lines taken
  std::size_t expansions_taken;             // expansions taken
};

// Sheets read at a terminal show list text, never its controls.
void Shown(bool to_terminal, Entry& entry) {
  if (to_terminal) {
    entry.length = TerminalSafeText(entry.View(), entry.bytes);
  }
}

// What a choice past the table keeps of the sheet before it: its numbers. Every other field
// it shows is its own, and the worker may still be filling the entries of the one before.
void KeepNumbers(const Sheet& previous, Sheet& sheet) {
  sheet.numbers = previous.numbers;
  sheet.values = previous.values;
}

// Finishes batches: takes their entries, formats their sheets and keeps them in the output.
// One thread at a time finishes, the worker's or, when it has none, the run's.
class BatchFinisher {
 public:
  BatchFinisher(PrepOutput& output, const Table& table, const PrepRun& run, std::uint16_t seed, bool to_terminal)
      : output_(output), table_(table), run_(run), seed_(seed), to_terminal_(to_terminal) {}

  // Takes every entry drawn and not yet taken. Touches the batch alone: the run's thread may
  // take a batch's entries while the worker formats another.
  void Take(Batch& batch) const {
    PrefetchExpansions(batch);
    TakeEntries(batch);
    for (; batch.expansions_taken < batch.expanded; ++batch.expansions_taken) {
      ListPicker::TakeExpansion(batch.expansions[batch.expansions_taken], *batch.expanded_into[batch.expansions_taken]);
      Shown(to_terminal_, *batch.expanded_into[batch.expansions_taken]);
    }
  }

  // Takes every entry drawn, then formats the sheets up to whole.
  void Finish(Batch& batch, std::size_t whole) {
    Take(batch);
    for (; batch.written < whole; ++batch.written) {
      output_.Keep(FormatSheet(*run_.format, table_, batch.sheets[batch.written], seed_, ++position_,
                               output_.Room(kMaxSheetBytes)));
    }
  }

  void Flush() { output_.Flush(); }

 private:
  // The plain lists' entries still to take, fetched ahead.
  void TakeEntries(Batch& batch) const {
    const std::span<const DrawnLine> lines(batch.lines.data() + batch.taken, batch.picks - batch.taken);
    const std::span<Entry* const> into(batch.into.data() + batch.taken, lines.size());
    TakeDrawnEntries(lines, into);
    for (Entry* entry : into) {
      Shown(to_terminal_, *entry);
    }
    batch.taken = batch.picks;
  }

  // Where every reference's entry still to take lies, then its text.
  static void PrefetchExpansions(const Batch& batch) {
    const std::span<const DrawnExpansion> expansions(batch.expansions.data() + batch.expansions_taken,
                                                     batch.expanded - batch.expansions_taken);
    for (const DrawnExpansion& expansion : expansions) {
      for (std::size_t k = 0; k < expansion.count; ++k) {
        PrefetchEntrySpan(*expansion.lines[k].list, expansion.lines[k].line);
      }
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
  bool to_terminal_;
  std::uint64_t position_ = 0;
};

// Picks from lists read once, a batch of sheets at a time, each batch finished by the worker
// while the next is drawn. Before a list is first read, the sheets made so far go out, so that
// a list that fails leaves only whole sheets on standard output.
class PrepSheet final : public SheetMaker, public ListReadWatcher {
 public:
  // Keeps the format's preamble first; the worker starts on the first batch handed to it.
  PrepSheet(const Table& table, const PrepRun& run, std::uint16_t seed)
      : lists_(table.lists, run.no_repeats, ListPicker::Lookups::kReadOnce),
        batches_(std::make_unique<std::array<Batch, kSlots>>()),
        finisher_(output_, table, run, seed, to_terminal_),
        worker_(FinishHanded, this) {
    output_.Keep(FormatPreamble(*run.format, table, seed, output_.Room(kMaxSheetBytes)));
    Start(Current());
  }

  void Pick(const ListSource& list, Entry& entry) override {
    Batch& batch = Current();
    if (lists_.DrawOnly(list, batch.lines[batch.picks], this)) {
      batch.into[batch.picks++] = &entry;
      return;
    }
    if (lists_.DrawExpansion(list, entry, batch.expansions[batch.expanded])) {
      batch.expanded_into[batch.expanded++] = &entry;
      return;
    }
    lists_.Pick(list, entry, nullptr, this);
    Shown(to_terminal_, entry);
  }

  // The sheet the next MakeSheet makes, handing the batch to the worker first when it is full.
  // A choice past the table keeps the numbers of the sheet before it.
  Sheet& Next(bool keeps_previous) {
    Batch* batch = &Current();
    if (batch->made == kBatchSheets) {
      const Sheet& last = batch->sheets[kBatchSheets - 1];
      const std::size_t next = (slot_ + 1) % kSlots;
      // A worker that is behind (a format slow to write) would keep this thread waiting: the
      // entries are taken here meanwhile.
      if (worker_.Behind(next)) {
        finisher_.Take(*batch);
      }
      worker_.Hand(slot_, kBatchSheets, false);
      slot_ = next;
      worker_.Reclaim(slot_);
      batch = &Current();
      Start(*batch);
      // The worker only reads the numbers it formats.
      if (keeps_previous) {
        KeepNumbers(last, batch->sheets[0]);
      }
    } else if (batch->made > 0 && keeps_previous) {
      KeepNumbers(batch->sheets[batch->made - 1], batch->sheets[batch->made]);
    }
    return batch->sheets[batch->made++];
  }

  // Writes out the sheets made, and ends standard output.
  void End() {
    worker_.Hand(slot_, Current().made, false);
    worker_.Drain();
    output_.Finish();
  }

  void BeforeReading() override {
    const std::size_t made = Current().made;
    worker_.Hand(slot_, made == 0 ? 0 : made - 1, true);
    worker_.Drain();
  }

 private:
  static void FinishHanded(void* context, std::size_t slot, std::size_t whole, bool flush) {
    auto& self = *static_cast<PrepSheet*>(context);
    self.finisher_.Finish((*self.batches_)[slot], whole);
    if (flush) {
      self.finisher_.Flush();
    }
  }

  static void Start(Batch& batch) {
    batch.made = batch.written = batch.picks = batch.taken = batch.expanded = batch.expansions_taken = 0;
  }

  Batch& Current() { return (*batches_)[slot_]; }

  bool to_terminal_ = isatty(STDOUT_FILENO) != 0;
  ListPicker lists_;
  // Zeroed: a choice past the table first of all keeps the numbers of none.
  std::unique_ptr<std::array<Batch, kSlots>> batches_;
  std::size_t slot_ = 0;
  // Each on cache lines of its own: the worker writes them while the run reads what is above.
  // The output too: the worker keeps every sheet in it, and beside the run's own variables on
  // the stack it cost a CSV run a fifth of its time.
  alignas(kCacheLine) PrepOutput output_;
  alignas(kCacheLine) BatchFinisher finisher_;
  alignas(kCacheLine) BatchWorker worker_;  // last: it ends before what it finishes with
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
  PrepSheet maker(table, run, seed);
  for (const MenuChoice choice : run.choices) {
    for (std::uint32_t k = 0; k < run.count; ++k) {
      // any's draw comes first, from the same generator, so the seed makes the crowd again.
      const MenuChoice made = choice == kAnyChoice ? DrawAnyChoice(table) : choice;
      MakeSheet(table, made, maker, maker.Next(FindChoice(table, made) == nullptr));
    }
  }
  maker.End();
  return EXIT_SUCCESS;
}
