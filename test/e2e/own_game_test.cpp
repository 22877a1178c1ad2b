// A setting that makes the whole sheet another game's: the README's six peoples of six abilities
// in every format and at the terminal, the limits of a setting's rolls refused where they are
// written, and the nine's dice rule kept exactly.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "generator/sheet_format.h"
#include "support/pty_session.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;
using Args = std::vector<std::string>;

// Runs the program with the test's own folder as its directory. No argument names the setting, so
// the folkforge.toml written into that folder is what makes the sheets differ from the built-in
// ones.
RunResult RunIn(const TempDir& dir, const Args& args, const std::string& input = {}) {
  return RunBinary(kProgram, dir.path(), RunOptions{.input = input, .env = {}, .args = args});
}

// The README's game of its own, every list it names made up with names of that list's own.
class OwnGameTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string toml = ReadmeToml("### A game of its own");
    // An ASSERT that fails here ends the set-up and keeps gtest from running the test body, so a
    // renamed README heading is reported as that and not as a string of odd mismatches.
    ASSERT_FALSE(toml.empty()) << "the README has no game of its own";
    CopyShippedLists(dir);
    std::filesystem::create_directory(dir.File("lists"));
    const std::regex list_path("\"lists/([a-z-]+)\\.txt\"");
    // Finds the lists by the quoted paths in the setting itself, so a list added to the README
    // needs no change here as long as its name has only lower-case letters and hyphens. A list
    // named twice is written twice with the same text.
    for (std::sregex_iterator it(toml.begin(), toml.end(), list_path), end; it != end; ++it) {
      const std::string name = (*it)[1];
      // Entries carry their list's name, so a test can tell which list a value came from:
      // "traits-two" can only be from traits. The text also mixes a leading # line, plain line
      // feeds and one carriage return with line feed, so the reader has to cope with all three.
      dir.Write("lists/" + name + ".txt", "# " + name + "\n" + name + "-one\n" + name + "-two\r\n" + name + "-three\n");
    }
    dir.Write("folkforge.toml", toml);
  }

  TempDir dir;
};

TEST_F(OwnGameTest, JsonCarriesTheGamesAbilitiesAndTheSexesAndAgesOfEachPeople) {
  // 300 sheets are enough for the checks at the end to count on Human, Gnome and Elven turning up,
  // Human with both sexes. The fixed seed keeps the result the same from run to run.
  const RunResult result = RunIn(dir, {"-s", "7", "-f", "json", "-n", "300", "any"});
  ASSERT_EQ(ExitCode(result), 0) << result.err;
  std::map<std::string, std::set<std::string>> sexes;
  std::map<std::string, std::pair<int, int>> ages;
  std::size_t sheets = 0;
  // Takes one JSON object per line. Text after the last line feed is never parsed, so a final
  // sheet without its line end would leave the count below 300 and fail the check after the loop.
  for (std::size_t at = 0, end = 0; (end = result.out.find('\n', at)) != std::string::npos; at = end + 1) {
    const nlohmann::json sheet = nlohmann::json::parse(result.out.substr(at, end - at));
    ++sheets;
    std::vector<std::string> keys;
    for (const auto& [key, value] : sheet.items()) {
      keys.push_back(key);
    }
    // Written in the order of a sheet and sorted below for the comparison, because the parsed
    // object no longer knows the order of its keys. A key too many or too few fails just as a
    // misspelt one does.
    const std::vector<std::string> expected = {"seed",       "sheet", "choice",      "last_name",     "first_name",
                                               "race",       "sex",   "height_feet", "height_inches", "weight_lbs",
                                               "hit_points", "STR",   "DEX",         "CON",           "INT",
                                               "WIS",        "CHA",   "personality", "age",           "trade"};
    std::vector<std::string> sorted_expected = expected;
    std::sort(sorted_expected.begin(), sorted_expected.end());
    ASSERT_EQ(keys, sorted_expected) << "nlohmann sorts its keys";
    // The order is looked at in the raw text instead. The opening brace is at position 0, so the
    // seed followed by the sheet number must start at position 1.
    EXPECT_EQ(result.out.substr(at, 40).find("\"seed\":7,\"sheet\":"), 1U);
    const std::string race = sheet["race"];
    sexes[race].insert(sheet["sex"].get<std::string>());
    const int age = sheet["age"];
    // try_emplace stores (age, age) for the first sheet of a people and leaves an existing pair
    // alone. The names bind to the pair inside the map, so the two lines below widen it in place:
    // ages 30 and then 22 leave (22, 30).
    auto& [low, high] = ages.try_emplace(race, age, age).first->second;
    low = std::min(low, age);
    high = std::max(high, age);
    for (const char* ability : {"STR", "DEX", "CON", "INT", "WIS", "CHA"}) {
      EXPECT_GE(sheet[ability].get<int>(), 0) << race;
      EXPECT_LE(sheet[ability].get<int>(), 20) << race;
    }
    EXPECT_GE(sheet["hit_points"].get<int>(), 1);
    EXPECT_TRUE(sheet["personality"].get<std::string>().starts_with("traits-"));
  }
  EXPECT_EQ(sheets, 300U);
  // A people that was never drawn fails here too: operator[] adds an empty set for it, which
  // equals neither expected set. Gnome must have been seen with an empty sex, so the key stays in
  // the JSON even where there is no value.
  EXPECT_EQ(sexes["Human"], (std::set<std::string>{"Female", "Male"}));
  EXPECT_EQ(sexes["Gnome"], (std::set<std::string>{""}));
  // The bounds need not be reached, only kept. If no elf was drawn, operator[] gives the pair (0,
  // 0) and the lower bound fails.
  EXPECT_GE(ages["Elven"].first, 105);
  EXPECT_LE(ages["Elven"].second, 600);
  EXPECT_GE(ages["Human"].first, 17);
  EXPECT_LE(ages["Human"].second, 55);
}

