// The random source, one pick from a full-size list beside a plain read of the same file,
// whole sheets on full-size lists, prep mode's sheets made from lists held in memory, the
// setting's nesting check, and a campaign's picks one at a time beside picks drawn in batches and
// prefetched.
// Every full-size list holds 32767 entries of 79 characters; they are written to a temporary
// folder, which is the current directory while the benchmarks run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "generator/sheet.h"
#include "generator/sheet_format.h"
#include "generator/table.h"
#include "lists/list_folders.h"
#include "lists/list_pick.h"
#include "lists/list_picker.h"
#include "lists/plain_list.h"
#include "lists/read_list.h"
#include "runtime/random.h"
#include "setting/toml_guard.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 32767;
constexpr std::size_t kEntryLength = 79;
constexpr std::size_t kReadBlock = std::size_t{64} * 1024;
const std::string kPickedList(ListFileName(ListId::kLastName));
constexpr const char* kPickName = "BM_PickFromFullList";
constexpr const char* kReadName = "BM_ReadFullList";

std::string FullList() {
  std::string bytes = std::to_string(kEntries) + "\r\n";
  bytes.reserve(bytes.size() + kEntries * (kEntryLength + 2));
  std::uint32_t state = 1;
  for (int entry = 0; entry < kEntries; ++entry) {
    for (std::size_t k = 0; k < kEntryLength; ++k) {
      state = state * 1103515245U + 12345U;
      bytes += static_cast<char>('a' + (state >> 16) % 26);
    }
    bytes += "\r\n";
  }
  return bytes;
}

// The program's output goes to /dev/null while a benchmark runs; the report, written
// between runs, still reaches the real standard output.
class QuietStdout {
 public:
  QuietStdout() : saved_(dup(STDOUT_FILENO)) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~QuietStdout() {
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_;
};

void BM_RandomBelow(benchmark::State& state) {
  SeedRandom(1);
  const auto n = static_cast<std::uint16_t>(state.range(0));
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(RandomBelow(n));
  }
}
BENCHMARK(BM_RandomBelow)->Arg(0)->Arg(6)->Arg(kEntries);

void BM_PickFromFullList(benchmark::State& state) {
  SeedRandom(1);
  Entry entry{};
  for ([[maybe_unused]] auto _ : state) {
    PickListEntry(kPickedList, entry);
    benchmark::DoNotOptimize(entry);
  }
}
BENCHMARK(BM_PickFromFullList)->Unit(benchmark::kMicrosecond);

