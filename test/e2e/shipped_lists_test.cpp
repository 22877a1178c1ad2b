// The lists that ship: their format, their sizes, the widths the sheet leaves them, and a
// session on them. Every failure names the file and the entries that break the rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using namespace testing_support;

// What a list supplies to the sheet.
enum class Gives { kTrait, kLastName, kMaleName, kFemaleName, kEitherName };

// Each test that loops over kLists treats a row as one file to check, so a list without a row
// would go unchecked. EveryListKeepsTheFormat guards against that by comparing the rows with
// ListFileNames.
struct ShippedList {
  const char* file;
  const char* race;  // empty for the traits
  // Decides which characters an entry may hold, its width limit, and which name checks the list
  // takes part in.
  Gives gives;
  std::size_t at_least;  // entries, so that a campaign seldom meets the same one twice
};

// clang-format off
constexpr ShippedList kLists[] = {
    {"persnlty.lst", "", Gives::kTrait, 1200},
    {"lastname.lst", "Human", Gives::kLastName, 400},
    {"guyname.lst", "Human", Gives::kMaleName, 400},
    {"girlname.lst", "Human", Gives::kFemaleName, 400},
    {"elflast.lst", "Elf", Gives::kLastName, 400},
    {"elfguy.lst", "Elf", Gives::kMaleName, 400},
    {"elfgirl.lst", "Elf", Gives::kFemaleName, 400},
    {"dwrflast.lst", "Dwarf", Gives::kLastName, 400},
    {"dwrfguy.lst", "Dwarf", Gives::kMaleName, 400},
    {"dwrfgirl.lst", "Dwarf", Gives::kFemaleName, 400},
    {"wolflast.lst", "Wolfen", Gives::kLastName, 400},
    {"wolfguy.lst", "Wolfen", Gives::kMaleName, 400},
    {"wolfgirl.lst", "Wolfen", Gives::kFemaleName, 400},
    {"dbnames.lst", "D-Bee", Gives::kEitherName, 800},
};
// clang-format on

// The sheet is 80 columns: "PERSONALITY: " leaves a trait 67, "NAME: " and ", " leave the
// two names 72; at 24 one name always leaves the other room.
constexpr std::size_t kScreenColumns = 80;
// "PERSONALITY: " takes 13 columns, and 80 - 13 = 67.
constexpr std::size_t kTraitColumns = 67;
constexpr std::size_t kNameColumns = 24;
// "NAME: " takes 6 columns and ", " takes 2, so 80 - 8 = 72 is left for the two names together.
// Two names at the limit of 24 need 48.
constexpr std::size_t kNamePairColumns = 72;

bool IsName(const ShippedList& list) { return list.gives != Gives::kTrait; }
// A kEitherName list counts here and in GivesFirstName too, because its entries may stand on
// either side of the comma.
bool GivesLastName(const ShippedList& list) {
  return list.gives == Gives::kLastName || list.gives == Gives::kEitherName;
}
// The IsName test is needed because a trait list is not kLastName either and would otherwise pass
// as first names.
bool GivesFirstName(const ShippedList& list) { return IsName(list) && list.gives != Gives::kLastName; }

