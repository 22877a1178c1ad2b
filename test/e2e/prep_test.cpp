// Prep mode end to end: its sheets against those of the interactive program, the data formats
// parsed back field by field, lost output, a list that goes missing, and no keyboard at all.
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_session.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;
using testing_support::PrintTo;
using Args = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// Lists

// n characters that show where they stand: the tag, then letters a to z over and over.
std::string Filler(const std::string& tag, std::size_t n) {
  std::string text = tag.substr(0, n);
  while (text.size() < n) {
    text += static_cast<char>('a' + text.size() % 26);
  }
  return text;
}

// A literal's bytes, zeros included.
template <std::size_t kSize>
std::string Bytes(const char (&literal)[kSize]) {
  return {literal, kSize - 1};
}

std::string AllHighBytes() {
  std::string bytes;
  for (int b = 0x80; b <= 0xFF; ++b) {
    bytes += static_cast<char>(b);
  }
  return bytes;
}

// Every awkward thing a list file may hold, one or two in each of the fourteen files. Last names
// never hold ", ", so a text sheet's NAME line splits where the first name starts.
// clang-format off
std::map<std::string, std::string> TrickyLists() {
  return {
      // Lines of exactly 80, 81, 85 and 200 characters, cut into entries of 80.
      {"lastname.lst", "9\r\n" + Filler("L80", 80) + "\r\n" + Filler("L85", 85) + "\r\n" + Filler("L200", 200) +
                           "\r\n" + Filler("L81", 81) + "\r\nShort\r\n"},
      {"guyname.lst", "0\r\nNever\r\nDrawn\r\n"},                  // a count of 0
      {"girlname.lst", "-2\r\nNever\r\nDrawn\r\n"},                // a negative count
      {"elflast.lst", "9\r\nSilverleaf\r\nMoonbrook\r\n"},         // more counted than there are
      {"elfguy.lst", "3 Aelar\r\nBirel\r\nCarric\r\n"},            // text after the count
      {"elfgirl.lst", "6\nAdrie\nAlthaea\nAnastrianna\nAndraste\nAntinua\nBethrynna\nBirel\nCaelynn\n"
                      "Drusilia\nEnna\nFelosial\nIelenia\nJelenneth\nKeyleth\nLeshanna\nLia\n"},  // LF only
      {"dwrflast.lst", "4\r\nIron\x1A" "fist\r\nStone\r\nGold\x1A\r\n"},  // Ctrl-Z inside a line
      {"dwrfguy.lst", "4\r\nBj\xF6rn\r\n\xC3\x89omer\r\n" + AllHighBytes() + "\r\n"},  // 0x80 to 0xFF
      {"dwrfgirl.lst", "3\r\nAn\tna\r\n\tLead\r\nTrail\t\r\n"},   // tabs
      {"wolflast.lst", "3\rGrey\rFang\rHowl\r"},                  // CR alone
      {"wolfguy.lst", Bytes("3\r\nGr\0owl\r\nRrr\r\n\x01\x1B[1m\x7F\r\n")},  // a zero, controls
      {"wolfgirl.lst", "0003\r\nLuna\r\nSha"},                    // no line end at the end
      {"dbnames.lst", "70000\r\nZzt\r\nKrr-\xE2\x82\xAC\r\n"},    // 70000 reads as 4464
      {"persnlty.lst", "8  \r\n" + Filler("P80", 80) + "\r\nTab\there\r\nBold \"and\", brash\r\n"
                       "High \xE9\xE8\xFF\r\n" + Filler("P200", 200) + "\r\nLast"},  // spaces after the count
  };
}
// clang-format on

enum class ListSet : std::uint8_t { kShipped, kFixture, kTricky };

const char* ListSetName(ListSet set) {
  switch (set) {
    case ListSet::kShipped:
      return "shipped";
    case ListSet::kFixture:
      return "fixture";
    case ListSet::kTricky:
      return "tricky";
  }
  return "";
}

void WriteLists(const TempDir& dir, const std::map<std::string, std::string>& lists) {
  for (const auto& [name, bytes] : lists) {
    dir.Write(name, bytes);
  }
}

// A place to run with one set of lists. The shipped lists are read where they are, through
// --lists; the fixture lists from the current folder; the tricky ones through --lists from a
// folder that is not the current one, which stays empty.
class Table {
 public:
  explicit Table(ListSet set) : set_(set) {
    if (set == ListSet::kFixture) {
      WriteFixtureLists(cwd_);
    } else if (set == ListSet::kTricky) {
      WriteLists(lists_, TrickyLists());
    }
  }

  [[nodiscard]] Args ListOptions() const {
    switch (set_) {
      case ListSet::kShipped:
        return {"--lists", kShippedLists};
      case ListSet::kFixture:
        return {};
      case ListSet::kTricky:
        return {"--lists", lists_.path()};
    }
    return {};
  }

