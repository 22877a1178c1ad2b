// A setting and the fourteen lists it draws from through the lookup: each found when the run
// starts or the setting refused, and --check-lists checking those only, with every list of the
// setting's own reported, a missing one too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/pty_session.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;
using ::testing::HasSubstr;
using ::testing::Not;
using Args = std::vector<std::string>;
namespace fs = std::filesystem;

// A row of the setting's own lists; its sheets' personality comes from the lookup.
constexpr std::string_view kOwnRow =
    "[[choice]]\n"
    "word = \"halfling\"\n"
    "label = \"Halfling\"\n"
    "race = \"Halfling\"\n"
    "sex = \"Male\"\n"
    "last_names = \"last.txt\"\n"
    "first_names = \"first.txt\"\n"
    "dice = { IQ = 3, ME = 3, MA = 3, PS = 2, PP = 4, PE = 3, PB = 3, SPD = 2 }\n"
    "height = { feet = 2, range = 18 }\n"
    "weight = { base = 40, range = 30 }\n";

// Runs the program with dir as its current folder, so a folkforge.toml written there is the
// setting it finds without being named. Input is empty by default, which suits the runs that take
// their choices from the arguments.
RunResult RunIn(const TempDir& dir, const Args& args, const std::string& input = {},
                const std::map<std::string, std::string>& env = {}) {
  return RunBinary(kProgram, dir.path(), RunOptions{.input = input, .env = env, .args = args});
}

// A play folder with the setting's own lists, and an empty folder for --lists.
class SettingLookupTest : public testing::Test {
 protected:
  // The lists folder starts empty on purpose: under --lists a built-in list is missing until a
  // test writes it there, while last.txt and first.txt, the lists kOwnRow names, are present from
  // the start.
  SettingLookupTest() {
    dir.Write("last.txt", "Brambleby\nTook\n");
    dir.Write("first.txt", "Odo\nMilo\n");
    fs::create_directory(lists());
  }
  // The full path, not "lists", because the expected messages repeat the folder just as --lists
  // was given it.
  [[nodiscard]] std::string lists() const { return dir.File("lists"); }

  TempDir dir;
};

// kOwnRow has no personality key, so its sheets need persnlty.lst from the lookup, and the empty
// lists folder cannot supply it. The refusal must come at the start of the run, whichever way the
// run would make its sheets.
TEST_F(SettingLookupTest, ALookedUpListThatIsNowhereRefusesTheSettingBeforeAnythingIsDrawnOrWritten) {
  dir.Write("folkforge.toml", std::string(kOwnRow));
  const std::string refused =
      "folkforge: folkforge.toml: the personality list: persnlty.lst is in none of the list "
      "folders (looked for in " +
      lists() + ")\n";
  struct Run {
    const char* what;
    Args args;
    std::string input;
  };
  // One run for each way out of the program: the screen, prep text, prep JSON and the log. The
  // first and last are handed the keys for one sheet and then quit, so a check made only at the
  // first draw would leave a title or a menu in the output and fail the test.
  const std::vector<Run> runs = {
      {"the table", {"-s", "1"}, "k1\nk0\n"},
      {"prep", {"-s", "1", "1"}, ""},
      {"prep as JSON", {"-s", "1", "-f", "json", "-n", "3", "halfling"}, ""},
      {"the log", {"-s", "1", "--log", "night.txt"}, "k1\nk0\n"},
  };
  for (const Run& run : runs) {
    Args args = {"--lists", lists()};
    args.insert(args.end(), run.args.begin(), run.args.end());
    const RunResult result = RunIn(dir, args, run.input);
    EXPECT_EQ(ExitCode(result), 2) << run.what;
    EXPECT_EQ(result.out, "") << run.what;
    EXPECT_EQ(result.err, refused) << run.what;
    // Neither the dump file nor the log may exist: a refused setting is an ordinary status 2,
    // settled before the log is created, and not a failure in the middle of a run.
    EXPECT_FALSE(dir.Exists(kDumpName)) << run.what;
    EXPECT_FALSE(dir.Exists("night.txt")) << run.what;
  }
  // Without the setting the design's failure in the middle of the sheet stays.
  const RunResult built_in = RunIn(dir, {"--no-setting", "--lists", lists(), "-s", "1", "1"});
  EXPECT_EQ(ExitCode(built_in), 162);
  EXPECT_TRUE(dir.Exists(kDumpName));

  // A counted list: the first line is the number of entries, the entries follow. With a single
  // entry the draw is certain, so the sheet can be compared with "calm" whatever the seed does.
  // The same folder and setting that were refused above now work, so the missing list was the only
  // reason.
  dir.Write("lists/persnlty.lst", "1\r\ncalm\r\n");
  const RunResult found = RunIn(dir, {"--lists", lists(), "-s", "1", "1"});
  EXPECT_EQ(ExitCode(found), 0) << found.err;
  EXPECT_THAT(found.out, HasSubstr("\nPERSONALITY: calm\n"));
}