// Binary mode keeps CR LF as it is on platforms where text mode would turn it into LF, which the
// line checks depend on. A file that cannot be opened gives an empty string, not an error, so
// callers have to notice emptiness themselves.
std::string ReadShipped(const std::string& name) {
  std::ifstream in(kShippedLists + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// An entry as it can be read in a failure message, whatever bytes it holds.
std::string Quoted(const std::string& entry) {
  std::string text = "\"";
  for (const char ch : entry) {
    // Quotes and backslashes are printable and go through unescaped, so the result is for reading
    // and not for parsing back.
    if (ch >= ' ' && ch <= '~') {
      text += ch;
    } else {
      const char* const kHex = "0123456789ABCDEF";
      // Where char is signed, a byte above 127 is negative and would index before the start of
      // kHex. As unsigned, 0xE9 gives 14 and 9 and is shown as \xE9.
      const auto byte = static_cast<unsigned char>(ch);
      text += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
    }
  }
  return text + "\"";
}

// The lines of a file whose every line ends in CR LF; fails on any other line end.
std::vector<std::string> CrLfLines(const std::string& name, const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    // Only the pair ends a line, so a lone CR or LF stays inside it for the second loop to report:
    // "a\nb\r\n" is one line, "a\nb". A file that ends in CR LF leaves start at its size, and no
    // empty last line is added.
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      // The unfinished tail is reported but not returned, so a caller that counts lines does not
      // count it.
      ADD_FAILURE() << name << ": bytes after the last CR LF";
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << name << ": a lone CR or LF in " << Quoted(line);
  }
  return lines;
}

// The lines of text split at each CR LF, judging nothing; a last line without one counts too.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // find gives npos, the largest size_t, when no CR LF is left, and min turns that into the end
    // of the text. For "a\r\nb" end is 1 and then 4; start then becomes 6, past the size, and the
    // loop stops.
    const std::size_t end = std::min(text.find("\r\n", start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The entries after the count line, read without judging the format, which
// EveryListKeepsTheFormat does once.
std::vector<std::string> Entries(const std::string& name) {
  std::vector<std::string> lines = SplitCrLf(ReadShipped(name));
  // A missing or empty file has no count line, and erasing begin() of an empty vector is
  // undefined. Such a file comes back as no entries.
  if (!lines.empty()) {
    lines.erase(lines.begin());
  }
  return lines;
}

// Tabs, other control characters and DEL fail. So do bytes above 127, whether char is signed
// (below ' ') or unsigned (above '~'). Empty text passes.
bool PlainAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char ch) { return ch >= ' ' && ch <= '~'; });
}

// Explicit ranges keep the answer independent of the locale, which isalpha would not. Empty text
// passes here as well; emptiness has a rule of its own.
bool NameCharacters(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == ' ' || ch == '\'' || ch == '-';
  });
}

// One failure for a broken rule of a file, listing every entry that breaks it.
void ExpectNone(const std::string& file, const std::string& rule, const std::vector<std::string>& offenders) {
  if (offenders.empty()) {
    return;
  }
  std::string listed;
  for (const std::string& offender : offenders) {
    listed += "\n    " + offender;
  }
  // ADD_FAILURE does not end the test, so the remaining rules and files are still checked after
  // one is broken.
  ADD_FAILURE() << file << ": " << offenders.size() << " breaking the rule \"" << rule << "\":" << listed;
}

// broken returns true for an entry that breaks the rule. It is called once for each entry, in file
// order, and the repeat check relies on this because its predicate fills a set as it goes.
template <class Broken>
std::vector<std::string> Offenders(const std::vector<std::string>& entries, Broken broken) {
  std::vector<std::string> offenders;
  for (const std::string& entry : entries) {
    if (broken(entry)) {
      offenders.push_back(Quoted(entry));
    }
  }
  return offenders;
}