  [[nodiscard]] RunResult Run(const Args& args, RunOptions options = {}) const {
    options.args = ListOptions();
    options.args.insert(options.args.end(), args.begin(), args.end());
    return RunBinary(kProgram, cwd_.path(), options);
  }

  [[nodiscard]] const TempDir& cwd() const { return cwd_; }

 private:
  ListSet set_;
  TempDir cwd_;
  TempDir lists_;
};

// ---------------------------------------------------------------------------------------------
// The interactive program's sheets

std::string Lf(std::string text) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') {
      continue;
    }
    out += text[k];
  }
  return out;
}

// The keys of a piped run: a key for the title, each choice on its line and a key for its pause,
// then 0.
std::string KeysFor(const Args& choices) {
  std::string keys = "k";
  for (const std::string& choice : choices) {
    keys += choice + "\nk";
  }
  return keys + "0\n";
}

const std::array<std::string_view, 15> kSheetLabels = {
    "NAME: ", "RACE: ", "SEX: ", "HEIGHT: ", "WEIGHT: ", "HITPOINTS: ", "IQ: ",         "ME: ",
    "MA: ",   "PS: ",   "PP: ",  "PE: ",     "PB: ",     "SPD: ",       "PERSONALITY: "};

// The sheets of a transcript with LF line ends, found by their shape: from "NAME: " through the
// PERSONALITY line and the empty line after it, every line in between with its label.
std::vector<std::string> SheetsIn(const std::string& text) {
  std::vector<std::string> sheets;
  std::size_t at = 0;
  while ((at = text.find(kSheetLabels[0], at)) != std::string::npos) {
    std::size_t end = at;
    for (std::size_t line = 0; line < kSheetLabels.size(); ++line) {
      if (text.compare(end, kSheetLabels[line].size(), kSheetLabels[line]) != 0) {
        ADD_FAILURE() << "no " << kSheetLabels[line] << "where the sheet at byte " << at
                      << " goes on: " << text.substr(at, end - at + 40);
        return sheets;
      }
      end = text.find('\n', end);
      if (end == std::string::npos) {
        ADD_FAILURE() << "the sheet at byte " << at << " breaks off";
        return sheets;
      }
      ++end;
    }
    if (text.compare(end, 1, "\n") != 0) {
      ADD_FAILURE() << "no empty line after the sheet at byte " << at;
      return sheets;
    }
    sheets.push_back(text.substr(at, end + 1 - at));
    at = end + 1;
  }
  return sheets;
}

// The sheets of a piped interactive run with these choices typed.
std::vector<std::string> InteractiveSheets(const Table& table, std::uint16_t seed, const Args& typed) {
  const RunResult result = table.Run({"--seed", std::to_string(seed)}, RunOptions{.input = KeysFor(typed)});
  EXPECT_EQ(ExitCode(result), 0) << result.err;
  EXPECT_EQ(result.err, "");
  return SheetsIn(Lf(result.out));
}

struct SameSheetsCase {
  std::string what;
  ListSet lists;
  std::uint16_t seed;
  Args prep;   // the prep run's options and choices, after --seed
  Args typed;  // the choices typed in the interactive run
};