// At a terminal: the refusal before the title screen, the terminal as it was.
TEST_F(SettingLookupTest, AtATerminalTheRefusalComesBeforeTheTitle) {
  dir.Write("folkforge.toml", std::string(kOwnRow));
  PtySession session(
      kProgram, dir.path(),
      PtyOptions{.stdout_path = {}, .env = {}, .typed_ahead = {}, .background = false, .args = {"--lists", lists()}});
  // The same words as in the piped runs above, but on the terminal the line ends in \r\n.
  const std::string expected =
      "folkforge: folkforge.toml: the personality list: persnlty.lst is in none of the list "
      "folders (looked for in " +
      lists() + ")\r\n";
  EXPECT_TRUE(session.WaitFor(expected));
  const int status = session.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << DescribeStatus(status);
  // Equality, not a search: a title, a menu or a control sequence before or after the message
  // would make the output longer than the one line.
  EXPECT_EQ(session.Output(), expected) << Printable(session.Output());
  EXPECT_TRUE(SameSettings(session.SettingsNow(), session.SettingsBefore()));
  EXPECT_FALSE(dir.Exists(kDumpName));
}

// The first of the lists that cannot be had, by the key that draws from it, and every folder of
// the lookup; a list there that cannot be opened is refused by its path.
TEST_F(SettingLookupTest, TheRefusalNamesTheKeyAndTheFoldersSearched) {
  // The built-in female-elf with only its personality replaced by a plain list. Its last and first
  // names still come from the lookup, as elflast.lst and elfgirl.lst.
  dir.Write("folkforge.toml", "[[choice]]\nuse = \"female-elf\"\npersonality = \"first.txt\"\n");
  for (const char* folder : {"home/folkforge", "data/folkforge"}) {
    fs::create_directories(dir.File(folder));
  }
  // With elflast.lst in place, the first list that cannot be had is elfgirl.lst, so the message
  // must name the key first_names and not last_names.
  dir.Write("data/folkforge/elflast.lst", "1\r\nSilverbough\r\n");
  const std::map<std::string, std::string> env = {{"XDG_DATA_HOME", dir.File("home")},
                                                  {"XDG_DATA_DIRS", dir.File("data")}};
  const RunResult missing = RunIn(dir, {"-s", "1", "1"}, {}, env);
  EXPECT_EQ(ExitCode(missing), 2);
  EXPECT_EQ(missing.out, "");
  // The folders appear in the order searched: the current one, then the one under XDG_DATA_HOME,
  // then the one under XDG_DATA_DIRS. Only the start is compared, which leaves open what follows
  // the last of them.
  EXPECT_THAT(missing.err, testing::StartsWith("folkforge: folkforge.toml: 'first_names' of choice 1 (female-elf): "
                                               "elfgirl.lst is in none of the list folders (looked for in ., " +
                                               dir.File("home/folkforge") + ", " + dir.File("data/folkforge")));

  // A folder that bears the list's name counts as found. The message changes from "in none of the
  // list folders" to the path itself and what is wrong with it.
  fs::create_directory(dir.File("home/folkforge/elfgirl.lst"));
  const RunResult folder = RunIn(dir, {"-s", "1", "1"}, {}, env);
  EXPECT_EQ(ExitCode(folder), 2);
  EXPECT_EQ(folder.err, "folkforge: folkforge.toml: 'first_names' of choice 1 (female-elf): " +
                            dir.File("home/folkforge/elfgirl.lst") + ": is a folder, not a list file\n");
  EXPECT_FALSE(dir.Exists(kDumpName));

  // The folder has to go before the good list is written to data: the lookup reaches home first.
  // Both lists then hold one entry each, which makes the name Silverbough, Ilwen certain.
  fs::remove(dir.File("home/folkforge/elfgirl.lst"));
  dir.Write("data/folkforge/elfgirl.lst", "1\r\nIlwen\r\n");
  const RunResult found = RunIn(dir, {"-s", "1", "1"}, {}, env);
  EXPECT_EQ(ExitCode(found), 0) << found.err;
  EXPECT_THAT(found.out, HasSubstr("NAME: Silverbough, Ilwen\n"));
}