TEST(ShippedListsTest, EveryListKeepsTheFormat) {
  std::set<std::string> tabled;
  for (const ShippedList& list : kLists) {
    tabled.insert(list.file);
  }
  // Sets make the order of the rows irrelevant and catch a name missing on either side. The two
  // iterators come from separate calls, so ListFileNames has to hand out the same container both
  // times.
  EXPECT_EQ(tabled, std::set<std::string>(ListFileNames().begin(), ListFileNames().end()))
      << "every list the program reads needs a row in kLists";

  for (const ShippedList& list : kLists) {
    SCOPED_TRACE(list.file);
    const std::vector<std::string> lines = CrLfLines(list.file, ReadShipped(list.file));
    if (lines.empty()) {
      ADD_FAILURE() << list.file << ": empty or missing";
      continue;
    }
    // regex_match covers the whole line, so "0", "0400" and "400 " are all refused. This has to
    // come before std::stoul below, which throws when there are no digits to read.
    if (!std::regex_match(lines.front(), std::regex("[1-9][0-9]*"))) {
      ADD_FAILURE() << list.file << ": the count alone on the first line, not " << Quoted(lines.front());
      continue;
    }
    // The count line does not count itself: a file of 401 lines must begin with "400".
    const std::vector<std::string> entries(lines.begin() + 1, lines.end());
    EXPECT_EQ(std::stoul(lines.front()), entries.size()) << list.file << ": the count line against the entries";
    EXPECT_LE(entries.size(), 32767U) << list.file;

    ExpectNone(list.file, "not empty", Offenders(entries, [](const std::string& e) { return e.empty(); }));
    // front and back are undefined on an empty string, and an empty entry has already been
    // reported by the rule before this one.
    ExpectNone(list.file, "no space at either end", Offenders(entries, [](const std::string& e) {
                 return !e.empty() && (e.front() == ' ' || e.back() == ' ');
               }));
    if (IsName(list)) {
      ExpectNone(list.file, "ASCII letters, spaces, apostrophes and hyphens only",
                 Offenders(entries, [](const std::string& e) { return !NameCharacters(e); }));
    } else {
      ExpectNone(list.file, "printable ASCII only",
                 Offenders(entries, [](const std::string& e) { return !PlainAscii(e); }));
    }
  }
}

// A missing file reads as zero entries and fails here. Repeated entries are counted too; another
// test rules them out.
TEST(ShippedListsTest, EveryListIsLargeEnoughForACampaign) {
  for (const ShippedList& list : kLists) {
    EXPECT_GE(Entries(list.file).size(), list.at_least) << list.file << ": too few entries";
  }
}

TEST(ShippedListsTest, EveryEntryFitsItsLineOnTheSheet) {
  struct Longest {
    std::string entry;
    std::string file;
  };
  // Both maps are keyed by race, because a last name is only paired with first names of its own
  // race. Male and female lists compete for one longest first name, since either may follow the
  // same last name.
  std::map<std::string, Longest> longest_last;
  std::map<std::string, Longest> longest_first;
  const auto keep_longer = [](Longest& kept, const std::string& entry, const char* file) {
    // A new map element holds an empty entry, so the first non-empty one replaces it. On equal
    // length the earlier entry stays.
    if (entry.size() > kept.entry.size()) {
      kept = Longest{entry, file};
    }
  };

  for (const ShippedList& list : kLists) {
    const std::vector<std::string> entries = Entries(list.file);
    const std::size_t limit = IsName(list) ? kNameColumns : kTraitColumns;
    ExpectNone(list.file, "at most " + std::to_string(limit) + " characters",
               Offenders(entries, [&](const std::string& e) { return e.size() > limit; }));
    for (const std::string& entry : entries) {
      if (GivesLastName(list)) {
        keep_longer(longest_last[list.race], entry, list.file);
      }
      if (GivesFirstName(list)) {
        keep_longer(longest_first[list.race], entry, list.file);
      }
    }
  }

  for (const auto& [race, last] : longest_last) {
    // A race with no first names gets an empty Longest here, which adds a length of 0. Trait lists
    // reach neither map.
    const Longest& first = longest_first[race];
    EXPECT_LE(last.entry.size() + first.entry.size(), kNamePairColumns)
        << race << ": the longest last name " << Quoted(last.entry) << " (" << last.file
        << ") and the longest first name " << Quoted(first.entry) << " (" << first.file << ") overflow the NAME line";
  }
}

