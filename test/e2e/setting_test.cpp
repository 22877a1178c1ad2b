// A setting of the game master's own, end to end: the printed nine against the built-in
// program, a two-race setting with plain lists in every format, shares, the extra lines, bad
// settings refused where they are wrong, the lookup of the setting, and draws without repeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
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

// Runs the program in dir; when the output is long, compared by size and first difference.
RunResult RunIn(const TempDir& dir, const Args& args, const std::string& input = {},
                const std::map<std::string, std::string>& env = {}) {
  return RunBinary(kProgram, dir.path(), RunOptions{.input = input, .env = env, .args = args});
}

// Compares long outputs without printing them. The sizes must agree first, because std::mismatch
// walks expected for as long as got lasts and would run past a shorter one. The ASSERT leaves only
// this function; the calling test goes on.
void ExpectSameBytes(const std::string& got, const std::string& expected, const std::string& what) {
  ASSERT_EQ(got.size(), expected.size()) << what;
  const auto differ = std::mismatch(got.begin(), got.end(), expected.begin());
  EXPECT_EQ(differ.first, got.end()) << what << ": first difference at byte " << (differ.first - got.begin());
}

// Splits at \n and drops the \n itself. Text after the last \n is not returned, and a \r before it
// is kept, so "a\r\nb\nc" gives "a\r" and "b". Tests of CSV output rely on the kept \r.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end = 0; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

// A seed drawn for this run, printed so that a failure can be made again.
std::uint16_t DrawnSeed() {
  // The cast keeps the low 16 bits, so the seed is from 0 to 65535.
  const auto seed = static_cast<std::uint16_t>(std::random_device{}());
  std::cout << "seed " << seed << "\n";
  return seed;
}

// Every format of the table, so that a new one is tried too.
const std::vector<std::string> kFormats = [] {
  // Filled once, before the tests run, from the program's own table of formats. A format added
  // there joins every test that loops over kFormats.
  std::vector<std::string> words;
  for (const SheetFormat& format : SheetFormats()) {
    words.emplace_back(format.word);
  }
  return words;
}();

// The printed nine, read back, is the built-in program at the table and in every format.
TEST(PrintedSettingTest, ReadBackItIsTheBuiltInProgram) {
  TempDir dir;
  CopyShippedLists(dir);
  const RunResult printed = RunIn(dir, {"--print-setting"});
  ASSERT_EQ(ExitCode(printed), 0) << printed.err;
  dir.Write("nine.toml", printed.out);
  // Each k answers the pause before the menu, and the rest of the line is the choice. The keys
  // cover one number, several on a line, and numbers outside the menu (10, 12 and -1), which the
  // printed setting must treat just as the built-in program does.
  const std::string keys = "k1\nk2 3 4\nk5\nk6 7 8 9 10 12\nk-1\nk9\nk0\n";
  // A zero seed, a fixed one that gives the same sheets on every run, and a fresh one to try new
  // ground.
  for (const std::uint16_t seed : {std::uint16_t{0}, std::uint16_t{4711}, DrawnSeed()}) {
    const std::string s = std::to_string(seed);
    const RunResult plain = RunIn(dir, {"--seed", s}, keys);
    const RunResult set = RunIn(dir, {"--seed", s, "--setting", "nine.toml"}, keys);
    ASSERT_EQ(ExitCode(set), 0) << set.err;
    ExpectSameBytes(set.out, plain.out, "the table, seed " + s);
    for (const std::string& format : kFormats) {
      // Names the choices in each way the command line knows: any, numbers and a word. A printed
      // setting with a wrong share, row order or word would draw other sheets and differ from the
      // built-in run.
      const Args args = {"--seed", s, "-f", format, "-n", "40", "any", "1", "9", "female-wolfen"};
      const RunResult without = RunIn(dir, args);
      Args with = args;
      with.insert(with.end(), {"--setting", "nine.toml"});
      const RunResult from_setting = RunIn(dir, with);
      ASSERT_EQ(ExitCode(from_setting), 0) << from_setting.err;
      ExpectSameBytes(from_setting.out, without.out, std::string(format).append(", seed ").append(s));
    }
  }
}

// Two races of the game master's own with plain lists of every shape, and a town's make-up.
class TwoRaceTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.File("lists"));
    // Three entries from an untidy file: a comment, an empty line, CR LF endings, spaces around
    // Brambleby and no line end after Took. Other tests count on exactly Underbough, Brambleby and
    // Took.
    dir.Write("lists/halfling-last.txt", "# Halfling families\r\n\r\nUnderbough\r\n  Brambleby  \r\nTook");
    // Here the line ends are plain \n, and the comment and the empty line stand between entries;
    // the tab before Pip is not part of the name. Again three entries.
    dir.Write("lists/halfling-first.txt", "Odo\n\n# boys\nMilo\n\tPip\n");
    dir.Write("lists/gnome-names.txt", "Fizzwick\nNackle\n");
    dir.Write("lists/occupations.txt", "fishmonger\ngate guard\nferryman\n");
    CopyShippedLists(dir);
    dir.Write("folkforge.toml", std::string(kSetting));
  }

  // Kept as a constant so that a test can write the same setting into another folder. The shares
  // 6, 3 and 1 add up to ten; the gnome has an empty sex and one list for both names; the age line
  // is for two of the three rows. No row has a personality key, so persnlty.lst of the shipped
  // lists is still needed.
  static constexpr std::string_view kSetting =
      "name = \"Saltmarsh\"\n"
      "[[choice]]\n"
      "use = \"male-human\"\n"
      "share = 6\n"
      "[[choice]]\n"
      "word = \"halfling\"\n"
      "label = \"Halfling\"\n"
      "race = \"Halfling\"\n"
      "sex = \"Male\"\n"
      "last_names = \"lists/halfling-last.txt\"\n"
      "first_names = \"lists/halfling-first.txt\"\n"
      "dice = { IQ = 3, ME = 3, MA = 3, PS = 2, PP = 4, PE = 3, PB = 3, SPD = 2 }\n"
      "height = { feet = 2, range = 18 }\n"
      "weight = { base = 40, range = 30 }\n"
      "bonus = { PP = 1, PB = 2 }\n"
      "share = 3\n"
      "[[choice]]\n"
      "word = \"gnome\"\n"
      "label = \"Gnome of the hills\"\n"
      "race = \"Gnome\"\n"
      "sex = \"\"\n"
      "last_names = \"lists/gnome-names.txt\"\n"
      "first_names = \"lists/gnome-names.txt\"\n"
      "dice = { IQ = 4, ME = 1, MA = 1, PS = 1, PP = 1, PE = 1, PB = 1, SPD = 1 }\n"
      "height = { feet = 3, range = 2 }\n"
      "weight = { base = 50, range = 1 }\n"
      "share = 1\n"
      "[[line]]\n"
      "label = \"Occupation\"\n"
      "list = \"lists/occupations.txt\"\n"
      "[[line]]\n"
      "label = \"age\"\n"
      "roll = \"2d6+16\"\n"
      "choices = [\"halfling\", \"gnome\"]\n";

  TempDir dir;
};

