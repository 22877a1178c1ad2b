// A setting's sheets made and formatted, as prep mode makes each: twelve attributes rolled as
// keep/drop dice, and lines that each expand two references (bench/campaign_speed.sh times the
// whole program on such settings beside cat: KIND=keep-drop and KIND=references).
#include <benchmark/benchmark.h>
#include <unistd.h>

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
#include "lists/list_picker.h"
#include "runtime/random.h"
#include "setting/setting.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 32767;

// Invented words of 4 to 12 letters, words a line, each list its own seed.
std::string PlainList(std::uint32_t seed, int words) {
  std::string bytes;
  std::uint32_t state = seed * 2654435761U + 1;
  for (int entry = 0; entry < kEntries; ++entry) {
    for (int word = 0; word < words; ++word) {
      state = state * 1103515245U + 12345U;
      const std::size_t length = 4 + (state >> 16) % 9;
      if (word > 0) {
        bytes += ' ';
      }
      for (std::size_t k = 0; k < length; ++k) {
        state = state * 1103515245U + 12345U;
        bytes += static_cast<char>((k == 0 ? 'A' : 'a') + (state >> 16) % 26);
      }
    }
    bytes += '\n';
  }
  return bytes;
}

// Two rows; dice, when given, is each row's dice line.
std::string Rows(std::string_view dice) {
  std::string rows;
  const auto row = [&rows, dice](std::string_view word, std::string_view sex, std::string_view last,
                                 std::string_view first) {
    rows += "\n[[choice]]\nword = \"" + std::string(word) + "\"\nlabel = \"" + std::string(word) +
            "\"\nrace = \"Folk\"\nsex = \"" + std::string(sex) + "\"\nlast_names = \"" + std::string(last) +
            "\"\nfirst_names = \"" + std::string(first) + "\"\n" + std::string(dice) +
            "height = { feet = 5, range = 18 }\nweight = { base = 120, range = 90 }\n";
  };
  row("northman", "Male", "last.txt", "first.txt");
  row("southron", "Female", "first.txt", "last.txt");
  return rows;
}

enum class Kind : std::int64_t { kKeepDrop, kReferences };

// The settings' folder, written once and removed at exit.
class SettingFolder {
 public:
  SettingFolder() {
    std::string pattern = (fs::temp_directory_path() / "folkforge-setting-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    path_ = pattern;
    Write("last.txt", PlainList(1, 1));
    Write("first.txt", PlainList(2, 1));
    Write("a.txt", PlainList(3, 3));
    Write("b.txt", PlainList(4, 4));
    Write("pairs.txt", "{{a}} {{b}}\n");
    std::string keep_drop =
        "attributes = [\"STR\", \"DEX\", \"CON\", \"INT\", \"WIS\", \"CHA\", \"LUCK\", \"WIT\", \"GRIT\", \"NERVE\", "
        "\"GRACE\", \"LORE\"]\nroll = \"4d6kh3\"\nhit_points = \"CON + 1d6\"\n" +
        Rows("");
    // Four lines: with twelve attributes the most a sheet holds.
    for (const char* line : {"TRADE", "HOME", "QUIRK", "SECRET"}) {
      keep_drop += std::string("\n[[line]]\nlabel = \"") + line + "\"\nlist = \"" +
                   (line[0] == 'T' || line[0] == 'Q' ? "a.txt" : "b.txt") + "\"\n";
    }
    Write("keep-drop.toml", keep_drop);
    std::string references = "[lists]\na = \"a.txt\"\nb = \"b.txt\"\n" +
                             Rows("dice = { IQ = 3, ME = 3, MA = 3, PS = 3, PP = 3, PE = 3, PB = 3, SPD = 3 }\n");
    for (int line = 0; line < 8; ++line) {
      references += "\n[[line]]\nlabel = \"PAIR" + std::to_string(line) + "\"\nlist = \"pairs.txt\"\n";
    }
    Write("references.toml", references);
  }
  ~SettingFolder() { fs::remove_all(path_); }
  SettingFolder(const SettingFolder&) = delete;
  SettingFolder& operator=(const SettingFolder&) = delete;

  // The setting of kind, read once.
  const Setting& Read(Kind kind) {
    const auto found = settings_.find(kind);
    if (found != settings_.end()) {
      return found->second;
    }
    Setting& setting = settings_[kind];
    const fs::path toml = path_ / (kind == Kind::kKeepDrop ? "keep-drop.toml" : "references.toml");
    if (const std::string refused = ReadSetting(toml.string(), setting); !refused.empty()) {
      (void)std::fprintf(stderr, "setting_bench: %s\n", refused.c_str());
      std::abort();
    }
    return setting;
  }

  // Where the folder's file of that name is.
  [[nodiscard]] std::string Path(const std::string& name) const { return (path_ / name).string(); }

 private:
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }

  fs::path path_;
  std::map<Kind, Setting> settings_;
};

SettingFolder& Folder() {
  static SettingFolder folder;
  return folder;
}

// A setting read whole, as a run starts: its four lists of 32,767 entries read and indexed.
void BM_ReadSetting(benchmark::State& state) {
  Folder().Read(Kind::kKeepDrop);  // the files written before the timing
  const std::string toml = Folder().Path("keep-drop.toml");
  for ([[maybe_unused]] auto _ : state) {
    Setting setting;
    benchmark::DoNotOptimize(ReadSetting(toml, setting));
  }
}
BENCHMARK(BM_ReadSetting)->Unit(benchmark::kMillisecond);

// Every pick from lists read once, as a prep run's; a list's entry taken at once.
class SettingSheet final : public SheetMaker {
 public:
  explicit SettingSheet(const Table& table) : lists_(table.lists, false, ListPicker::Lookups::kReadOnce) {}
  void Pick(const ListSource& list, Entry& entry) override { lists_.Pick(list, entry); }

 private:
  ListPicker lists_;
};

// One sheet of CHOICE any made and formatted: args are the setting and the format's place.
void BM_SettingSheet(benchmark::State& state) {
  const Table& table = Folder().Read(static_cast<Kind>(state.range(0))).table;
  const SheetFormat& format = SheetFormats()[static_cast<std::size_t>(state.range(1))];
  state.SetLabel(std::string(state.range(0) == 0 ? "keep-drop " : "references ") + std::string(format.word));
  // The personality is the shipped list's.
  SetListFolders({FOLKFORGE_SHIPPED_LISTS});
  SettingSheet maker(table);
  Sheet sheet{};
  std::vector<char> out(kMaxSheetBytes);
  SeedRandom(1);
  std::uint64_t position = 0;
  std::size_t bytes = 0;
  for ([[maybe_unused]] auto _ : state) {
    MakeSheet(table, DrawAnyChoice(table), maker, sheet);
    bytes += FormatSheet(format, table, sheet, 1, ++position, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  SetListFolders({""});
}
BENCHMARK(BM_SettingSheet)
    ->ArgNames({"setting", "format"})
    ->ArgsProduct({{static_cast<std::int64_t>(Kind::kKeepDrop), static_cast<std::int64_t>(Kind::kReferences)},
                   {0, 1, 2, 3, 4}});

// The formatting alone of one keep-drop sheet, whose many fields are a campaign sheet's: arg is
// the format's place. Every position has six digits, as most of a long run's have.
void BM_SettingFormatOnly(benchmark::State& state) {
  const Table& table = Folder().Read(Kind::kKeepDrop).table;
  const SheetFormat& format = SheetFormats()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(std::string(format.word));
  SetListFolders({FOLKFORGE_SHIPPED_LISTS});
  SettingSheet maker(table);
  Sheet sheet{};
  SeedRandom(1);
  MakeSheet(table, DrawAnyChoice(table), maker, sheet);
  std::vector<char> out(kMaxSheetBytes);
  std::uint64_t position = 100000;
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(FormatSheet(format, table, sheet, 1, ++position, out));
    benchmark::ClobberMemory();
  }
  SetListFolders({""});
}
BENCHMARK(BM_SettingFormatOnly)->ArgName("format")->DenseRange(0, 4);

}  // namespace