std::vector<SameSheetsCase> SameSheetsCases() {
  const Args nine = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
  const Args mixed = {"3", "9", "1", "9"};
  std::vector<SameSheetsCase> cases;
  for (const ListSet lists : {ListSet::kShipped, ListSet::kFixture, ListSet::kTricky}) {
    for (const std::uint16_t seed : {0, 7, 1234, 65535}) {
      const std::string name = std::string(ListSetName(lists)) + " seed " + std::to_string(seed);
      cases.push_back({name + " all nine", lists, seed, nine, nine});
      cases.push_back({name + " 3 9 1 9", lists, seed, mixed, mixed});
    }
  }
  cases.push_back({"shipped seed 7 n 3 5", ListSet::kShipped, 7, {"-n", "3", "5"}, {"5", "5", "5"}});
  cases.push_back({"tricky seed 1234 n 4 3 9",
                   ListSet::kTricky,
                   1234,
                   {"-n", "4", "3", "9"},
                   {"3", "3", "3", "3", "9", "9", "9", "9"}});
  cases.push_back({"tricky seed 65535 n 12 all nine",
                   ListSet::kTricky,
                   65535,
                   {"-n", "12", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
                   [] {
                     Args typed;
                     for (int choice = 1; choice <= 9; ++choice) {
                       typed.insert(typed.end(), 12, std::to_string(choice));
                     }
                     return typed;
                   }()});
  cases.push_back(
      {"fixture seed 7 words", ListSet::kFixture, 7, {"d-bee", "female-wolfen", "male-human"}, {"9", "8", "1"}});
  return cases;
}

class SameSheetsTest : public testing::TestWithParam<SameSheetsCase> {};

TEST_P(SameSheetsTest, PrepWritesTheSheetsOfTheInteractiveProgram) {
  const SameSheetsCase& c = GetParam();
  const Table table(c.lists);
  Args args = {"--seed", std::to_string(c.seed)};
  args.insert(args.end(), c.prep.begin(), c.prep.end());
  const RunResult prep = table.Run(args);
  EXPECT_EQ(ExitCode(prep), 0) << prep.err;
  EXPECT_EQ(prep.err, "");
  const std::vector<std::string> expected = InteractiveSheets(table, c.seed, c.typed);
  ASSERT_EQ(expected.size(), c.typed.size()) << "the interactive run shows one sheet per choice";
  EXPECT_EQ(SheetsIn(prep.out).size(), c.typed.size());
  EXPECT_EQ(prep.out, Joined(expected));
  EXPECT_FALSE(table.cwd().Exists("ERRORINF.$$$"));
}

INSTANTIATE_TEST_SUITE_P(SeedsAndLists, SameSheetsTest, testing::ValuesIn(SameSheetsCases()), NameByWhat());

TEST(PrepTest, WithoutASeedTheClockSeedsTheRun) {
  TempDir dir;
  WriteFixtureLists(dir);
  // 13:45:30.99 gives the seed 11152 (see piped_test.cpp).
  const RunOptions at_quarter_to_two{.env = {{"FOLKFORGE_FIXED_TIME", "13:45:30.99"}}, .args = {"-f", "json", "3"}};
  const RunResult clocked = RunBinary(kFixedClockProgram, dir.path(), at_quarter_to_two);
  ASSERT_EQ(ExitCode(clocked), 0) << clocked.err;
  EXPECT_EQ(nlohmann::json::parse(clocked.out).at("seed"), 11152);
  const RunResult seeded = RunBinary(kProgram, dir.path(), RunOptions{.args = {"-s", "11152", "-f", "json", "3"}});
  EXPECT_EQ(clocked.out, seeded.out);
  const RunResult text =
      RunBinary(kFixedClockProgram, dir.path(), RunOptions{.env = at_quarter_to_two.env, .args = {"3"}});
  EXPECT_EQ(Lf(text.out), Lf(Golden("sheet_elf_1345.txt")));
}

// ---------------------------------------------------------------------------------------------
// UTF-8 as a reader of JSON sees it: worked out here from the table of well-formed sequences
// (The Unicode Standard, table 3-7), each maximal ill-formed subpart replaced by one U+FFFD.

struct Utf8Form {
  unsigned lead_low, lead_high;      // the first byte
  unsigned second_low, second_high;  // the second; any later one is 80 to BF
  std::size_t length;
};

constexpr std::array<Utf8Form, 9> kWellFormed{{
    {0x00, 0x7F, 0, 0, 1},
    {0xC2, 0xDF, 0x80, 0xBF, 2},
    {0xE0, 0xE0, 0xA0, 0xBF, 3},
    {0xE1, 0xEC, 0x80, 0xBF, 3},
    {0xED, 0xED, 0x80, 0x9F, 3},
    {0xEE, 0xEF, 0x80, 0xBF, 3},
    {0xF0, 0xF0, 0x90, 0xBF, 4},
    {0xF1, 0xF3, 0x80, 0xBF, 4},
    {0xF4, 0xF4, 0x80, 0x8F, 4},
}};

const std::string kFffd = "\xEF\xBF\xBD";

std::string Decoded(std::string_view bytes) {
  std::string text;
  std::size_t k = 0;
  while (k < bytes.size()) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const Utf8Form* form = nullptr;
    for (const Utf8Form& f : kWellFormed) {
      if (at(k) >= f.lead_low && at(k) <= f.lead_high) {
        form = &f;
      }
    }
    std::size_t good = form == nullptr ? 0 : 1;  // bytes of a possible sequence so far
    while (form != nullptr && good < form->length && k + good < bytes.size()) {
      const unsigned low = good == 1 ? form->second_low : 0x80;
      const unsigned high = good == 1 ? form->second_high : 0xBF;
      if (at(k + good) < low || at(k + good) > high) {
        break;
      }
      ++good;
    }
    if (form != nullptr && good == form->length) {
      text.append(bytes.substr(k, good));
    } else {
      text += kFffd;
    }
    k += good == 0 ? 1 : good;
  }
  return text;
}

// Raw entry bytes and what a JSON reader must get for them, worked out by hand. "cut" rows are
// the two entries that one line of 83 bytes gives, cut at 80 inside a character.
struct Utf8Case {
  std::string raw;
  std::string decoded;
  bool joined_with_next = false;  // no line end after it in the list file
};

