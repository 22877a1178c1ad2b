// Lists that draw from lists, weighted entries and names made from examples, end to end: the
// README's tavern, trades and elves in every format, replayed by the seed, and each mistake of
// such a list refused at its line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "generator/sheet_format.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;
using Args = std::vector<std::string>;

// Nothing is on standard input, so a test must supply everything through args and the files it
// wrote into dir beforehand. The exit code is not judged here; each caller checks what it needs.
RunResult RunIn(const TempDir& dir, const Args& args) {
  return RunBinary(kProgram, dir.path(), RunOptions{.input = {}, .env = {}, .args = args});
}

// Thirty elves of the README's kind to learn from, invented here.
constexpr std::string_view kElves =
    "Aerin\nBelanor\nCaelith\nDaerin\nElandor\nFaelwen\nGalen\nHaldir\nIlyra\nJorael\nKaelen\nLiriel\nMaeron\n"
    "Naerith\nOrlien\nPaelor\nQuelith\nRaelis\nSaerin\nThalion\nUriel\nVaelis\nWynlor\nXandril\nYselle\nZaeron\n"
    "Aelith\nBrenna\nCeleth\nDorian\n";

// gtest builds a new fixture for each test, so a test may overwrite any of these lists without
// spoiling them for the next.
class GrowingListsTest : public testing::Test {
 protected:
  // The setting is taken from the README's own example, so the paths written below have to stay in
  // step with the ones it names.
  void SetUp() override {
    const std::string toml = ReadmeToml("### Lists that draw from lists");
    // A fatal failure in SetUp keeps gtest from running the test's body, so a missing example is
    // reported once, here, and not as a row of mismatches.
    ASSERT_FALSE(toml.empty()) << "the README has no such example";
    CopyShippedLists(dir);
    std::filesystem::create_directory(dir.File("lists"));
    dir.Write("lists/adjectives.txt", "Red\nSleeping\nGilded\n");
    dir.Write("lists/animals.txt", "Fox\nBoar\nOtter\n");
    dir.Write("lists/taverns.txt", "The {{adjective}} {{animal}}\nThe {{animal}} and {Crown|Anchor}\n");
    // An entry without a ^ weighs 1, so the weights are 5, 2, 1 and 1, 9 in all, and 1d4+1 gives 2
    // to 5 balls. The trade pattern and the expected shares in the first test rest on these
    // numbers.
    dir.Write("lists/trades.txt", "Farmer ^5\nMiller ^2\nSmith\n{{adjective}} juggler, {{1d4+1}} balls\n");
    dir.Write("lists/elf-first.txt", std::string(kElves));
    dir.Write("folkforge.toml", toml);
  }

  TempDir dir;
};