// What the hardware gives for the same file: open, read(2) in 64 KiB blocks, close.
void BM_ReadFullList(benchmark::State& state) {
  std::vector<char> block(kReadBlock);
  for ([[maybe_unused]] auto _ : state) {
    const int fd = open(kPickedList.c_str(), O_RDONLY | O_CLOEXEC);
    while (read(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ReadFullList)->Unit(benchmark::kMicrosecond);

void BM_Sheet(benchmark::State& state) {
  SeedRandom(1);
  const QuietStdout quiet;
  Sheet sheet{};
  ListPicker picker({}, false, ListPicker::Lookups::kAfresh);
  for ([[maybe_unused]] auto _ : state) {
    PrintCharacterSheet(BuiltInTable(), static_cast<std::uint16_t>(state.range(0)), picker, sheet);
  }
}
BENCHMARK(BM_Sheet)->Arg(1)->Arg(9)->Unit(benchmark::kMicrosecond);

// Prep mode's maker: every pick from a list read once.
class InMemorySheet final : public SheetMaker {
 public:
  void Pick(const ListSource& list, Entry& entry) override { lists_.Pick(list, entry); }

 private:
  ListPicker lists_{{}, false, ListPicker::Lookups::kReadOnce};
};

enum class PrepLists : std::int64_t { kFullSize, kShipped };

// Reads every list of the chosen set into memory before the timing starts.
void ReadPrepLists(PrepLists which, InMemorySheet& maker, Sheet& sheet) {
  SetListFolders({which == PrepLists::kShipped ? FOLKFORGE_SHIPPED_LISTS : ""});
  for (MenuChoice choice = 1; choice <= 9; ++choice) {
    MakeSheet(BuiltInTable(), choice, maker, sheet);
  }
  SeedRandom(1);
}

// Every format by its place in the format table, so that a new one is measured too.
std::vector<std::int64_t> FormatPlaces() {
  std::vector<std::int64_t> places(SheetFormats().size());
  for (std::size_t k = 0; k < places.size(); ++k) {
    places[k] = static_cast<std::int64_t>(k);
  }
  return places;
}

const SheetFormat& FormatAt(std::int64_t place) { return SheetFormats()[static_cast<std::size_t>(place)]; }

// One sheet of choice 1 made and formatted, as a prep run does for each: args are the
// format's place in the table and the lists.
void BM_PrepSheet(benchmark::State& state) {
  const SheetFormat& format = FormatAt(state.range(0));
  state.SetLabel(std::string(format.word));
  InMemorySheet maker;
  Sheet sheet{};
  ReadPrepLists(static_cast<PrepLists>(state.range(1)), maker, sheet);
  std::vector<char> out(kMaxSheetBytes);
  std::uint64_t position = 0;
  std::size_t bytes = 0;
  for ([[maybe_unused]] auto _ : state) {
    MakeSheet(BuiltInTable(), 1, maker, sheet);
    bytes += FormatSheet(format, BuiltInTable(), sheet, 1, ++position, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  SetListFolders({""});
}
BENCHMARK(BM_PrepSheet)
    ->ArgNames({"format", "shipped"})
    ->ArgsProduct({FormatPlaces(),
                   {static_cast<std::int64_t>(PrepLists::kFullSize), static_cast<std::int64_t>(PrepLists::kShipped)}});

// The two halves of BM_PrepSheet apart, on the shipped lists: the draws, then the formatting.
void BM_PrepMakeOnly(benchmark::State& state) {
  InMemorySheet maker;
  Sheet sheet{};
  ReadPrepLists(PrepLists::kShipped, maker, sheet);
  for ([[maybe_unused]] auto _ : state) {
    MakeSheet(BuiltInTable(), 1, maker, sheet);
    benchmark::DoNotOptimize(sheet);
  }
  SetListFolders({""});
}
BENCHMARK(BM_PrepMakeOnly);

void BM_PrepFormatOnly(benchmark::State& state) {
  const SheetFormat& format = FormatAt(state.range(0));
  state.SetLabel(std::string(format.word));
  InMemorySheet maker;
  Sheet sheet{};
  ReadPrepLists(PrepLists::kShipped, maker, sheet);
  MakeSheet(BuiltInTable(), 1, maker, sheet);
  std::vector<char> out(kMaxSheetBytes);
  std::uint64_t position = 0;
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(FormatSheet(format, BuiltInTable(), sheet, 1, ++position, out));
    benchmark::ClobberMemory();
  }
  SetListFolders({""});
}
BENCHMARK(BM_PrepFormatOnly)->ArgName("format")->ArgsProduct({FormatPlaces()});

// A campaign's lists: twelve plain lists of 32,767 invented entries of 4 to 39 letters, each
// held in its file's bytes as a setting holds it. A sheet picks ten of them: a last name from
// one of the first two, a first name from one of the next two, and each of the eight lines.
constexpr std::size_t kCampaignLists = 12;
constexpr std::size_t kPicksASheet = 10;

const std::vector<ReadList>& CampaignLists() {
  static const std::vector<ReadList>& lists = *[] {
    auto* made = new std::vector<ReadList>;
    std::uint32_t state = 7;
    for (std::size_t list = 0; list < kCampaignLists; ++list) {
      std::string bytes = "# invented\n";
      for (int entry = 0; entry < kEntries; ++entry) {
        state = state * 1103515245U + 12345U;
        const std::size_t length = 4 + (state >> 16) % 36;
        for (std::size_t k = 0; k < length; ++k) {
          state = state * 1103515245U + 12345U;
          bytes += static_cast<char>('a' + (state >> 16) % 26);
        }
        bytes += '\n';
      }
      const PlainList plain = ReadPlainList(bytes);
      std::vector<std::string_view> views;
      for (const PlainEntry& entry : plain.entries) {
        views.push_back(entry.text);
      }
      made->push_back(ListInBytes(std::move(bytes), views));
    }
    return made;
  }();
  return lists;
}

// The list of a sheet's pick k, the rows taken in turn.
const ReadList& CampaignList(std::size_t sheet, std::size_t pick) {
  const std::vector<ReadList>& lists = CampaignLists();
  if (pick == 0) {
    return lists[sheet % 3 == 2 ? 1 : 0];
  }
  if (pick == 1) {
    return lists[sheet % 3 == 1 ? 3 : 2];
  }
  return lists[pick + 2];
}

// Each sheet's ten picks one after another: draw a line, take its entry.
void BM_CampaignPickOneAtATime(benchmark::State& state) {
  SeedRandom(1);
  std::array<Entry, kPicksASheet> sheet{};
  std::size_t sheets = 0;
  for ([[maybe_unused]] auto _ : state) {
    for (std::size_t pick = 0; pick < kPicksASheet; ++pick) {
      const ReadList& list = CampaignList(sheets, pick);
      TakeEntry(list, DrawListLine(list.count), sheet[pick]);
    }
    benchmark::DoNotOptimize(sheet);
    ++sheets;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(sheets));
}
BENCHMARK(BM_CampaignPickOneAtATime);

// None; each entry's text alone (its span read on the spot); TakeDrawnEntries: each fetched ahead.
enum class Prefetch : std::int64_t { kNone, kEntry, kAhead };

// A batch of sheets' picks: every line drawn first, in the order of the picks, then prefetched
// (args: sheets a batch, and how), then the entries taken in that same order. Items are sheets.
void BM_CampaignPickBatched(benchmark::State& state) {
  SeedRandom(1);
  const auto batch = static_cast<std::size_t>(state.range(0));
  const auto prefetch = static_cast<Prefetch>(state.range(1));
  std::vector<Entry> sheets(batch * kPicksASheet);
  std::vector<DrawnLine> drawn(sheets.size());
  std::vector<Entry*> into;
  for (Entry& entry : sheets) {
    into.push_back(&entry);
  }
  std::size_t made = 0;
  for ([[maybe_unused]] auto _ : state) {
    for (std::size_t k = 0; k < drawn.size(); ++k) {
      const ReadList& list = CampaignList(made + k / kPicksASheet, k % kPicksASheet);
      drawn[k] = {&list, DrawListLine(list.count)};
    }
    if (prefetch == Prefetch::kAhead) {
      TakeDrawnEntries(drawn, into);
    } else {
      if (prefetch == Prefetch::kEntry) {
        for (const DrawnLine& line : drawn) {
          PrefetchEntry(*line.list, line.line);
        }
      }
      for (std::size_t k = 0; k < drawn.size(); ++k) {
        TakeEntry(*drawn[k].list, drawn[k].line, sheets[k]);
      }
    }
    benchmark::DoNotOptimize(sheets.data());
    made += batch;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(made));
}
BENCHMARK(BM_CampaignPickBatched)
    ->ArgNames({"sheets", "prefetch"})
    ->ArgsProduct({{1, 2, 4, 8, 16, 24, 32, 64, 128},
                   {static_cast<std::int64_t>(Prefetch::kNone), static_cast<std::int64_t>(Prefetch::kEntry),
                    static_cast<std::int64_t>(Prefetch::kAhead)}});

// The console report, keeping the time per iteration of each run for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the mean comes last and is the one kept.
    for (const Run& run : runs) {
      if (!run.error_occurred && (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean")) {
        times_[run.run_name.str()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Both in microseconds; 0 when either did not run.
  [[nodiscard]] double PickToRead() const {
    const auto pick = times_.find(kPickName);
    const auto read = times_.find(kReadName);
    return pick == times_.end() || read == times_.end() || read->second <= 0 ? 0 : pick->second / read->second;
  }

 private:
  std::map<std::string, double> times_;
};

// The setting's nesting check over a file of state.range(0) KiB of keys, strings and arrays:
// its time grows with the bytes, as the bytes per second show, whatever their shape.
void BM_CheckTomlNesting(benchmark::State& state) {
  const std::string block =
      "[[choice]]\nuse = \"d-bee\" # a.b.c\nlabel = \"\"\"x.y.\\\"z\"\"\"\nx = { a.b = [1.5, [2, {c = 'd.e'}]] }\n";
  std::string bytes;
  while (bytes.size() < static_cast<std::size_t>(state.range(0)) * 1024) {
    bytes += block;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(CheckTomlNesting(bytes));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_CheckTomlNesting)->Arg(64)->Arg(1024)->Arg(16 * 1024)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  std::string pattern = (fs::temp_directory_path() / "folkforge-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path folder = pattern;
  const fs::path started_in = fs::current_path();
  const std::string list = FullList();
  for (std::size_t k = 0; k < kListCount; ++k) {
    const std::string name(ListFileName(static_cast<ListId>(k)));
    std::ofstream(folder / name, std::ios::binary) << list;
  }
  fs::current_path(folder);

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (const double ratio = reporter.PickToRead(); ratio > 0) {
    std::printf("pick from a full list / plain read of the same file: %.2f (goal: at most 3)\n", ratio);
  }

  fs::current_path(started_in);
  fs::remove_all(folder);
  benchmark::Shutdown();
  return 0;
}
