/*
 * Checks the built-in table against what has to agree with it: the menu numbers, the weighted
 * draw, and the list files, completion script and manual page of the source tree. Those files are
 * read from disk under FOLKFORGE_SOURCE_DIR, so a renamed row or list fails here until they
 * follow. The random generator is shared state, so a test seeds it before comparing draws.
 */
#include "generator/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/random.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so the failure shows in the caller's own
// checks.
std::string SourceFile(const std::string& name) {
  std::ifstream in(std::string(FOLKFORGE_SOURCE_DIR) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

const std::vector<Choice>& AllChoices() { return BuiltInTable().rows; }

TEST(ChoicesTest, TheRowsAreTheMenuNumbersOneToNine) {
  ASSERT_EQ(AllChoices().size(), 9U);
  for (std::size_t k = 0; k < AllChoices().size(); ++k) {
    const Choice& choice = AllChoices()[k];
    EXPECT_EQ(choice.number, k + 1);
    // Compares addresses: the lookup must give the table's own row, not an equal copy.
    EXPECT_EQ(FindChoice(BuiltInTable(), choice.number), &choice);
  }
  for (const MenuChoice outside : {0, 10, 65535}) {
    EXPECT_EQ(FindChoice(BuiltInTable(), outside), nullptr) << outside;
  }
}

// Nine shares of 1 draw as one draw below 9 always did; other shares walk the rows in order.
TEST(ChoicesTest, AnyDrawsARowByItsShareWithOneDraw) {
  for (const std::uint16_t seed : {0, 7, 4711}) {
    SeedRandom(seed);
    const MenuChoice drawn = DrawAnyChoice(BuiltInTable());
    // The next value marks the place in the random sequence. Had DrawAnyChoice drawn more than
    // once, it would differ from the one after a single RandomBelow(9).
    const std::uint16_t after = RandomBelow(0);
    SeedRandom(seed);
    EXPECT_EQ(drawn, RandomBelow(9) + 1);
    EXPECT_EQ(after, RandomBelow(0));
  }
  // A copy, so the shared built-in table stays as it is for the other tests.
  Table table = BuiltInTable();
  // These rows still carry numbers 1, 3 and 5 until FinishTable makes them 1, 2 and 3.
  table.rows = {AllChoices()[0], AllChoices()[2], AllChoices()[4]};
  table.rows[0].share = 7;
  table.rows[1].share = 0;
  table.rows[2].share = 3;
  FinishTable(table);
  EXPECT_EQ(table.share_total, 10);
  // Indexed by menu number, so slot 0 stays empty, and a number past 3 makes at() throw.
  std::array<int, 4> counts{};
  SeedRandom(1);
  for (int k = 0; k < 10000; ++k) {
    ++counts.at(DrawAnyChoice(table));
  }
  EXPECT_EQ(counts[2], 0) << "a share of 0 is never drawn";
  // Seven shares of ten give about 7000 of 10000 draws, with a standard deviation near 46, so 300
  // leaves ample room.
  EXPECT_NEAR(counts[1], 7000, 300);
  EXPECT_NEAR(counts[3], 3000, 300);
  EXPECT_EQ(FindChoice(table, 3)->word, "male-dwarf");
  EXPECT_EQ(FindChoice(table, 4), nullptr) << "past the last row";
}

// The shipped folder holds one file per list id, and the build installs whatever it holds.
TEST(ChoicesTest, TheShippedListsAreExactlyTheListFiles) {
  std::set<std::string> named;
  for (std::size_t k = 0; k < kListCount; ++k) {
    named.emplace(ListFileName(static_cast<ListId>(k)));
  }
  // The set drops duplicates, so a smaller size means a shared name.
  EXPECT_EQ(named.size(), kListCount) << "two ids name one file";
  std::set<std::string> shipped;
  for (const fs::directory_entry& entry : fs::directory_iterator(std::string(FOLKFORGE_SOURCE_DIR) + "/lists")) {
    if (entry.path().extension() == ".lst") {
      shipped.insert(entry.path().filename().string());
    }
  }
  // Equal sets catch both a list without its file and a file without its id.
  EXPECT_EQ(shipped, named);
}

TEST(ChoicesTest, TheCompletionOffersEveryWordInMenuOrder) {
  const std::string script = SourceFile("completion/folkforge");
  std::smatch found;
  // Stops the test here when nothing matches, since the words are read from the first group. The
  // match points into script, which must outlive it.
  ASSERT_TRUE(std::regex_search(script, found, std::regex("local choices='([^']*)'")));
  std::istringstream words(found[1].str());
  std::vector<std::string> offered{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
  std::vector<std::string> expected;
  for (const Choice& choice : AllChoices()) {
    expected.emplace_back(choice.word);
  }
  expected.emplace_back("any");  // not a menu entry: it draws one
  EXPECT_EQ(offered, expected);
}

// Its table: number, word (with the page's escaped hyphens) and menu label, perhaps explained.
TEST(ChoicesTest, TheManualPageListsEveryChoiceWithItsWordAndLabel) {
  std::istringstream page(SourceFile("man/folkforge.6"));
  std::vector<std::string> rows;
  for (std::string line; std::getline(page, line);) {
    if (std::regex_match(line, std::regex("[1-9]\t.*"))) {
      // The page writes "male\-human"; without the backslash it compares equal to the row's word.
      rows.push_back(std::regex_replace(line, std::regex(R"(\\-)"), "-"));
    }
  }
  // Must hold before the loop, which indexes both lists by k.
  ASSERT_EQ(rows.size(), AllChoices().size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const Choice& choice = AllChoices()[k];
    const std::string expected =
        std::to_string(choice.number) + "\t" + std::string(choice.word) + "\t" + std::string(choice.label);
    // After the label only a comma may follow, so "Male Human, ..." passes and "Male Humans" does
    // not.
    EXPECT_TRUE(rows[k] == expected || rows[k].starts_with(expected + ",")) << rows[k];
  }
}

// Its FILES table: one row per list, "NAME.lst", a tab and what the list holds.
TEST(ChoicesTest, TheManualPageNamesEveryListFile) {
  std::istringstream page(SourceFile("man/folkforge.6"));
  std::vector<std::string> rows;
  for (std::string line; std::getline(page, line);) {
    std::smatch found;
    if (std::regex_match(line, found, std::regex(R"(([a-z]+\.lst)\t.+)"))) {
      rows.push_back(found[1]);
    }
  }
  std::vector<std::string> expected;
  for (std::size_t k = 0; k < kListCount; ++k) {
    expected.emplace_back(ListFileName(static_cast<ListId>(k)));
  }
  // Compared as vectors, so the page must keep the order of the list ids and name each file once.
  EXPECT_EQ(rows, expected);
}

}  // namespace