TEST_F(GrowingListsTest, EverySheetShowsTheEntriesExpandedAndTheSeedReplaysThem) {
  const Args args = {"-s", "21", "-f", "json", "-n", "400", "1"};
  const RunResult result = RunIn(dir, args);
  ASSERT_EQ(ExitCode(result), 0) << result.err;
  EXPECT_EQ(RunIn(dir, args).out, result.out) << "the seed replays every expanded entry";
  // This pattern and the next take in the value's closing quote, so the whole value has to match:
  // "Farmer ^5" with its weight left on would fail, not pass as Farmer.
  const std::regex tavern(
      R"re("tavern":"The ((Red|Sleeping|Gilded) (Fox|Boar|Otter)|(Fox|Boar|Otter) and (Crown|Anchor))")re");
  const std::regex trade(R"re("trade":"(Farmer|Miller|Smith|(Red|Sleeping|Gilded) juggler, [2-5] balls)")re");
  const std::regex name(R"re("first_name":"([^"]+)")re");
  std::map<std::string, int> trades;
  std::set<std::string> examples;
  // Splits at line feeds. A name is taken only when a line feed follows it, so kElves must end
  // with one or its last name would be missing from the set.
  for (std::size_t at = 0, end = 0; (end = kElves.find('\n', at)) != std::string::npos; at = end + 1) {
    examples.emplace(kElves.substr(at, end - at));
  }
  std::size_t made = 0;
  std::size_t sheets = 0;
  // One line of JSON is one sheet, and text after the last line feed would not be counted; the
  // total of 400 below shows that none was lost.
  for (std::size_t at = 0, end = 0; (end = result.out.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = result.out.substr(at, end - at);
    ++sheets;
    EXPECT_TRUE(std::regex_search(line, tavern)) << line;
    std::smatch found;
    ASSERT_TRUE(std::regex_search(line, found, trade)) << line;
    // A juggler's text varies with the adjective and the roll, so all of them are counted under
    // one key; otherwise the entry's share would be scattered over up to 12 keys.
    ++trades[found[1].str().find("juggler") != std::string::npos ? "juggler" : found[1].str()];
    ASSERT_TRUE(std::regex_search(line, found, name)) << line;
    made += examples.contains(found[1]) ? 0 : 1;
  }
  EXPECT_EQ(sheets, 400U);
  // Farmer 5, Miller 2, Smith 1, the juggler 1 of 9: shares within a few standard deviations.
  EXPECT_NEAR(trades["Farmer"], 400 * 5 / 9, 45);
  // Whole-number division gives 88 here. One standard deviation is the root of 400 x 2/9 x 7/9,
  // about 8.3, so 35 is some four of them. The seed is fixed, so the counts do not wander from run
  // to run.
  EXPECT_NEAR(trades["Miller"], 400 * 2 / 9, 35);
  EXPECT_NEAR(trades["Smith"], 400 / 9, 25);
  EXPECT_NEAR(trades["juggler"], 400 / 9, 25);
  // A made name may happen to equal an example, so up to 9 of the 400 are let through.
  EXPECT_GT(made, 390U) << "names are made, not taken from the examples";
}

TEST_F(GrowingListsTest, EveryFormatCarriesTheExpandedText) {
  // The formats come from the program's own table, so one added there is tested without a change
  // here.
  for (const SheetFormat& format : SheetFormats()) {
    const RunResult result = RunIn(dir, {"-s", "4", "-f", std::string(format.word), "-n", "6", "1"});
    ASSERT_EQ(ExitCode(result), 0) << format.word << ": " << result.err;
    EXPECT_EQ(result.out.find("{{"), std::string::npos) << format.word;
    EXPECT_EQ(result.out.find(" ^"), std::string::npos) << format.word;
    // Both tavern entries begin with "The ", so this fails on empty output, which the two checks
    // above would let pass.
    EXPECT_NE(result.out.find("The "), std::string::npos) << format.word;
  }
}

// The check follows every reference: the longest expansion by the longest entry of each list it
// names or roll it makes, and the distinct expansions, each list's entries added, each part's
// multiplied; "more than" from where counting stops.
TEST_F(GrowingListsTest, TheCheckSaysWhatEachListCanExpandTo) {
  const RunResult clean = RunIn(dir, {"--check-lists"});
  EXPECT_EQ(ExitCode(clean), 0) << clean.out;
  // Taverns: 3 adjectives x 3 animals + 3 animals x 2 signs = 15. Trades: three fixed entries + 3
  // adjectives x 4 rolls = 15. The lines are sought as one string, so their order counts too.
  EXPECT_NE(clean.out.find("lists/adjectives.txt (plain), 3 entries, drawn from as {{adjective}}\n"
                           "lists/animals.txt (plain), 3 entries, drawn from as {{animal}}\n"
                           "lists/elf-first.txt (plain), 30 entries, examples names are made from\n"
                           "lists/taverns.txt (plain), 2 entries, 15 distinct when drawn\n"
                           "lists/trades.txt (plain), 4 entries, 15 distinct when drawn\n"
                           "All 7 lists are in shape.\n"),
            std::string::npos)
      << clean.out;
  // The longest adjective (32 bytes) twice with the rest: 79 bytes fit a sheet, 80 do not; a
  // roll takes the digits of its largest value.
  dir.Write("lists/adjectives.txt", "Red\nSleeping\n" + std::string(32, 'a') + "\n");
  dir.Write("lists/taverns.txt",
            "The {{adjective}} {{animal}} and {{adjective}}\nThe {{adjective}} {{animal}}s and {{adjective}}\n"
            "{{adjective}}{{adjective}}{{1d100*1000000}}{{1d6+99994}}\n"
            "{{adjective}}{{adjective}}{{1d100*1000000}}{{1d6+999994}}\n");
  const RunResult long_ones = RunIn(dir, {"--check-lists"});
  EXPECT_EQ(ExitCode(long_ones), 1);
  EXPECT_NE(long_ones.out.find("lists/taverns.txt (plain), 4 entries, more than 1,000,000 distinct when drawn\n"
                               "  line 2: can expand to 80 bytes; a sheet shows the first 79\n"
                               "  line 4: can expand to 80 bytes; a sheet shows the first 79\n"
                               "lists/trades.txt"),
            std::string::npos)
      << long_ones.out;
  EXPECT_NE(long_ones.out.find("\n1 of the 7 lists has problems.\n"), std::string::npos) << long_ones.out;
  // Six groups of ten choices make exactly 1,000,000, the largest count still given as a plain
  // number.
  std::string million;
  for (int k = 0; k < 6; ++k) {
    million += "{0|1|2|3|4|5|6|7|8|9}";
  }
  dir.Write("lists/taverns.txt", million + "\n");
  EXPECT_NE(
      RunIn(dir, {"--check-lists"}).out.find("lists/taverns.txt (plain), 1 entry, 1,000,000 distinct when drawn\n"),
      std::string::npos);
  // Three animals more take the count to 1,000,003, just past the limit, so the wording changes.
  dir.Write("lists/taverns.txt", million + "\nThe {{animal}}\n");
  EXPECT_NE(RunIn(dir, {"--check-lists"})
                .out.find("lists/taverns.txt (plain), 2 entries, more than 1,000,000 distinct when drawn\n"),
            std::string::npos);
}

// One case overwrites a single file of the fixture and leaves the rest in order, so the message
// can come only from that change.
struct Refused {
  const char* what;
  std::string file;
  std::string bytes;
  std::string message;  // the whole of standard error after "folkforge: "
};

// A loop through two lists is named by both, with the lines that make it.
TEST_F(GrowingListsTest, ALoopThroughListsIsRefusedWithItsListsAndLines) {
  dir.Write("lists/adjectives.txt", "Red\n{{animal}}-red\n");
  dir.Write("lists/animals.txt", "Fox\nBoar\nthe {{adjective}} fox\n");
  const RunResult result = RunIn(dir, {"-s", "1", "-n", "1", "1"});
  EXPECT_EQ(ExitCode(result), 2);
  EXPECT_EQ(result.err,
            "folkforge: lists/animals.txt:3:5: {{adjective}} leads back to its own list: adjective "
            "(lists/adjectives.txt line 2) -> animal (lists/animals.txt line 3) -> adjective\n");
}

class RefusedGrowingListTest : public GrowingListsTest, public testing::WithParamInterface<Refused> {};

TEST_P(RefusedGrowingListTest, IsRefusedAtItsLine) {
  dir.Write(GetParam().file, GetParam().bytes);
  const RunResult result = RunIn(dir, {"-s", "1", "-n", "1", "1"});
  EXPECT_EQ(ExitCode(result), 2);
  // The bad list is refused before any sheet is written, even where the drawn entry might have
  // been a good one.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "folkforge: " + GetParam().message + "\n");
}

// Columns count from 1 and point at the mark at fault: in "Farmer ^0" the ^ is the eighth
// character. Too few examples is a fault of the list as a whole, so that message points into the
// setting, at 'made_from'.
INSTANTIATE_TEST_SUITE_P(
    Lists, RefusedGrowingListTest,
    testing::Values(
        Refused{"a name that is no list", "lists/taverns.txt", "The {{adjective}}\nThe {{beast}}\n",
                "lists/taverns.txt:2:5: {{beast}} names no list of the setting's [lists] (adjective, animal)"},
        Refused{"a list that names itself", "lists/adjectives.txt", "Red\nvery {{adjective}}\n",
                "lists/adjectives.txt:2:6: {{adjective}} leads back to its own list: adjective "
                "(lists/adjectives.txt line 2) -> adjective"},
        Refused{"an unbalanced brace", "lists/taverns.txt", "The {Crown|Anchor\n",
                "lists/taverns.txt:1:5: a { that is never closed"},
        Refused{"a weight of 0", "lists/trades.txt", "Farmer ^0\n", "lists/trades.txt:1:8: a weight is 1 to 1000"},
        Refused{"a roll that is no dice", "lists/trades.txt", "juggler of {{2d}} balls\n",
                "lists/trades.txt:1:12: {{2d}} is no dice: the number of sides expected after 'd'"},
        Refused{"too few examples", "lists/elf-first.txt", "Aerin\nBelanor\n",
                "folkforge.toml:7:29: 'made_from': lists/elf-first.txt: too few to learn from (2 examples; at least "
                "20 are needed)"}),
    NameByWhat());

}  // namespace