TEST(ShippedListsTest, NoEntryRepeatsAndNoNameCrossesASexOrARace) {
  // The pointers lead into kLists, which outlives the test.
  std::map<std::string, const ShippedList*> holder;                           // a name, and the first list holding it
  std::map<std::string, std::map<Gives, std::set<std::string>>> first_names;  // race, sex

  for (const ShippedList& list : kLists) {
    const std::vector<std::string> entries = Entries(list.file);
    std::set<std::string> seen;
    // insert reports false for an entry already in the set, so an entry present three times is
    // listed twice. The same call fills seen, which the steps below use, so it must stay ahead of
    // them.
    ExpectNone(list.file, "no entry twice",
               Offenders(entries, [&](const std::string& e) { return !seen.insert(e).second; }));
    if (!IsName(list)) {
      continue;
    }

    // A kEitherName list serves both sexes from one file, so there is nothing to compare within
    // it.
    if (list.gives == Gives::kMaleName || list.gives == Gives::kFemaleName) {
      first_names[list.race][list.gives] = seen;
    }
    std::vector<std::string> crossing;
    for (const std::string& entry : seen) {
      // emplace keeps the first holder. A name found in lastname.lst and again in elfguy.lst is
      // reported against elfguy.lst, while one shared by two lists of the same race passes here.
      const auto [found, added] = holder.emplace(entry, &list);
      // Making a std::string compares the text of the races; two const char* would compare
      // addresses.
      if (!added && std::string(found->second->race) != list.race) {
        crossing.push_back(Quoted(entry) + ", a " + found->second->race + " name in " + found->second->file);
      }
    }
    ExpectNone(list.file, "no name of another race", crossing);
  }

  // This needs a second loop because the sets of both sexes must be complete first. Visiting only
  // the female lists reports a shared name once and not from both sides.
  for (const ShippedList& list : kLists) {
    if (list.gives != Gives::kFemaleName) {
      continue;
    }
    const std::set<std::string>& male = first_names[list.race][Gives::kMaleName];
    std::vector<std::string> shared;
    for (const std::string& name : first_names[list.race][Gives::kFemaleName]) {
      if (male.contains(name)) {
        shared.push_back(Quoted(name));
      }
    }
    ExpectNone(list.file, std::string("no name in the male ") + list.race + " list too", shared);
  }
}

// The menu choices 1 to 9 over and over, a sheet each; a key returns from each sheet.
RunResult PlaySheets(const TempDir& dir, int sheets) {
  // For two sheets the whole input is "k1\nk2\nk0\n": a key first, then a choice and a key per
  // sheet, and 0 in place of a further choice at the end.
  std::string input = "k";
  for (int sheet = 0; sheet < sheets; ++sheet) {
    // The remainder wraps the choices: the tenth sheet has index 9, and 9 % 9 + 1 is 1 again.
    input += std::to_string(sheet % 9 + 1) + "\nk";
  }
  return RunBinary(kProgram, dir.path(), RunOptions{.input = input + "0\n"});
}