TEST_F(OwnGameTest, EveryFormatShowsThatGamesSheetAndNothingOfTheNine) {
  // Goes through the program's own table of formats, so a format added there is tested here
  // without an edit.
  for (const SheetFormat& format : SheetFormats()) {
    const RunResult result = RunIn(dir, {"-s", "11", "-f", std::string(format.word), "-n", "4", "1", "2", "5"});
    ASSERT_EQ(ExitCode(result), 0) << format.word << ": " << result.err;
    // Looked for anywhere in the output, be it a label, a column or a key. The entries made in
    // SetUp are lower case and cannot cause a match by chance.
    for (const char* nine : {"IQ", "SPD", "PB"}) {
      EXPECT_EQ(result.out.find(nine), std::string::npos) << format.word << " shows " << nine;
    }
    EXPECT_NE(result.out.find("CHA"), std::string::npos) << format.word;
    // A people and its sex are joined with a comma in some formats. With an empty sex the comma
    // has to go as well, or "Gnome, " would be left with nothing after it.
    EXPECT_EQ(result.out.find("Gnome, "), std::string::npos) << format.word << ": the gnome has no sex";
  }
  const RunResult text = RunIn(dir, {"-s", "3", "-n", "1", "gnome", "human"});
  ASSERT_EQ(ExitCode(text), 0) << text.err;
  // HEIGHT straight after RACE shows that the SEX line is left out altogether, not printed empty.
  EXPECT_NE(text.out.find("RACE: Gnome\nHEIGHT: "), std::string::npos) << text.out;
  // Pins the order of the lines and the padding: inches, hit points and abilities are two wide,
  // weight three, and age has no padding. The two line feeds at the end are the blank line that
  // closes a sheet.
  EXPECT_TRUE(std::regex_search(text.out, std::regex("\nRACE: Human\nSEX: (Female|Male)\nHEIGHT: [0-9] feet, [ 0-9]"
                                                     "[0-9] inches\nWEIGHT: [ 0-9]{3} lbs\nHITPOINTS: [ 0-9]{2}\n"
                                                     "STR: [ 0-9]{2}\nDEX: [ 0-9]{2}\nCON: [ 0-9]{2}\nINT: [ 0-9]{2}\n"
                                                     "WIS: [ 0-9]{2}\nCHA: [ 0-9]{2}\nPERSONALITY: traits-[a-z]+\n"
                                                     "AGE: [0-9]+\nTRADE: trades-[a-z]+\n\n")))
      << text.out;
}

// At the terminal: the title and heading of the setting, a sheet of its abilities, the terminal
// as it was at the end.
TEST_F(OwnGameTest, TheTableShowsTheSettingsTitleHeadingAndSheet) {
  // A terminal session rather than a pipe, because the last check is about terminal modes. The
  // seed is fixed so that the sheet is the same in every run.
  PtySession session(kProgram, dir.path(),
                     {.stdout_path = {}, .env = {}, .typed_ahead = {}, .background = false, .args = {"--seed", "5"}});
  ASSERT_TRUE(session.WaitFor("Tales of the Vale"));
  ASSERT_TRUE(session.WaitFor("Press ENTER to meet the folk of the vale.\r\n\r\n" + kPausePrompt));
  // Checked only after the new title has arrived, since an output that is still empty would pass
  // without proving anything.
  EXPECT_EQ(session.Output().find("IQ, ME"), std::string::npos) << "the program's own title";
  session.Send("\r");
  ASSERT_TRUE(session.WaitFor("Choose a people\r\n---------------\r\n\r\n0. Quit\r\n1. Human\r\n"));
  // The prompt has to follow row 6 directly, so a seventh row would fail here.
  ASSERT_TRUE(session.WaitFor("6. Orc\r\n\r\n" + kMenuPrompt));
  session.Send("3\r");
  ASSERT_TRUE(session.WaitFor("RACE: Dwarven\r\nSEX: "));
  ASSERT_TRUE(session.WaitFor("\r\nSTR: "));
  ASSERT_TRUE(session.WaitFor("\r\nCHA: "));
  ASSERT_TRUE(session.WaitFor("\r\nAGE: "));
  ASSERT_TRUE(session.WaitFor(kPausePrompt));
  session.Send("\r");
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Send("9\r");  // past the six rows: asked again
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Send("0\r");
  const int status = session.Wait();
  // WEXITSTATUS means something only for a process that exited by itself, hence WIFEXITED first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Line editing and echo are the two modes compared. Left off, they would make the user's shell
  // seem dead after the program ends.
  const termios now = session.SettingsNow();
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO), session.SettingsBefore().c_lflag & (ICANON | ECHO));
}

