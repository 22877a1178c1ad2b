/*
 * Reads small settings from a temporary folder and checks which lists their tables draw from
 * through the lookup. Each case pairs a setting's text with the lists expected, in the order of
 * ListId, and one parameterized test runs them all.
 */
#include "setting/setting_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::TempDir;

// A row of its own lists, and its sheets' personality by the lookup.
const std::string kOwnRow =
    "[[choice]]\nword = \"gnome\"\nlabel = \"Gnome\"\nrace = \"Gnome\"\nsex = \"\"\n"
    "last_names = \"names.txt\"\nfirst_names = \"names.txt\"\n"
    "dice = { IQ = 3, ME = 3, MA = 3, PS = 2, PP = 4, PE = 3, PB = 3, SPD = 2 }\n"
    "height = { feet = 2, range = 18 }\nweight = { base = 40, range = 30 }\n";

// ReadChoices refuses two rows with one word, so each copy gets its own: gnome0, gnome1 and so on.
// The replacement hits the first lowercase "gnome", which is the word and not the label. What each
// adds lands after the row's own keys, so it belongs to that row.
std::string Rows(std::size_t count, const std::string& each) {
  std::string rows;
  for (std::size_t k = 0; k < count; ++k) {
    std::string row = kOwnRow + each;
    row.replace(row.find("gnome"), 5, "gnome" + std::to_string(k));
    rows += row;
  }
  return rows;
}

struct LookedUpCase {
  const char* what;
  std::string setting;
  std::vector<ListId> lists;
};

class LookedUpTest : public testing::TestWithParam<LookedUpCase> {};

TEST_P(LookedUpTest, TheTableSaysWhichOfTheFourteenItDrawsFrom) {
  TempDir dir;
  dir.Write("names.txt", "Fizzwick\nNackle\n");
  dir.Write("folkforge.toml", GetParam().setting);
  Setting setting;
  // A refused setting ends the test here, since its table would not be worth comparing.
  ASSERT_EQ(ReadSetting(dir.File("folkforge.toml"), setting), "");
  EXPECT_EQ(LookedUpLists(setting.table), GetParam().lists);
  // Reading the setting must itself leave the same lists in looked_up.
  EXPECT_EQ(setting.looked_up, GetParam().lists);
}

using enum ListId;
// Most cases set personality to names.txt, which keeps kPersonality out of the result unless
// something else asks for it. In the second case the dwarf row is written first, yet kLastName and
// kGuyName lead the expected lists because the result is sorted.
const std::vector<LookedUpCase> kCases = {
    {"a row of its own lists: the personality list no key names", kOwnRow, {kPersonality}},
    {"used rows' lists, in the fourteen's order",
     kOwnRow + "personality = \"names.txt\"\n[[choice]]\nuse = \"female-dwarf\"\npersonality = \"names.txt\"\n"
               "[[choice]]\nuse = \"male-human\"\npersonality = \"names.txt\"\n",
     {kLastName, kGuyName, kDwarfLast, kDwarfGirl}},
    {"an extra line",
     kOwnRow + "personality = \"names.txt\"\n[[line]]\nlabel = \"kin\"\nlist = \"dbnames.lst\"\n",
     {kDBeeNames}},
    {"sexes",
     "[[choice]]\nword = \"wolfen\"\nlabel = \"Wolfen\"\nrace = \"Wolfen\"\nlast_names = \"names.txt\"\n"
     "sexes = [{ sex = \"Female\", first_names = \"wolfgirl.lst\" }, { sex = \"Male\", first_names = \"names.txt\" }]\n"
     "dice = { IQ = 3, ME = 3, MA = 3, PS = 2, PP = 4, PE = 3, PB = 3, SPD = 2 }\n"
     "height = { feet = 2, range = 18 }\nweight = { base = 40, range = 30 }\npersonality = \"names.txt\"\n",
     {kWolfGirl}},
    {"eight rows of their own: none", Rows(8, "personality = \"names.txt\"\n"), {}},
    // A number past a full menu gives the nine's sheet, with the built-in personality list.
    {"nine rows of their own: the personality list", Rows(9, "personality = \"names.txt\"\n"), {kPersonality}},
    {"no rows: the nine's",
     "name = \"x\"\n",
     {kLastName, kGuyName, kGirlName, kElfLast, kElfGuy, kElfGirl, kDwarfLast, kDwarfGuy, kDwarfGirl, kWolfLast,
      kWolfGuy, kWolfGirl, kDBeeNames, kPersonality}},
};

INSTANTIATE_TEST_SUITE_P(Settings, LookedUpTest, testing::ValuesIn(kCases), testing_support::NameByWhat{});

}  // namespace