// Before: "14 of the 27 lists have problems", the built-in lists the setting never draws from
// among them.
TEST_F(SettingLookupTest, TheCheckChecksOnlyTheBuiltInListsTheSettingDrawsFrom) {
  // male-human draws from lastname.lst, guyname.lst and persnlty.lst, and the own row adds only
  // persnlty.lst again. That is three of the fourteen, each listed once.
  dir.Write("folkforge.toml", "[[choice]]\nuse = \"male-human\"\n" + std::string(kOwnRow));
  for (const char* name : {"lastname.lst", "guyname.lst", "persnlty.lst"}) {
    dir.Write("lists/" + std::string(name), "2\r\none\r\ntwo\r\n");
  }
  const RunResult clean = RunIn(dir, {"--lists", lists(), "--check-lists"});
  EXPECT_EQ(ExitCode(clean), 0) << clean.out;
  // The whole report is compared, so a list checked twice or left out shows. Three built-in lists
  // and the setting's two plain ones make the 5 of the last line; the other eleven are named as
  // not checked.
  EXPECT_EQ(clean.out,
            "built-in lists the setting draws from: lastname.lst, guyname.lst, persnlty.lst\n"
            "lastname.lst: " +
                lists() +
                "/lastname.lst, 2 entries\n"
                "guyname.lst: " +
                lists() +
                "/guyname.lst, 2 entries\n"
                "persnlty.lst: " +
                lists() +
                "/persnlty.lst, 2 entries\n"
                "not used by the setting, so not checked: girlname.lst, elflast.lst, elfguy.lst, "
                "elfgirl.lst, dwrflast.lst, dwrfguy.lst, dwrfgirl.lst, wolflast.lst, wolfguy.lst, "
                "wolfgirl.lst, dbnames.lst\n"
                "setting: " +
                dir.File("folkforge.toml") +
                "\n"
                "last.txt (plain), 2 entries\n"
                "first.txt (plain), 2 entries\n"
                "All 5 lists are in shape.\n");
  // Without its count line the list is still read and its two entries counted, but the missing
  // count is a problem, and one problem is enough for status 1.
  dir.Write("lists/guyname.lst", "one\r\ntwo\r\n");
  const RunResult broken = RunIn(dir, {"--lists", lists(), "--check-lists"});
  EXPECT_EQ(ExitCode(broken), 1);
  EXPECT_THAT(broken.out, HasSubstr("guyname.lst: " + lists() + "/guyname.lst, 2 entries\n  line 1: no count line"));
  EXPECT_THAT(broken.out, HasSubstr("\n1 of the 5 lists has problems.\n"));
  // Without the setting every one of the fourteen, as before.
  const RunResult without = RunIn(dir, {"--no-setting", "--lists", lists(), "--check-lists"});
  EXPECT_EQ(ExitCode(without), 1);
  EXPECT_THAT(without.out, testing::StartsWith("lastname.lst: "));
  EXPECT_THAT(without.out, HasSubstr("\ngirlname.lst: missing\n"));
  EXPECT_THAT(without.out, Not(HasSubstr("setting")));
  // Of the fourteen, lastname.lst and persnlty.lst are good, guyname.lst has lost its count line
  // and the other eleven are missing: 1 + 11 = 12.
  EXPECT_THAT(without.out, testing::EndsWith("\n12 of the 14 lists have problems.\n"));
}