TEST_F(TwoRaceTest, TheMenuShowsTheSettingsRowsAndAPastNumberIsAskedAgain) {
  const RunResult result = RunIn(dir, {"--seed", "5"}, "k2\nk4\nk0\n");
  ASSERT_EQ(ExitCode(result), 0) << result.err;
  // The rows are numbered in the order of the file and show their labels: the built-in one for
  // male-human, the setting's own for the others.
  const std::string menu = "0. Quit\r\n1. Male Human\r\n2. Halfling\r\n3. Gnome of the hills\r\n\r\nChoice: ";
  EXPECT_NE(result.out.find(menu), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("4. "), std::string::npos);
  EXPECT_NE(result.out.find("\r\nRACE: Halfling\r\nSEX: Male\r\n"), std::string::npos);
  // 4 is past the last row: no sheet and no pause, the menu again at once.
  std::size_t menus = 0;
  // Steps over each menu found, so every menu is counted once. The three are the first, the one
  // after the Halfling's sheet and the one that follows 4.
  for (std::size_t at = 0; (at = result.out.find(menu, at)) != std::string::npos; at += menu.size()) {
    ++menus;
  }
  EXPECT_EQ(menus, 3U) << result.out;
  // An empty name would mean that 4 had made a blank sheet instead of being asked again.
  EXPECT_EQ(result.out.find("NAME: \r\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(menu + "\r\n" + "Choose"), std::string::npos) << "4 shows the menu again" << result.out;
}

TEST_F(TwoRaceTest, TheTextFormatHasTheExtraLinesAfterThePersonalityForTheirChoicesOnly) {
  // Three sheets of each choice, in the order the choices are given, so each row's sheets stand in
  // one block at a place that can be worked out.
  const RunResult result = RunIn(dir, {"--seed", "9", "-n", "3", "1", "halfling", "3"});
  ASSERT_EQ(ExitCode(result), 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  // Human: 15 lines, OCCUPATION, the empty line; the others AGE too; the gnome, of no sex, no SEX.
  ASSERT_EQ(lines.size(), 3 * 17 + 3 * 18U + 3 * 17U) << result.out;
  EXPECT_TRUE(lines[14].starts_with("PERSONALITY: "));
  EXPECT_TRUE(lines[15].starts_with("OCCUPATION: "));
  EXPECT_EQ(lines[16], "");
  const std::size_t halfling = std::size_t{3} * 17;
  EXPECT_EQ(lines[halfling + 1], "RACE: Halfling");
  EXPECT_TRUE(lines[halfling + 15].starts_with("OCCUPATION: "));
  EXPECT_TRUE(lines[halfling + 16].starts_with("AGE: "));
  EXPECT_EQ(lines[halfling + 17], "");
  EXPECT_EQ(lines[halfling + std::size_t{3} * 18 + 1], "RACE: Gnome");
  // For the halfling the line after RACE is SEX. The gnome's sex is empty, so HEIGHT follows at
  // once and the sheet is one line shorter.
  EXPECT_TRUE(lines[halfling + std::size_t{3} * 18 + 2].starts_with("HEIGHT: "));
}

TEST_F(TwoRaceTest, TheLogsHeadingNamesTheSetting) {
  // HOME is set to the play folder, which is why the heading shows the setting's path with ~ in
  // front.
  const RunResult result = RunIn(dir, {"--seed", "4711", "--log", "night.txt"}, "k2\nk0\n", {{"HOME", dir.path()}});
  ASSERT_EQ(ExitCode(result), 0) << result.err;
  // The date and time change with each run and are matched by pattern only. The seed, the path,
  // the setting's name in brackets and the empty line before the first sheet are fixed.
  EXPECT_TRUE(
      std::regex_search(dir.Read("night.txt"), std::regex("^# folkforge 1\\.0, [0-9-]+ [0-9:]+, seed 4711, setting "
                                                          "~/folkforge\\.toml \\(Saltmarsh\\)\n\nNAME: ")))
      << dir.Read("night.txt");
}

TEST_F(TwoRaceTest, TheListCheckNamesTheSettingAndChecksEachOfItsLists) {
  // The seven lists are the three built-in ones that male-human and the personality need, and the
  // setting's four. gnome-names.txt is named by two keys but checked once.
  const RunResult clean = RunIn(dir, {"--check-lists"});
  EXPECT_EQ(ExitCode(clean), 0) << clean.out;
  EXPECT_NE(clean.out.find("\nsetting: " + dir.path() +
                           "/folkforge.toml (Saltmarsh)\n"
                           "lists/halfling-last.txt (plain), 3 entries\n"
                           "lists/halfling-first.txt (plain), 3 entries\n"
                           "lists/gnome-names.txt (plain), 2 entries\n"
                           "lists/occupations.txt (plain), 3 entries\n"
                           "All 7 lists are in shape.\n"),
            std::string::npos)
      << clean.out;
  // Each kind of problem of a plain list, by its line; a run would refuse the longest.
  dir.Write("lists/occupations.txt", "\n\n" + std::string(80, 'o') + "\nbell\x07ringer\ncooper\n\xC3\ncooper\n");
  const RunResult found = RunIn(dir, {"--check-lists"});
  EXPECT_EQ(ExitCode(found), 1);
  const std::size_t at = found.out.find("lists/occupations.txt (plain), 5 entries\n");
  ASSERT_NE(at, std::string::npos) << found.out;
  const std::vector<std::string> lines = Lines(found.out.substr(at));
  ASSERT_GE(lines.size(), 6U);
  EXPECT_TRUE(lines[1].starts_with("  line 3: 80 bytes, more than the 79")) << lines[1];
  // The bytes of a line are counted from 1: "bell" takes four, so the control character is at byte
  // 5.
  EXPECT_TRUE(lines[2].starts_with("  line 4: control character 0x07 at byte 5")) << lines[2];
  EXPECT_TRUE(lines[3].starts_with("  line 6: byte 0xC3 at byte 1 is not UTF-8")) << lines[3];
  EXPECT_NE(lines[3].find("iconv -f WINDOWS-1252 -t UTF-8 'lists/occupations.txt'"), std::string::npos) << lines[3];
  // The second cooper is reported at its own line, with the line of the first, so the two can be
  // told apart in a long file.
  EXPECT_TRUE(lines[4].starts_with("  line 7: repeats line 5")) << lines[4];
  EXPECT_EQ(lines[5], "1 of the 7 lists has problems.");
  // A file of nothing but a comment is read without trouble and yet has no entry to draw. The
  // check reports that, and a run refuses the setting.
  dir.Write("lists/occupations.txt", "# none yet\n");
  const RunResult empty = RunIn(dir, {"--check-lists"});
  EXPECT_NE(empty.out.find("lists/occupations.txt (plain), 0 entries\n  no entry"), std::string::npos) << empty.out;
  EXPECT_EQ(ExitCode(RunIn(dir, {"1"})), 2) << "a run refuses it";
}

// Every value of every row within the row's ranges, and every entry of every list reached.
TEST_F(TwoRaceTest, EveryValueIsInItsRowsRangesAndEveryEntryIsReached) {
  // 400 sheets of each row, 800 lines in all. The lists have two or three entries, so with 400
  // draws the chance of missing one is far too small to matter, even with a new seed on each run.
  const RunResult result =
      RunIn(dir, {"--seed", std::to_string(DrawnSeed()), "-f", "json", "-n", "400", "halfling", "gnome"});
  ASSERT_EQ(ExitCode(result), 0) << result.err;
  std::map<std::string, std::set<std::string>> seen;
  for (const std::string& line : Lines(result.out)) {
    const nlohmann::json sheet = nlohmann::json::parse(line);
    const bool halfling = sheet.at("choice") == 2;
    EXPECT_EQ(sheet.at("race"), halfling ? "Halfling" : "Gnome");
    EXPECT_EQ(sheet.at("sex"), halfling ? "Male" : "");
    // Feet and inches are put together so that one range covers both. A height of feet 2 and range
    // 18 gives 24 + 0 to 24 + 17, so 24 to 41 inches; the gnome's feet 3 and range 2 give 36 or
    // 37.
    const int inches = sheet.at("height_feet").get<int>() * 12 + sheet.at("height_inches").get<int>();
    EXPECT_GE(inches, halfling ? 24 : 36);
    EXPECT_LE(inches, halfling ? 41 : 37);
    EXPECT_GE(sheet.at("weight_lbs"), halfling ? 40 : 50);
    // A range counts from 0: base 40 with range 30 ends at 69, and the gnome's range of 1 always
    // gives 50.
    EXPECT_LE(sheet.at("weight_lbs"), halfling ? 69 : 50);
    // Halfling PP: 4 dice, the extra die, +1; PB 3 dice, the extra die, +2.
    EXPECT_GE(sheet.at("PP"), halfling ? 5 : 1);
    // The lower bounds leave the extra die out, the upper ones have it at 6: PP runs from 4 + 1 =
    // 5 to 24 + 6 + 1 = 31. The gnome has one die and no bonus, so 1 to 6 + 6 = 12.
    EXPECT_LE(sheet.at("PP"), halfling ? 31 : 12);
    EXPECT_GE(sheet.at("PB"), halfling ? 5 : 1);
    EXPECT_LE(sheet.at("PB"), halfling ? 26 : 12);
    // The age line is 2d6+16: from 2 + 16 to 12 + 16.
    EXPECT_GE(sheet.at("age"), 18);
    EXPECT_LE(sheet.at("age"), 28);
    const std::string list = halfling ? "halfling" : "gnome";
    seen[list + " last"].insert(sheet.at("last_name"));
    seen[list + " first"].insert(sheet.at("first_name"));
    seen["occupation"].insert(sheet.at("occupation"));
  }
  EXPECT_EQ(seen["halfling last"], (std::set<std::string>{"Underbough", "Brambleby", "Took"}));
  EXPECT_EQ(seen["halfling first"], (std::set<std::string>{"Odo", "Milo", "Pip"}));
  EXPECT_EQ(seen["gnome last"], (std::set<std::string>{"Fizzwick", "Nackle"}));
  // Both of the gnome's keys name the same file, so both sets must hold the same two names.
  EXPECT_EQ(seen["gnome first"], seen["gnome last"]);
  EXPECT_EQ(seen["occupation"], (std::set<std::string>{"fishmonger", "gate guard", "ferryman"}));
}

// Each format carries the lines where it carries its other fields, and only the sheet's own.
TEST_F(TwoRaceTest, EveryFormatCarriesTheExtraLines) {
  const Args choices = {"-n", "2", "1", "halfling"};
  // Returns the lines of a run in one format with the same seed and choices: two human sheets,
  // then two halfling ones. The checks inside are EXPECT, because an ASSERT cannot leave a
  // function that returns a value.
  const auto run = [&](const std::string& format) {
    Args args = {"--seed", "11", "-f", format};
    args.insert(args.end(), choices.begin(), choices.end());
    const RunResult result = RunIn(dir, args);
    EXPECT_EQ(ExitCode(result), 0) << result.err;
    return Lines(result.out);
  };
  const std::regex occupation("(fishmonger|gate guard|ferryman)");
  const std::vector<std::string> csv = run("csv");
  ASSERT_EQ(csv.size(), 5U);
  // A heading and four sheets make the five lines. The heading has a column for every extra line
  // of the setting, including one that some rows do not use. The \r is the half of the CR LF that
  // Lines leaves.
  EXPECT_TRUE(csv[0].ends_with(",personality,occupation,age\r")) << csv[0];
  // The human has no age, so the field stays empty and the record ends in a comma: the columns
  // must line up with the heading. Records 1 and 2 are human, 3 and 4 halfling.
  EXPECT_TRUE(std::regex_search(csv[1], std::regex(",(fishmonger|gate guard|ferryman),\r$"))) << csv[1];
  EXPECT_TRUE(std::regex_search(csv[3], std::regex(",(fishmonger|gate guard|ferryman),(1[89]|2[0-8])\r$"))) << csv[3];
  const std::vector<std::string> line = run("line");
  ASSERT_EQ(line.size(), 4U);
  // This format has no heading, so sheet 0 is human. It names its fields, so an age that does not
  // apply is left out altogether; the $ after the occupation makes sure of that.
  EXPECT_TRUE(std::regex_search(line[0], std::regex(" \\| OCCUPATION: (fishmonger|gate guard|ferryman)$"))) << line[0];
  EXPECT_TRUE(std::regex_search(line[2], std::regex(" \\| OCCUPATION: [a-z ]+ \\| AGE: (1[89]|2[0-8])$"))) << line[2];
  const std::vector<std::string> markdown = run("markdown");
  std::size_t occupations = 0;
  std::size_t ages = 0;
  // Counted over all lines instead of by place: every one of the four sheets has an occupation,
  // only the two halflings an age.
  for (const std::string& text : markdown) {
    occupations += std::regex_match(text, std::regex(R"(\*\*OCCUPATION:\*\* [a-z ]+)")) ? 1 : 0;
    ages += std::regex_match(text, std::regex(R"(\*\*AGE:\*\* (1[89]|2[0-8]))")) ? 1 : 0;
  }
  EXPECT_EQ(occupations, 4U);
  EXPECT_EQ(ages, 2U);
  const std::vector<std::string> json = run("json");
  ASSERT_EQ(json.size(), 4U);
  // In JSON the key is there for every sheet, null where the line does not apply; at() would throw
  // if it were missing. Where it does apply, the age is a number and not a string.
  EXPECT_TRUE(nlohmann::json::parse(json[0]).at("age").is_null());
  EXPECT_TRUE(nlohmann::json::parse(json[2]).at("age").is_number());
  EXPECT_TRUE(std::regex_match(nlohmann::json::parse(json[2]).at("occupation").get<std::string>(), occupation));
}

// any draws the rows by their shares: 6, 3 and 1 in ten.
TEST_F(TwoRaceTest, AnyDrawsTheRowsByTheirShares) {
  const RunResult result = RunIn(dir, {"--seed", std::to_string(DrawnSeed()), "-f", "csv", "-n", "5000", "any"});
  ASSERT_EQ(ExitCode(result), 0) << result.err;
  std::map<std::string, int> counts;
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 5001U);
  // Starts at 1 to pass over the heading. The choice is the third field, found between the second
  // and third comma, which holds as long as the two fields before it contain no comma.
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const std::size_t first = lines[k].find(',');
    const std::size_t second = lines[k].find(',', first + 1);
    ++counts[lines[k].substr(second + 1, lines[k].find(',', second + 1) - second - 1)];
  }
  // 5000 sheets by shares of 6, 3 and 1 in ten should give 3000, 1500 and 500. The standard
  // deviations are about 35, 32 and 21, so the margins are close to four of them or more: wide
  // enough for a new seed each run, narrow enough to show a wrong share.
  EXPECT_NEAR(counts["1"], 3000, 150);
  EXPECT_NEAR(counts["2"], 1500, 120);
  EXPECT_NEAR(counts["3"], 500, 80);
  EXPECT_EQ(counts.size(), 3U);
}

TEST_F(TwoRaceTest, TheSettingIsFoundHereElseInTheConfigFolderAndSetAside) {
  TempDir elsewhere;
  CopyShippedLists(elsewhere);
  TempDir config;
  // A folder without a setting and a config folder still empty: halfling must be unknown here, or
  // the success further down would prove nothing.
  const RunResult none = RunIn(elsewhere, {"-f", "line", "halfling"}, {}, {{"XDG_CONFIG_HOME", config.path()}});
  EXPECT_EQ(ExitCode(none), 2) << "no setting: no such choice";
  std::filesystem::create_directories(config.File("folkforge"));
  // The lists go next to the setting and not into the folder of the run. The setting names them as
  // lists/..., so the run below finds them only if such paths start from the setting file's own
  // folder.
  std::filesystem::copy(dir.path() + "/lists", config.File("folkforge/lists"));
  config.Write("folkforge/folkforge.toml", std::string(kSetting));
  const RunResult found = RunIn(elsewhere, {"-f", "line", "halfling"}, {}, {{"XDG_CONFIG_HOME", config.path()}});
  EXPECT_EQ(ExitCode(found), 0) << found.err;
  EXPECT_NE(found.out.find(" | Halfling, Male | "), std::string::npos);
  // HOME points at a folder x that does not exist, so with the relative path ignored there is no
  // setting to find and gnome is no choice.
  const RunResult from_home =
      RunIn(elsewhere, {"-f", "line", "gnome"}, {}, {{"XDG_CONFIG_HOME", "relative"}, {"HOME", config.path() + "/x"}});
  EXPECT_EQ(ExitCode(from_home), 2) << "a relative XDG_CONFIG_HOME is ~/.config";
  // The folder has a setting with three rows. That 9 works and gives the built-in D-Bee shows that
  // it was not read.
  const RunResult set_aside = RunIn(dir, {"--no-setting", "-f", "line", "9"});
  EXPECT_EQ(ExitCode(set_aside), 0) << set_aside.err;
  EXPECT_NE(set_aside.out.find("Unknown (Random D-Bee)"), std::string::npos);
  const RunResult help = RunIn(dir, {"--help"});
  EXPECT_NE(help.out.find("The choices are those of the setting\n  folkforge.toml\n"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("  1 male-human"), std::string::npos);
  EXPECT_NE(help.out.find("  3 gnome"), std::string::npos);
}

// A bad setting: its place and what is wrong, status 2, nothing written, no dump file; at the
// table before the title.
struct BadCase {
  // Names the test through NameByWhat, so every case needs its own text here.
  const char* what;
  std::string toml;
  std::string message;  // after "folkforge: folkforge.toml:"
};

class BadSettingRunTest : public testing::TestWithParam<BadCase> {};

TEST_P(BadSettingRunTest, IsRefusedBeforeAnythingIsDrawnOrWritten) {
  TempDir dir;
  CopyShippedLists(dir);
  dir.Write("occupations.txt", "farmer\n");
  dir.Write("folkforge.toml", GetParam().toml);
  // The table, prep mode and the table with a log. All three get the same keys, and none of them
  // may get as far as using them.
  for (const Args& args : {Args{}, Args{"-n", "3", "1"}, Args{"--log", "night.txt"}}) {
    const RunResult result = RunIn(dir, args, "k1\nk0\n");
    EXPECT_EQ(ExitCode(result), 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "folkforge: folkforge.toml:" + GetParam().message + "\n");
    EXPECT_FALSE(dir.Exists("ERRORINF.$$$"));
    EXPECT_FALSE(dir.Exists("night.txt"));
  }
}

// Each message starts with line and column, counted from 1, of the value at fault: in "share = -1"
// the value begins at column 9. Inside a text the column can point deeper: in roll = "2x6" the
// quote is at 8 and the x at 10. The unclosed name is faulted at column 18, the line end itself.
INSTANTIATE_TEST_SUITE_P(
    Settings, BadSettingRunTest,
    testing::Values(
        BadCase{"TOML that does not parse", "name = \"Saltmarsh\nrepeats = false\n",
                "1:18: Error while parsing string: unescaped control characters other than TAB (U+0009) are explicitly "
                "prohibited"},
        BadCase{
            "an unknown key", "name = \"Saltmarsh\"\nrepeat = false\n",
            "2:1: unknown key 'repeat' (known here: name, repeats, attributes, roll, hit_points, personality, title, "
            "heading, lists, choice, line)"},
        BadCase{"a value out of range", "[[choice]]\nuse = \"male-elf\"\nshare = -1\n",
                "3:9: 'share' is -1; it must be from 0 to 1000"},
        BadCase{"a word used twice",
                "[[choice]]\nuse = \"male-elf\"\n[[choice]]\nuse = \"d-bee\"\nword = \"male-elf\"\n",
                "5:8: the word 'male-elf' is the word of choice 1 too"},
        BadCase{"a list that cannot be read", "[[line]]\nlabel = \"JOB\"\nlist = \"jobs.txt\"\n",
                "3:8: 'list': jobs.txt: No such file or directory"},
        BadCase{"a roll that is no dice", "[[line]]\nlabel = \"AGE\"\nroll = \"2x6\"\n",
                "3:10: 'roll' '2x6' is no dice: unexpected 'x' (multiply with '*')"},
        BadCase{"more than nine choices",
                [] {
                  std::string text;
                  for (int k = 0; k < 10; ++k) {
                    text += "[[choice]]\nuse = \"d-bee\"\nword = \"d" + std::to_string(k) + "\"\n";
                  }
                  return text;
                }(),
                "28:1: more than 9 choices: the menu has rows 1 to 9"},
        BadCase{"a use that is no built-in", "[[choice]]\nuse = \"female-orc\"\n",
                "2:7: 'use': 'female-orc' is no built-in choice (male-human, female-human, male-elf, female-elf, "
                "male-dwarf, female-dwarf, male-wolfen, female-wolfen, d-bee)"}),
    NameByWhat());

TEST(SettingRunTest, AFaultInAPlainListIsPlacedInTheList) {
  TempDir dir;
  CopyShippedLists(dir);
  dir.Write("jobs.txt", "farmer\r\n\r\n" + std::string(80, 'j') + "\r\n");
  dir.Write("folkforge.toml", "[[line]]\nlabel = \"JOB\"\nlist = \"jobs.txt\"\n");
  const RunResult result = RunIn(dir, {"1"});
  EXPECT_EQ(ExitCode(result), 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "folkforge: jobs.txt:3:80: the entry is longer than 79 bytes\n");
  const RunResult named = RunIn(dir, {"--setting", dir.File("none.toml"), "1"});
  EXPECT_EQ(ExitCode(named), 2);
  EXPECT_EQ(named.err, "folkforge: " + dir.File("none.toml") + ": No such file or directory\n");
  EXPECT_EQ(ExitCode(RunIn(dir, {"--setting", "none.toml", "--no-setting", "1"})), 2);
  // Setting options where they would do nothing.
  for (const Args& args :
       {Args{"--fix-list", "x.lst", "--setting", "s.toml"}, Args{"--no-setting", "--fix-list", "x.lst"},
        Args{"--fix-list", "x.lst", "--no-repeats"}, Args{"--check-lists", "--no-repeats"}}) {
    // The options are tried before and after the mode they do not go with, so the refusal cannot
    // depend on their order.
    const RunResult refused = RunIn(dir, args);
    EXPECT_EQ(ExitCode(refused), 2) << args[0];
    EXPECT_TRUE(refused.err.find("takes no --") != std::string::npos) << refused.err;
  }
  // Rows that any never draws: a choice by its word still makes them, any is refused.
  dir.Write("folkforge.toml", "[[choice]]\nuse = \"male-elf\"\nshare = 0\n");
  // A share only weighs the draw of any. With share 0 the row is still there and can be asked for
  // by its word.
  EXPECT_EQ(ExitCode(RunIn(dir, {"male-elf"})), 0);
  const RunResult never = RunIn(dir, {"any"});
  EXPECT_EQ(ExitCode(never), 2);
  EXPECT_TRUE(
      never.err.starts_with("folkforge: any draws by the choices' shares, and every share of the setting is 0\n"))
      << never.err;
}

// A zero byte ends a plain list's entry as it ends a counted list's: the screen, the log and
// every format show what a list without the rest of those lines shows, and the check names them.
TEST(SettingRunTest, AZeroByteEndsAPlainListsEntryEverywhere) {
  TempDir zero;
  TempDir clean;
  for (const TempDir* dir : {&zero, &clean}) {
    CopyShippedLists(*dir);
    dir->Write("folkforge.toml", "[[line]]\nlabel = \"JOB\"\nlist = \"jobs.txt\"\n");
  }
  // The second line holds no entry: nothing comes before its zero byte.
  using namespace std::string_literals;
  zero.Write("jobs.txt", "Eve\0Hidden\n \0Nobody\nAda\n"s);
  clean.Write("jobs.txt", "Eve\n\nAda\n");
  std::vector<Args> runs;
  runs.reserve(kFormats.size() + 1);
  for (const std::string& format : kFormats) {
    runs.push_back({"--seed", "3", "-f", format, "-n", "4", "1"});
  }
  // The run at the table, with a log, joins the runs of every format. Its argument 3 is the log's
  // name, as theirs is the format, so args[3] names the failing run in both cases.
  runs.push_back({"--seed", "3", "--log", "night.txt"});
  for (const Args& args : runs) {
    const RunResult with_zero = RunIn(zero, args, "k1\nk1\nk0\n");
    const RunResult without = RunIn(clean, args, "k1\nk1\nk0\n");
    ASSERT_EQ(ExitCode(with_zero), 0) << with_zero.err;
    // Makes sure that the entry before the zero byte was in fact drawn; two equal outputs without
    // it would say little.
    EXPECT_NE(with_zero.out.find("Eve"), std::string::npos) << args[3];
    ExpectSameBytes(with_zero.out, without.out, args[3]);
  }
  // The log's sheets, after the heading's line with its time.
  const std::string log = zero.Read("night.txt");
  // Both logs are compared from the first line end on, since the heading before it carries the
  // time of the run.
  EXPECT_EQ(log.substr(log.find('\n')), clean.Read("night.txt").substr(clean.Read("night.txt").find('\n')));
  EXPECT_EQ(log.find("Hidden"), std::string::npos);

  const RunResult check = RunIn(zero, {"--check-lists"});
  EXPECT_EQ(ExitCode(check), 1);
  // Bytes are counted from 1 with the zero byte included: after "Eve" it is byte 4, after a single
  // space byte 2. Only Eve and Ada are entries, so the count is 2 although the file has three
  // lines.
  EXPECT_NE(check.out.find("jobs.txt (plain), 2 entries\n"
                           "  line 1: a zero byte at byte 4 ends the entry there on every sheet (a run shows 'Eve'); "
                           "remove it\n"
                           "  line 2: a zero byte at byte 2 ends the entry there on every sheet (the line holds none); "
                           "remove it\n"),
            std::string::npos)
      << check.out;
  EXPECT_EQ(check.out.find("line 3:"), std::string::npos) << check.out;
}

// Without repeats no entry comes again before all have come, in every round, whatever the list.
TEST(NoRepeatsTest, ASmallListGivesEveryEntryOnceARound) {
  TempDir dir;
  CopyShippedLists(dir);
  dir.Write("trades.txt", "cooper\nsmith\nwheelwright\nchandler\nfletcher\n");
  dir.Write("folkforge.toml", "repeats = false\n[[line]]\nlabel = \"TRADE\"\nlist = \"trades.txt\"\n");
  const std::string seed = std::to_string(DrawnSeed());
  // The setting has no rows, only a line, so any draws among the built-in choices. All of them
  // share the one trade list, and its round runs on from sheet to sheet whatever the choice.
  const RunResult result = RunIn(dir, {"--seed", seed, "-f", "json", "-n", "20", "any"});
  ASSERT_EQ(ExitCode(result), 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 20U);
  // Five trades and twenty sheets make four rounds. Sheets 0 to 4, 5 to 9 and so on must each hold
  // five different trades; a round that started late or early would put one in twice.
  for (std::size_t round = 0; round < 4; ++round) {
    std::set<std::string> trades;
    for (std::size_t k = round * 5; k < round * 5 + 5; ++k) {
      trades.insert(nlohmann::json::parse(lines[k]).at("trade").get<std::string>());
    }
    EXPECT_EQ(trades.size(), 5U) << "round " << round;
  }
  // The order of the rounds comes from the seed, so the same command gives the same bytes.
  EXPECT_EQ(RunIn(dir, {"--seed", seed, "-f", "json", "-n", "20", "any"}).out, result.out) << "the seed's";
}

TEST(NoRepeatsTest, TheShippedListsRepeatNoNameBeforeAllHaveCome) {
  TempDir dir;
  CopyShippedLists(dir);
  const std::string seed = std::to_string(DrawnSeed());
  const RunResult repeats = RunIn(dir, {"--seed", seed, "-f", "json", "-n", "200", "1"});
  // The same seed and choice as the run before, with --no-repeats as the only difference and no
  // setting file at all: the option works on the built-in lists too.
  const RunResult none = RunIn(dir, {"--seed", seed, "--no-repeats", "-f", "json", "-n", "200", "1"});
  ASSERT_EQ(ExitCode(none), 0) << none.err;
  std::set<std::string> first_names;
  std::set<std::string> with_repeats;
  for (const std::string& line : Lines(none.out)) {
    first_names.insert(nlohmann::json::parse(line).at("first_name").get<std::string>());
  }
  for (const std::string& line : Lines(repeats.out)) {
    with_repeats.insert(nlohmann::json::parse(line).at("first_name").get<std::string>());
  }
  EXPECT_EQ(first_names.size(), 200U) << "the shipped list has more than 200 male first names";
  EXPECT_LT(with_repeats.size(), 200U) << "200 draws with repeats give some name twice";
  // At the table too: one night, no repeats.
  std::string keys = "k";
  // The first k passes the opening pause, each "1\nk" makes a sheet and passes the pause after it,
  // and the 0 added below quits: 60 sheets.
  for (int k = 0; k < 60; ++k) {
    keys += "1\nk";
  }
  const RunResult night = RunIn(dir, {"--seed", seed, "--no-repeats"}, keys + "0\n");
  std::set<std::string> names;
  std::size_t sheets = 0;
  // Moving on by one is enough to leave the match just found. Each name is taken up to the \r that
  // ends its line on the screen, last and first name together.
  for (std::size_t at = 0; (at = night.out.find("NAME: ", at)) != std::string::npos; ++at) {
    names.insert(night.out.substr(at, night.out.find('\r', at) - at));
    ++sheets;
  }
  EXPECT_EQ(sheets, 60U);
  EXPECT_EQ(names.size(), 60U);
}

}  // namespace

namespace {

// The README's example setting, as printed there, works: every list it names made up here.
TEST(ReadmeSettingTest, TheExampleIsASettingThatMakesItsSheets) {
  const std::string toml = ReadmeToml("## Your own setting");
  // An empty text would be a file without any setting in it, so a heading changed in the README
  // has to fail here and not further down.
  ASSERT_FALSE(toml.empty());
  TempDir dir;
  CopyShippedLists(dir);
  std::filesystem::create_directory(dir.File("lists"));
  const std::regex list_path("\"(lists/[a-z-]+\\.txt)\"");
  // The end iterator is made in the same declaration, and toml has to outlive both, as they point
  // into it. Group 1 is the path without its quotes; a path named twice is just written twice with
  // the same text.
  for (std::sregex_iterator it(toml.begin(), toml.end(), list_path), end; it != end; ++it) {
    dir.Write((*it)[1], "# made up\nOne\nTwo\r\n");
  }
  dir.Write("folkforge.toml", toml);
  // A fresh run for each format. json and csv carry the line's label in small letters as a field
  // name, the others show it in capitals, so the text searched for depends on the format.
  for (const std::string& format : kFormats) {
    const RunResult result = RunIn(dir, {"-f", format, "-n", "3", "any", "halfling", "gnome"});
    EXPECT_EQ(ExitCode(result), 0) << format << ": " << result.err;
    EXPECT_NE(result.out.find(format == "json" || format == "csv" ? "occupation" : "OCCUPATION"), std::string::npos)
        << format;
  }
}

}  // namespace

namespace {

// A setting's sheets, without repeats, take nothing from the heap per sheet: a list's order is
// made once, at its first draw.
TEST(SettingAllocationTest, FortySheetsOfASettingAllocateAsOftenAsTwo) {
  // Makes a fresh folder, plays the given number of sheets at the table and returns the text of
  // the allocation report. Everything but the keys is the same for both counts, so a difference
  // can only come from the sheets.
  const auto counted = [](int sheets) {
    TempDir dir;
    WriteFixtureLists(dir);
    // Three names that serve as both last and first names of the elf. Forty sheets use such a
    // short list up many times over, so starting a new round must not allocate either.
    dir.Write("names.txt", "Ashwood\nBrenner\nCalloway\n");
    dir.Write("trades.txt", "cooper\nsmith\n");
    dir.Write("folkforge.toml",
              "repeats = false\n[[choice]]\nuse = \"male-human\"\n[[choice]]\nuse = \"female-elf\"\n"
              "last_names = \"names.txt\"\nfirst_names = \"names.txt\"\n"
              "[[line]]\nlabel = \"TRADE\"\nlist = \"trades.txt\"\n[[line]]\nlabel = \"AGE\"\nroll = \"2d6+16\"\n");
    std::string input = "x";
    for (int k = 0; k < sheets; ++k) {
      // Alternates between rows 1 and 2; two sheets give "x1\nx2\nx0\n" once the final 0 is added.
      input += std::to_string(k % 2 + 1) + "\nx";
    }
    RunOptions options;
    options.input = input + "0\n";
    options.env["FOLKFORGE_ALLOCATION_REPORT"] = dir.File("allocations");
    // A separate build of the program that counts its allocations and writes the report to the
    // path in FOLKFORGE_ALLOCATION_REPORT; kProgram is not used here.
    const RunResult result = RunBinary(FOLKFORGE_ALLOC_COUNT_BINARY, dir.path(), options);
    EXPECT_EQ(ExitCode(result), 0) << result.err;
    EXPECT_NE(result.out.find("TRADE: "), std::string::npos);
    return dir.Read("allocations");
  };
  // Two sheets are the least that will do: one of each row, so every list has had its first draw
  // and its order made. From there on, 38 more sheets must add nothing to the count.
  const std::string two = counted(2);
  ASSERT_FALSE(two.empty()) << "no allocation report was written";
  EXPECT_EQ(counted(40), two);
}

}  // namespace

namespace {

// At the terminal: a bad setting is the one line before the title, the terminal as it was; a
// good one's rows and lines are on the screen, with raw keys.
TEST(SettingTerminalTest, ABadSettingIsRefusedBeforeTheTitleAndAGoodOneIsPlayed) {
  TempDir dir;
  CopyShippedLists(dir);
  dir.Write("folkforge.toml", "[[choice]]\nuse = \"d-bee\"\nshare = 1001\n");
  {
    // This session lives in a block of its own, so it is over before the setting is replaced and
    // the second one starts.
    PtySession session(kProgram, dir.path());
    const std::string expected = "folkforge: folkforge.toml:3:9: 'share' is 1001; it must be from 0 to 1000\r\n";
    EXPECT_TRUE(session.WaitFor(expected));
    const int status = session.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << DescribeStatus(status);
    // The one line and nothing else: a title drawn before the refusal would be part of the output.
    EXPECT_EQ(session.Output(), expected) << Printable(session.Output());
    EXPECT_TRUE(SameSettings(session.SettingsNow(), session.SettingsBefore()));
    EXPECT_FALSE(dir.Exists("ERRORINF.$$$"));
  }
  dir.Write("trades.txt", "cooper\n");
  // Writes over the bad setting. The trade list has one entry, so the line on the sheet is known
  // beforehand without a seed.
  dir.Write("folkforge.toml",
            "[[choice]]\nuse = \"d-bee\"\nlabel = \"Stranger\"\n[[line]]\nlabel = \"TRADE\"\n"
            "list = \"trades.txt\"\n");
  PtySession session(kProgram, dir.path());
  EXPECT_TRUE(session.WaitFor("Press ENTER to continue."));
  // One key without ENTER is enough to pass the pause. At the menu the number is ended with \r,
  // what the ENTER key sends. Each key waits for its prompt, so the session stays in step with the
  // program.
  session.Send("x");
  EXPECT_TRUE(session.WaitFor("0. Quit\r\n1. Stranger\r\n\r\nChoice: "));
  session.Send("1\r");
  EXPECT_TRUE(session.WaitFor("\r\nTRADE: cooper\r\n\r\nPress ENTER to continue."));
  session.Send("x");
  EXPECT_TRUE(session.WaitFor("Choice: "));
  session.Send("0\r");
  const int status = session.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << DescribeStatus(status);
  // The program changes the terminal to read raw keys, and after an ordinary quit the settings
  // must be back as they were.
  EXPECT_TRUE(SameSettings(session.SettingsNow(), session.SettingsBefore()));
}

}  // namespace

namespace {

// A row with no share of its own draws as often as one with share 1, and without repeats a
// list's round is every entry once in an order of the seed's, not the file's: two rules whose
// change no other test would see.
TEST(SettingRulesTest, TheDefaultShareIsOneAndARoundWithoutRepeatsIsShuffled) {
  TempDir dir;
  CopyShippedLists(dir);
  std::string names;
  for (int k = 1; k <= 30; ++k) {
    names += "Name" + std::to_string(k) + "\n";
  }
  dir.Write("names.txt", names);
  // Only the first row has no share. The third has the same weight written out, so the two must be
  // drawn equally often. The first row alone takes its last names from names.txt.
  dir.Write("folkforge.toml",
            "repeats = false\n[[choice]]\nuse = \"male-human\"\nlast_names = \"names.txt\"\n[[choice]]\n"
            "use = \"female-human\"\nshare = 2\n[[choice]]\nuse = \"male-elf\"\nshare = 1\n");
  const RunResult result = RunIn(dir, {"-s", "3", "-f", "csv", "-n", "3000", "any"});
  ASSERT_EQ(ExitCode(result), 0) << result.err;
  std::map<std::string, int> races;
  for (const std::string& line : Lines(result.out)) {
    // The third field again, as in the test of the shares. The heading is counted too, under its
    // own word, which does not disturb the counts of 1, 2 and 3.
    const std::size_t choice = line.find(',', line.find(',') + 1);
    races[line.substr(choice + 1, line.find(',', choice + 1) - choice - 1)] += 1;
  }
  // Shares 1, 2 and 1 of 4: 750, 1500 and 750 within about four standard deviations.
  EXPECT_NEAR(races["1"], 750, 100) << result.out.substr(0, 300);
  EXPECT_NEAR(races["2"], 1500, 120);
  EXPECT_NEAR(races["3"], 750, 100);
  // Thirty sheets of the first row from a list of thirty names: exactly one round, in a new run
  // that starts at the list's first draw.
  const RunResult round = RunIn(dir, {"-s", "3", "-f", "csv", "-n", "30", "1"});
  ASSERT_EQ(ExitCode(round), 0) << round.err;
  std::vector<std::string> drawn;
  for (const std::string& line : Lines(round.out)) {
    const std::size_t at = line.find("Name");
    // Lines without such a name, like the heading, are passed over; the size check below makes
    // sure that all thirty sheets had one.
    if (at != std::string::npos) {
      drawn.push_back(line.substr(at, line.find(',', at) - at));
    }
  }
  ASSERT_EQ(drawn.size(), 30U);
  std::vector<std::string> in_file;
  for (int k = 1; k <= 30; ++k) {
    in_file.push_back("Name" + std::to_string(k));
  }
  // The seed is fixed, so this cannot fail by chance on one run and pass on the next.
  EXPECT_NE(drawn, in_file) << "a round in the file's order";
  // Sorted as text, Name10 comes before Name2, but both vectors are sorted the same way. Equal
  // vectors then mean that every name came once and none twice.
  std::sort(drawn.begin(), drawn.end());
  std::sort(in_file.begin(), in_file.end());
  EXPECT_EQ(drawn, in_file) << "every entry once a round";
}

}  // namespace

namespace {

// A run reads one setting, as it keeps one log: a second --setting would quietly drop the first.
TEST(SettingOptionTest, TwoSettingsAreAUsageError) {
  TempDir dir;
  CopyShippedLists(dir);
  dir.Write("a.toml", "name = \"A\"\n");
  dir.Write("b.toml", "name = \"B\"\n");
  // The option is given in both its forms, with a space and with =, and both must count as the
  // same option. The two files exist and are good settings, so being given twice is the only
  // reason to refuse.
  const RunResult result = RunIn(dir, {"--setting", "a.toml", "-s", "1", "--setting=b.toml", "-n", "1", "1"});
  EXPECT_EQ(ExitCode(result), 2);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with("folkforge: --setting given twice (a.toml, b.toml); a run reads one setting\n"))
      << result.err;
}

}  // namespace