// clang-format off
const std::vector<Utf8Case>& Utf8Cases() {
  static const std::vector<Utf8Case> kCases = {
      {"plain words", "plain words"},
      {"A\xC0\xAF" "B", "A" + kFffd + kFffd + "B"},               // C0 never leads
      {"\xE0\x80Z", kFffd + kFffd + "Z"},                         // E0 wants A0 to BF next
      {"\xED\xA0\x80 surrogate", kFffd + kFffd + kFffd + " surrogate"},  // ED wants 80 to 9F
      {"\xF4\x90!", kFffd + kFffd + "!"},                         // beyond U+10FFFF
      {"x\x80y", "x" + kFffd + "y"},                              // a lone continuation byte
      {"\xF0\x80\x80\x80 overlong", kFffd + kFffd + kFffd + kFffd + " overlong"},
      {"\xF5\x80\xFF\xFE", kFffd + kFffd + kFffd + kFffd},
      {"\xC2\x41", kFffd + "A"},
      {"\xE1\x80\xE1\x80\x80", kFffd + "\xE1\x80\x80"},          // a cut sequence, then a whole one
      {"end of two\xC3", "end of two" + kFffd},                   // cut at the end of the entry
      {"end of three\xE2\x82", "end of three" + kFffd},
      {"end of four\xF0\x9F\x98", "end of four" + kFffd},
      {"valid \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD", "valid \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD"},
      {"controls \x01\x1B[1m\x1F\x7F", "controls \x01\x1B[1m\x1F\x7F"},
      {"C1 \xC2\x80\xC2\x85\xC2\x9F \xC2\xA0", "C1 \xC2\x80\xC2\x85\xC2\x9F \xC2\xA0"},
      {"tab\there", "tab\there"},
      {"quote \" backslash \\ slash /", "quote \" backslash \\ slash /"},
      {"He said \"no, never\", twice", "He said \"no, never\", twice"},
      {"\"", "\""},
      {",", ","},
      {"\"\",\"\"", "\"\",\"\""},
      {Filler("cut", 79) + "\xE2", Filler("cut", 79) + kFffd, true},
      {"\x82\xAC after the cut", kFffd + kFffd + " after the cut"},
  };
  return kCases;
}
// clang-format on

TEST(Utf8TableTest, TheTestsDecoderAgreesWithTheCasesWorkedOutByHand) {
  for (const Utf8Case& c : Utf8Cases()) {
    EXPECT_EQ(Decoded(c.raw), c.decoded) << c.raw;
  }
}

// The cases as one list file.
std::string Utf8List() {
  std::string list = std::to_string(Utf8Cases().size()) + "\r\n";
  for (const Utf8Case& c : Utf8Cases()) {
    list += c.raw + (c.joined_with_next ? "" : "\r\n");
  }
  return list;
}

// ---------------------------------------------------------------------------------------------
// Sheets as records: the twenty fields of the data formats, in their documented order

const std::vector<std::string> kFields = {
    "seed",       "sheet",      "choice", "last_name", "first_name", "race", "sex", "height_feet", "height_inches",
    "weight_lbs", "hit_points", "IQ",     "ME",        "MA",         "PS",   "PP",  "PE",          "PB",
    "SPD",        "personality"};
const std::set<std::string> kStringFields = {"last_name", "first_name", "race", "sex", "personality"};

using Record = std::vector<std::string>;

std::string Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  return std::string(text);
}

// The records of text sheets: the bytes of each string as the sheet shows them, each number as
// plain digits; seed, position and choice are the run's.
std::vector<Record> TextRecords(const std::string& text, std::uint16_t seed, const std::vector<int>& choices) {
  std::vector<Record> records;
  const std::vector<std::string> sheets = SheetsIn(text);
  EXPECT_EQ(Joined(sheets), text) << "nothing but sheets";
  EXPECT_EQ(sheets.size(), choices.size());
  for (std::size_t s = 0; s < sheets.size() && s < choices.size(); ++s) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end = 0; (end = sheets[s].find('\n', from)) != std::string::npos; from = end + 1) {
      lines.push_back(sheets[s].substr(from, end - from));
    }
    const auto value = [&](std::size_t line) { return lines[line].substr(kSheetLabels[line].size()); };
    const std::string name = value(0);
    const std::size_t comma = name.find(", ");
    EXPECT_NE(comma, std::string::npos) << name;
    const std::string height = value(3);
    const std::size_t feet = height.find(" feet, ");
    const std::size_t inches = height.find(" inches");
    const std::string weight = value(4);
    EXPECT_TRUE(feet != std::string::npos && inches != std::string::npos && weight.ends_with(" lbs")) << sheets[s];
    Record r = {std::to_string(seed),
                std::to_string(s + 1),
                std::to_string(choices[s]),
                name.substr(0, comma),
                name.substr(comma + 2),
                value(1),
                value(2),
                Trimmed(height.substr(0, feet)),
                Trimmed(height.substr(feet + 7, inches - feet - 7)),
                Trimmed(weight.substr(0, weight.size() - 4))};
    for (std::size_t line = 5; line < 14; ++line) {
      r.push_back(Trimmed(value(line)));
    }
    r.push_back(value(14));
    records.push_back(r);
  }
  return records;
}