TEST_F(SettingLookupTest, TheCheckOfASettingThatDrawsFromNoneOfTheFourteenSaysSo) {
  // Nine rows fill the menu: a number past them gives a sheet of the built-in personality list.
  std::string nine;
  for (int k = 1; k <= 9; ++k) {
    std::string row(kOwnRow);
    // Each row needs a word of its own, since a word used twice refuses the setting. The first
    // "halfling" in the row is the value of word, 8 characters long; label and race are spelled
    // with a capital and stay as they are.
    row.replace(row.find("halfling"), 8, "halfling" + std::to_string(k));
    // The added line still belongs to the [[choice]] table that kOwnRow ends in, so every row
    // draws its personality from first.txt and none needs persnlty.lst.
    nine += row + "personality = \"first.txt\"\n";
  }
  dir.Write("folkforge.toml", nine);
  const RunResult full = RunIn(dir, {"--lists", lists(), "--check-lists"});
  EXPECT_EQ(ExitCode(full), 1);
  EXPECT_THAT(full.out, testing::StartsWith("built-in lists the setting draws from: persnlty.lst\n"
                                            "persnlty.lst: missing\n"));
  // Cuts the ninth row off at the last [[choice]]. With eight rows persnlty.lst is needed no more,
  // and its absence stops being a problem.
  dir.Write("folkforge.toml", nine.substr(0, nine.rfind("[[choice]]")));
  const RunResult eight = RunIn(dir, {"--lists", lists(), "--check-lists"});
  EXPECT_EQ(ExitCode(eight), 0) << eight.out;
  EXPECT_THAT(eight.out, testing::StartsWith("built-in lists the setting draws from: none\n"
                                             "not used by the setting, so not checked: lastname.lst, "));
  EXPECT_THAT(eight.out, HasSubstr("\nfirst.txt (plain), 2 entries\n"));
  // Eight rows name last.txt and first.txt again and again, yet each file is checked and counted
  // once.
  EXPECT_THAT(eight.out, testing::EndsWith("\nAll 2 lists are in shape.\n"));
}

// Before: status 2 and the setting refused, where the check reports every other problem.
TEST_F(SettingLookupTest, AMissingListOfTheSettingsOwnIsReportedWithTheRest) {
  // Five lists of the setting's own: last.txt, first.txt, examples.txt, trades.txt and
  // kin/lastname.lst. The last has the name of a built-in list but a folder in front, so it is
  // reported among the setting's own and not looked up in the list folders.
  dir.Write("folkforge.toml", std::string(kOwnRow) +
                                  "personality = { made_from = \"examples.txt\" }\n"
                                  "[[line]]\nlabel = \"trade\"\nlist = \"trades.txt\"\n"
                                  "[[line]]\nlabel = \"kin\"\nlist = \"kin/lastname.lst\"\n");
  fs::remove(dir.File("first.txt"));
  // A folder in the place of a file gives the other kind of problem: the name exists but cannot be
  // read as a list.
  fs::create_directory(dir.File("trades.txt"));
  const RunResult checked = RunIn(dir, {"--lists", lists(), "--check-lists"});
  EXPECT_EQ(ExitCode(checked), 1) << checked.err;
  EXPECT_EQ(checked.err, "");
  EXPECT_THAT(checked.out, HasSubstr("\nsetting: " + dir.File("folkforge.toml") +
                                     "\n"
                                     "last.txt (plain), 2 entries\n"
                                     "first.txt (plain)\n"
                                     "  missing: a run refuses the setting (status 2); put the file there, or name "
                                     "another in the setting\n"
                                     "examples.txt (plain)\n"
                                     "  missing: a run refuses the setting (status 2); put the file there, or name "
                                     "another in the setting\n"
                                     "trades.txt (plain)\n"
                                     "  cannot be read: is a folder, not a file (a run refuses the setting, status "
                                     "2); put a readable list there, or name another in the setting\n"
                                     "kin/lastname.lst\n"
                                     "  missing: a run refuses the setting (status 2); put the file there, or name "
                                     "another in the setting\n"
                                     "4 of the 5 lists have problems.\n"));
  const RunResult run = RunIn(dir, {"--lists", lists(), "1"});
  EXPECT_EQ(ExitCode(run), 2);
  EXPECT_EQ(run.err, "folkforge: folkforge.toml:7:15: 'first_names': first.txt: No such file or directory\n");
}

}  // namespace