TEST(ShippedListsTest, EverySheetCarriesAFullNameAndAPersonality) {
  // The lists behind each menu choice, 1 to 9: last name, then first name.
  const char* const kChoiceLists[9][2] = {
      {"lastname.lst", "guyname.lst"}, {"lastname.lst", "girlname.lst"}, {"elflast.lst", "elfguy.lst"},
      {"elflast.lst", "elfgirl.lst"},  {"dwrflast.lst", "dwrfguy.lst"},  {"dwrflast.lst", "dwrfgirl.lst"},
      {"wolflast.lst", "wolfguy.lst"}, {"wolflast.lst", "wolfgirl.lst"}, {"dbnames.lst", "dbnames.lst"}};
  std::map<std::string, std::set<std::string>> entries;
  for (const std::string& list : ListFileNames()) {
    const std::vector<std::string> read = Entries(list);
    entries[list] = std::set<std::string>(read.begin(), read.end());
  }

  TempDir dir;
  // The program runs on copies in its own directory, which lets the end of the test compare them
  // with the shipped files.
  CopyShippedLists(dir);
  const int kSheets = 100;
  const RunResult result = PlaySheets(dir, kSheets);
  ASSERT_EQ(ExitCode(result), 0) << result.out;

  // A sheet runs from its NAME line to its PERSONALITY line and a blank line.
  const std::vector<std::string> lines = SplitCrLf(result.out);
  // The last name runs up to the first comma, which works because the format test allows no comma
  // in a name.
  const std::regex name("NAME: ([^,]+), (.+)");
  int count = 0;
  std::smatch parts;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    if (!std::regex_match(lines[at], parts, name)) {
      continue;
    }
    // The sheets must come out in the order PlaySheets asked for them. The row is taken before
    // count goes up: the first sheet uses row 0, and the messages then number it 1.
    const char* const* lists = kChoiceLists[count % 9];
    ++count;
    EXPECT_TRUE(entries[lists[0]].contains(parts[1].str()))
        << "sheet " << count << ": not a last name of " << lists[0] << ": " << lines[at];
    EXPECT_TRUE(entries[lists[1]].contains(parts[2].str()))
        << "sheet " << count << ": not a first name of " << lists[1] << ": " << lines[at];
    const std::string kTraitLabel = "PERSONALITY: ";
    // rfind from position 0 can only match at the start of the line. The loop moves the outer
    // index, so the search for the next NAME line resumes after this sheet's trait.
    while (at < lines.size() && lines[at].rfind(kTraitLabel, 0) != 0) {
      ++at;
    }
    // Both lines[at] and lines[at + 1] are read below, so this check is fatal. It also stops the
    // test when the search ran off the end of the output.
    ASSERT_LT(at + 1, lines.size()) << "sheet " << count << " has no PERSONALITY line and blank line";
    EXPECT_TRUE(entries["persnlty.lst"].contains(lines[at].substr(kTraitLabel.size())))
        << "sheet " << count << ": not a trait: " << lines[at];
    EXPECT_EQ(lines[at + 1], "") << "sheet " << count << ": no blank line after the trait";
  }
  // A sheet whose NAME line does not fit the pattern is skipped by the loop and shows up only in
  // this total.
  EXPECT_EQ(count, kSheets);
  // A session must leave its lists byte for byte as they were.
  for (const std::string& list : ListFileNames()) {
    EXPECT_EQ(dir.Read(list), ReadShipped(list)) << "a list was changed: " << list;
  }
}

TEST(ShippedListsTest, NoSheetLineIsWiderThanTheScreen) {
  TempDir dir;
  CopyShippedLists(dir);
  const RunResult result = PlaySheets(dir, 100);
  ASSERT_EQ(ExitCode(result), 0) << result.out;

  // Piped output is plain text, so a character is a column.
  std::vector<std::string> unprintable;
  std::vector<std::string> too_wide;
  int sheets = 0;
  for (const std::string& line : SplitCrLf(result.out)) {
    sheets += line.rfind("NAME: ", 0) == 0 ? 1 : 0;
    // SplitCrLf leaves a lone CR or LF inside the line, and PlainAscii refuses both, so this also
    // catches wrong line ends.
    if (!PlainAscii(line)) {
      unprintable.push_back(Quoted(line));
    }
    if (line.size() > kScreenColumns) {
      too_wide.push_back(Quoted(line));
    }
  }
  ExpectNone("the piped sheets", "printable ASCII lines ending in CR LF", unprintable);
  ExpectNone("the piped sheets", "at most " + std::to_string(kScreenColumns) + " columns", too_wide);
  // Without this total, output that held no sheets would pass both rules above.
  EXPECT_EQ(sheets, 100);
}

TEST(ShippedListsTest, TheReadmeIsPlainTextInSeventyNineColumns) {
  const std::vector<std::string> lines = CrLfLines("readme.txt", ReadShipped("readme.txt"));
  // A missing readme reads as no lines, and the loop below would then check nothing.
  EXPECT_GT(lines.size(), 20U);
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 79U) << line;
    EXPECT_TRUE(PlainAscii(line)) << line;
  }
}

}  // namespace