// What a JSON reader gets for a record of raw bytes.
Record DecodedRecord(Record record) {
  for (std::size_t k = 0; k < kFields.size(); ++k) {
    if (kStringFields.contains(kFields[k])) {
      record[k] = Decoded(record[k]);
    }
  }
  return record;
}

// One JSON Lines object, checked for its field names, their order and their types.
Record JsonRecord(const std::string& line) {
  const nlohmann::ordered_json object = nlohmann::ordered_json::parse(line);  // throws when it is no JSON
  EXPECT_TRUE(object.is_object()) << line;
  Record record;
  std::vector<std::string> names;
  for (const auto& [name, value] : object.items()) {
    names.push_back(name);
    if (kStringFields.contains(name)) {
      EXPECT_TRUE(value.is_string()) << name << " in " << line;
      record.push_back(value.is_string() ? value.get<std::string>() : value.dump());
    } else {
      EXPECT_TRUE(value.is_number_unsigned()) << name << " in " << line;
      record.push_back(value.is_number_unsigned() ? std::to_string(value.get<std::uint64_t>()) : value.dump());
    }
  }
  EXPECT_EQ(names, kFields) << line;
  return record;
}

std::vector<std::string> JsonLines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end = 0; (end = out.find('\n', from)) != std::string::npos; from = end + 1) {
    lines.push_back(out.substr(from, end - from));
  }
  EXPECT_EQ(from, out.size()) << "the last line has no line end";
  return lines;
}

// RFC 4180: records end with CR LF, fields are split by commas, a quoted field holds anything
// with its quotes doubled. Anything else fails the test.
// A cell as its text: the one ' taken off that the program puts before text a spreadsheet
// would run as a formula (and before such text after ' marks).
std::string WithoutFormulaMark(const std::string& cell) {
  const std::size_t start = std::min(cell.find_first_not_of('\''), cell.size());
  const bool marked =
      start > 0 && start < cell.size() && std::string_view("=+-@\t\r").find(cell[start]) != std::string_view::npos;
  return marked ? cell.substr(1) : cell;
}

std::vector<Record> ParseCsv(std::string_view text) {
  std::vector<Record> records;
  Record record;
  std::size_t k = 0;
  while (k < text.size()) {
    std::string field;
    if (text[k] == '"') {
      for (++k;; ++k) {
        if (k >= text.size()) {
          ADD_FAILURE() << "a quoted field is not closed";
          return records;
        }
        if (text[k] == '"') {
          if (k + 1 < text.size() && text[k + 1] == '"') {
            ++k;
          } else {
            ++k;
            break;
          }
        }
        field += text[k];
      }
    } else {
      for (; k < text.size() && text[k] != ',' && text[k] != '\r' && text[k] != '\n'; ++k) {
        EXPECT_NE(text[k], '"') << "a quote in an unquoted field at byte " << k;
        field += text[k];
      }
    }
    record.push_back(field);
    if (k < text.size() && text[k] == ',') {
      ++k;
      if (k == text.size()) {
        ADD_FAILURE() << "the text ends after a comma";
      }
    } else if (text.substr(k, 2) == "\r\n") {
      k += 2;
      records.push_back(record);
      record.clear();
    } else {
      ADD_FAILURE() << "a field ends with neither a comma nor CR LF at byte " << k;
      return records;
    }
  }
  EXPECT_TRUE(record.empty()) << "the last record has no CR LF";
  return records;
}

struct FormatsCase {
  std::string what;
  ListSet lists;
  std::map<std::string, std::string> own_lists;  // written over the set's lists
  std::uint16_t seed;
  std::uint32_t count;
  std::vector<int> choices;
};

std::vector<FormatsCase> FormatsCases() {
  const std::vector<int> nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  return {
      {"fixture lists", ListSet::kFixture, {}, 7, 2, nine},
      {"shipped lists seed 0", ListSet::kShipped, {}, 0, 3, nine},
      {"shipped lists seed 65535", ListSet::kShipped, {}, 65535, 1, {9, 1, 9}},
      {"tricky lists", ListSet::kTricky, {}, 1234, 6, nine},
      // Every hand-worked case as a personality and a first name; many sheets draw every one.
      {"ill formed UTF 8",
       ListSet::kFixture,
       {{"persnlty.lst", Utf8List()}, {"guyname.lst", Utf8List()}},
       4242,
       400,
       {1}},
  };
}

class FormatsTest : public testing::TestWithParam<FormatsCase> {
 protected:
  void SetUp() override {
    for (const auto& [name, bytes] : GetParam().own_lists) {
      // The fixture set reads its lists from the current folder.
      table_.cwd().Write(name, bytes);
    }
  }