// One setting the program must turn down. The message starts with the line and column of the
// fault, which are counted in the whole setting, so moving a line in the shared pieces below
// changes the expected numbers.
struct Refused {
  const char* what;
  std::string setting;
  std::string message;  // after "folkforge: folkforge.toml:"
};

class RefusedRollTest : public testing::TestWithParam<Refused> {};

// A row with every key the refusals below leave as they are.
const std::string kAttributes = "attributes = [\"STR\", \"CON\"]\nroll = \"3d6\"\n";
const std::string kRow =
    "[[choice]]\nword = \"folk\"\nlabel = \"Folk\"\nrace = \"Folk\"\nsex = \"\"\n"
    "last_names = \"names.txt\"\nfirst_names = \"names.txt\"\nheight = \"60 + 1d10\"\nweight = \"100 + 1d20\"\n";

// The lists named by the row exist, so the roll is what is left to object to. An empty standard
// output shows that the setting is refused before a sheet is started, and comparing the whole of
// standard error allows no second message.
TEST_P(RefusedRollTest, IsRefusedAtItsRollWithTheRange) {
  TempDir dir;
  CopyShippedLists(dir);
  dir.Write("names.txt", "Ash\nBirch\n");
  dir.Write("folkforge.toml", GetParam().setting);
  const RunResult result = RunIn(dir, {"-s", "1", "-n", "1", "1"});
  EXPECT_EQ(ExitCode(result), 2) << result.out;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "folkforge: folkforge.toml:" + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Rolls, RefusedRollTest,
    testing::Values(
        Refused{"hit points below 0", kAttributes + "hit_points = \"1d6 - 4\"\n" + kRow,
                "3:14: 'hit_points' can be -3 (from -3 to 2); it must be at least 0"},
        Refused{"an attribute past 9999", kAttributes + kRow + "rolls = { CON = \"100d1000\" }\n",
                "12:17: 'rolls.CON' can be 100000 (from 100 to 100000); it must be at most 9999"},
        Refused{"a penalty below 0", kAttributes + kRow + "hit_points = \"1d6\"\nbonus = { STR = -4 }\n",
                "2:8: 'STR' can be -1 (from -1 to 14); it must be at least 0"},
        Refused{"a name drawn after", kAttributes + kRow + "rolls = { STR = \"CON + 1d4\" }\n",
                "12:18: 'rolls.STR' 'CON + 1d4' is no dice: 'CON' is drawn after this roll"},
        Refused{"a division by zero", kAttributes + "hit_points = \"10 / (CON - 3)\"\n" + kRow,
                "3:18: 'hit_points' '10 / (CON - 3)' is no dice: the divisor can be 0 (it can be from 0 to 15)"},
        Refused{"a name that reads as dice", "attributes = [\"d6\"]\n" + kRow,
                "1:15: the attribute 'd6' must be a letter, then letters, digits or '_', and not read as dice"},
        Refused{"an attribute named twice", "attributes = [\"STR\", \"STR\"]\n" + kRow,
                "1:22: the attribute 'STR' is named twice"},
        Refused{"no roll for an attribute", "attributes = [\"STR\"]\n" + kRow,
                "2:1: this choice has no roll for STR: give it dice, a roll in 'rolls', or a top-level 'roll'"},
        Refused{"too many rows of a sheet",
                "attributes = [\"A1\", \"A2\", \"A3\", \"A4\", \"A5\", \"A6\", \"A7\", \"A8\", \"A9\", \"A10\", "
                "\"A11\", \"A12\"]\nroll = \"3d6\"\n" +
                    kRow + "[[line]]\nlabel = \"ONE\"\nroll = \"1d6\"\n[[line]]\nlabel = \"TWO\"\nroll = \"1d6\"\n" +
                    "[[line]]\nlabel = \"THREE\"\nroll = \"1d6\"\n[[line]]\nlabel = \"FOUR\"\nroll = \"1d6\"\n" +
                    "[[line]]\nlabel = \"FIVE\"\nroll = \"1d6\"\n",
                "24:1: a sheet of 12 attributes and 5 lines takes 26 rows of the screen's 25"}),
    NameByWhat());

}  // namespace