  [[nodiscard]] RunResult Run(const std::string& format) const {
    const FormatsCase& c = GetParam();
    Args args = {"--seed", std::to_string(c.seed), "--format", format, "-n", std::to_string(c.count)};
    for (const int choice : c.choices) {
      args.push_back(std::to_string(choice));
    }
    const RunResult result = table_.Run(args);
    EXPECT_EQ(ExitCode(result), 0) << format << ": " << result.err;
    EXPECT_EQ(result.err, "") << format;
    return result;
  }

  // The choice of each sheet in the run, in order.
  [[nodiscard]] std::vector<int> SheetChoices() const {
    std::vector<int> choices;
    for (const int choice : GetParam().choices) {
      choices.insert(choices.end(), GetParam().count, choice);
    }
    return choices;
  }

  [[nodiscard]] std::vector<Record> TextRecordsOfRun() const {
    return TextRecords(Run("text").out, GetParam().seed, SheetChoices());
  }

 private:
  Table table_{GetParam().lists};
};

TEST_P(FormatsTest, EveryJsonLineParsesToTheTextSheetsValues) {
  const std::vector<Record> text = TextRecordsOfRun();
  const std::string out = Run("json").out;
  const std::vector<std::string> lines = JsonLines(out);
  ASSERT_EQ(lines.size(), text.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    SCOPED_TRACE("sheet " + std::to_string(k + 1));
    EXPECT_EQ(JsonRecord(lines[k]), DecodedRecord(text[k])) << lines[k];
    // JSON text holds no raw control character and no CR.
    for (const char ch : lines[k]) {
      EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) << "a raw control character in " << lines[k];
    }
  }
}

TEST_P(FormatsTest, CsvRowsParseBackToTheTextSheetsBytes) {
  const std::vector<Record> text = TextRecordsOfRun();
  const std::string out = Run("csv").out;
  const std::vector<Record> rows = ParseCsv(out);
  ASSERT_EQ(rows.size(), text.size() + 1);
  EXPECT_EQ(rows[0], kFields);
  EXPECT_TRUE(
      out.starts_with("seed,sheet,choice,last_name,first_name,race,sex,height_feet,height_inches,weight_lbs,hit_points,"
                      "IQ,ME,MA,PS,PP,PE,PB,SPD,personality\r\n"));
  for (std::size_t k = 0; k < text.size(); ++k) {
    Record cells = rows[k + 1];
    for (std::string& cell : cells) {
      cell = WithoutFormulaMark(cell);
    }
    EXPECT_EQ(cells, text[k]) << "sheet " << k + 1;
  }
  // The CSV of a sheet ends where the next begins: each row is one line ended by CR LF.
  std::size_t row_ends = 0;
  for (std::size_t at = 0; (at = out.find("\r\n", at)) != std::string::npos; at += 2) {
    ++row_ends;
  }
  EXPECT_EQ(row_ends, rows.size()) << "CR LF only at the end of a row";
}

INSTANTIATE_TEST_SUITE_P(ListsAndSeeds, FormatsTest, testing::ValuesIn(FormatsCases()), NameByWhat());

// The hand-worked expectations, each seen at least once, as a personality and as a first name.
TEST(JsonTest, IllFormedUtf8BecomesTheReplacementOfEachMaximalSubpart) {
  Table table(ListSet::kFixture);
  table.cwd().Write("persnlty.lst", Utf8List());
  table.cwd().Write("guyname.lst", Utf8List());
  std::map<std::string, std::string> by_raw;
  for (const Utf8Case& c : Utf8Cases()) {
    by_raw[c.raw] = c.decoded;
  }
  const Args args = {"-s", "99", "-n", "600", "1"};
  const std::vector<Record> text = TextRecords(table.Run(args).out, 99, std::vector<int>(600, 1));
  Args json_args = args;
  json_args.insert(json_args.begin(), {"-f", "json"});
  const std::vector<std::string> lines = JsonLines(table.Run(json_args).out);
  ASSERT_EQ(lines.size(), text.size());
  std::set<std::string> seen;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const nlohmann::json object = nlohmann::json::parse(lines[k]);
    for (const auto& [field, index] : {std::pair{"personality", 19}, std::pair{"first_name", 4}}) {
      const std::string& raw = text[k][index];
      ASSERT_TRUE(by_raw.contains(raw)) << "an entry that is in no case: " << raw;
      EXPECT_EQ(object.at(field).get<std::string>(), by_raw[raw]) << field << " of sheet " << k + 1 << ": " << raw;
      seen.insert(raw);
    }
  }
  EXPECT_EQ(seen.size(), by_raw.size()) << "some cases were never drawn";
}

TEST(CsvTest, AnEntryWithCommasAndQuotesComesBackExactly) {
  Table table(ListSet::kFixture);
  const std::string tricky = "He said \"no, never\", twice";
  table.cwd().Write("persnlty.lst", "1\r\n" + tricky + "\r\n");
  table.cwd().Write("lastname.lst", "1\r\n\"Quoted\"\r\n");
  table.cwd().Write("guyname.lst", "1\r\nComma, Sr.\r\n");
  const RunResult result = table.Run({"-s", "5", "-f", "csv", "1"});
  ASSERT_EQ(ExitCode(result), 0) << result.err;
  const std::vector<Record> rows = ParseCsv(result.out);
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[1][3], "\"Quoted\"");
  EXPECT_EQ(rows[1][4], "Comma, Sr.");
  EXPECT_EQ(rows[1][19], tricky);
  EXPECT_TRUE(result.out.ends_with(",\"He said \"\"no, never\"\", twice\"\r\n")) << result.out;
  EXPECT_NE(result.out.find(",\"\"\"Quoted\"\"\",\"Comma, Sr.\","), std::string::npos) << result.out;
}

TEST(JsonTest, SeedSheetAndChoiceCountThroughTheRun) {
  Table table(ListSet::kFixture);
  const std::vector<std::string> lines =
      JsonLines(table.Run({"--seed", "65535", "-f", "json", "-n", "2", "3", "9", "1"}).out);
  ASSERT_EQ(lines.size(), 6U);
  const std::vector<int> choices = {3, 3, 9, 9, 1, 1};
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const nlohmann::json object = nlohmann::json::parse(lines[k]);
    EXPECT_EQ(object.at("seed"), 65535);
    EXPECT_EQ(object.at("sheet"), k + 1);
    EXPECT_EQ(object.at("choice"), choices[k]);
  }
}

// ---------------------------------------------------------------------------------------------
// Failures

struct FullCase {
  std::string what;
  Args args;
};

class FullDiskTest : public testing::TestWithParam<FullCase> {};

TEST_P(FullDiskTest, ALostWriteIsReportedWithStatusOne) {
  TempDir dir;
  WriteFixtureLists(dir);
  const RunResult result =
      RunBinary(kProgram, dir.path(), RunOptions{.stdout_path = "/dev/full", .args = GetParam().args});
  EXPECT_EQ(result.err, "folkforge: write error: No space left on device\n");
  EXPECT_EQ(ExitCode(result), 1);
  EXPECT_FALSE(dir.Exists("ERRORINF.$$$"));
}

INSTANTIATE_TEST_SUITE_P(Formats, FullDiskTest,
                         testing::Values(FullCase{"one text sheet", {"-s", "1", "1"}},
                                         FullCase{"many text sheets", {"-s", "1", "-n", "5000", "9"}},
                                         FullCase{"json", {"-s", "1", "-f", "json", "2"}},
                                         FullCase{"csv", {"-s", "1", "-f", "csv", "-n", "3000", "4"}}),
                         NameByWhat());

TEST(PrepFailureTest, AReaderThatGoesAwayEndsTheRunAtOnce) {
  TempDir dir;
  WriteFixtureLists(dir);
  // Started as a shell may start it, with SIGPIPE ignored: the program must still end.
  (void)signal(SIGPIPE, SIG_IGN);
  const auto start = std::chrono::steady_clock::now();
  const RunResult result =
      RunBinary(kProgram, dir.path(), RunOptions{.close_stdout_early = true, .args = {"-n", "1000000", "1"}});
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(WIFSIGNALED(result.status)) << "status " << result.status << ", " << result.err;
  EXPECT_EQ(WTERMSIG(result.status), SIGPIPE);
  EXPECT_EQ(result.err, "");
  EXPECT_LT(took, std::chrono::seconds(10));
}

struct MissingCase {
  std::string what;
  std::string missing;
  Args args;          // after --seed 7
  Args whole;         // the run whose whole output is what stdout keeps; none for nothing
  bool lists_option;  // the lists through --lists from another folder, not the current one
};

class MissingListTest : public testing::TestWithParam<MissingCase> {};

TEST_P(MissingListTest, StandardOutputKeepsTheWholeSheetsBeforeIt) {
  const MissingCase& c = GetParam();
  TempDir cwd;
  TempDir other;
  const TempDir& lists = c.lists_option ? other : cwd;
  WriteFixtureLists(lists);
  const auto run = [&](const Args& choices) {
    Args args = {"--seed", "7"};
    if (c.lists_option) {
      args.insert(args.end(), {"--lists", lists.path()});
    }
    args.insert(args.end(), choices.begin(), choices.end());
    return RunBinary(kProgram, cwd.path(), RunOptions{.args = args});
  };
  const std::string kept = c.whole.empty() ? "" : run(c.whole).out;
  ASSERT_EQ(unlink(lists.File(c.missing).c_str()), 0);
  const RunResult result = run(c.args);
  EXPECT_EQ(result.out, kept);
  EXPECT_EQ(result.err, "Open : " + c.missing + ". Dos Error Code 2\nRuntime Error - ERRORINF.$$$ Created\n");
  EXPECT_EQ(ExitCode(result), 162);
  EXPECT_FALSE(other.Exists("ERRORINF.$$$")) << "the dump goes to the current folder";
  const std::string dump = cwd.Read("ERRORINF.$$$");
  ASSERT_GE(dump.size(), 21U) << "no dump in the current folder";
  EXPECT_EQ(dump.substr(14, 7), " 00A2\r\n");
  EXPECT_EQ(dump.substr(21), ProgramPath(kProgram) + "\r\n\x1a");
}

INSTANTIATE_TEST_SUITE_P(
    HalfWay, MissingListTest,
    testing::Values(
        MissingCase{"the second choice s last names", "dwrflast.lst", {"1", "5"}, {"1"}, false},
        MissingCase{"the second choice s last names by lists", "dwrflast.lst", {"1", "5"}, {"1"}, true},
        MissingCase{"the first choice s", "dwrflast.lst", {"5", "1"}, {}, false},
        MissingCase{"the second choice s first names", "dwrfgirl.lst", {"1", "6"}, {"1"}, true},
        MissingCase{"the personalities", "persnlty.lst", {"1"}, {}, false},
        MissingCase{
            "after more than a buffer of sheets", "dwrflast.lst", {"-n", "3000", "1", "5"}, {"-n", "3000", "1"}, false},
        MissingCase{"json", "dwrflast.lst", {"-f", "json", "-n", "2", "1", "5"}, {"-f", "json", "-n", "2", "1"}, true},
        MissingCase{"csv", "dwrflast.lst", {"-f", "csv", "1", "5"}, {"-f", "csv", "1"}, false}),
    NameByWhat());

// ---------------------------------------------------------------------------------------------
// No keyboard

TEST(PrepInputTest, PrepModeReadsNoStandardInput) {
  TempDir dir;
  WriteFixtureLists(dir);
  const Args args = {"-s", "7", "-n", "2", "1"};
  const RunResult plain = RunBinary(kProgram, dir.path(), RunOptions{.args = args});
  ASSERT_EQ(ExitCode(plain), 0) << plain.err;
  ASSERT_EQ(SheetsIn(plain.out).size(), 2U);

  // Keys waiting: the sheets are the same, and every key is still there after the run.
  const std::string keys = "k5\nk9\nk10\nk0\nthe rest\n";
  Args then_rest = {"-c", "\"$0\" \"$@\"; echo \"status $?\"; exec cat", kProgram};
  then_rest.insert(then_rest.end(), args.begin(), args.end());
  const RunResult with_keys = RunBinary("/bin/sh", dir.path(), RunOptions{.input = keys, .args = then_rest});
  EXPECT_EQ(with_keys.out, plain.out + "status 0\n" + keys);
  EXPECT_EQ(with_keys.err, "");

  // No standard input at all.
  Args closed = {"-c", "exec \"$0\" \"$@\" <&-", kProgram};
  closed.insert(closed.end(), args.begin(), args.end());
  const RunResult without = RunBinary("/bin/sh", dir.path(), RunOptions{.input = keys, .args = closed});
  EXPECT_EQ(without.out, plain.out);
  EXPECT_EQ(without.err, "");
  EXPECT_EQ(ExitCode(without), 0);
}

// At a terminal: the same bytes (the terminal makes LF into CR LF), no clear or other control
// sequence, and the terminal's settings untouched, with keys typed ahead.
TEST(PrepInputTest, AtATerminalPrepIsAPlainFilter) {
  TempDir dir;
  WriteFixtureLists(dir);
  const Args args = {"-s", "7", "2", "9"};
  const RunResult piped = RunBinary(kProgram, dir.path(), RunOptions{.args = args});
  ASSERT_EQ(ExitCode(piped), 0) << piped.err;
  PtySession session(kProgram, dir.path(),
                     PtyOptions{.stdout_path = {}, .env = {}, .typed_ahead = "5\r", .args = args});
  const int status = session.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << DescribeStatus(status);
  std::string expected;
  for (const char ch : piped.out) {
    expected += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  }
  // The keys typed ahead are echoed by the terminal itself, before anything the program writes.
  std::string shown = session.Output();
  if (shown.starts_with("5\r\n")) {
    shown.erase(0, 3);
  }
  EXPECT_EQ(shown, expected) << Printable(shown);
  EXPECT_EQ(shown.find('\x1b'), std::string::npos) << Printable(shown);
  const termios now = session.SettingsNow();
  EXPECT_EQ(now.c_lflag, session.SettingsBefore().c_lflag);
  EXPECT_EQ(now.c_iflag, session.SettingsBefore().c_iflag);
  EXPECT_EQ(now.c_oflag, session.SettingsBefore().c_oflag);
}

}  // namespace
