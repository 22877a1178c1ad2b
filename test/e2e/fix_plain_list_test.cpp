// --fix-list on a setting's plain lists: mended by the plain lists' rules, never given a count,
// and a file left alone where the setting in use cannot tell what it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using namespace testing_support;
using Args = std::vector<std::string>;

RunResult RunIn(const TempDir& dir, const Args& args) {
  return RunBinary(kProgram, dir.path(), RunOptions{.input = {}, .env = {}, .args = args});
}

// A setting whose JOB line and elves' last names are plain lists, one of them named in [lists].
constexpr std::string_view kSetting =
    "[lists]\njob = \"jobs.txt\"\n\n[[choice]]\nuse = \"male-elf\"\nlast_names = \"elf-last.txt\"\n\n"
    "[[line]]\nlabel = \"JOB\"\nlist = \"job\"\n";

class FixPlainListTest : public testing::Test {
 protected:
  void SetUp() override {
    CopyShippedLists(dir);
    dir.Write("folkforge.toml", std::string(kSetting));
    dir.Write("jobs.txt", "farmer\nsmith\n");
    dir.Write("elf-last.txt", "Ashwood\r\nBrenner\r\n");
  }

  TempDir dir;
};

struct PlainCase {
  const char* what;
  std::string before;
  std::string after;   // the file after the fix
  std::string report;  // after "jobs.txt: "; OLD for the backup's path
  int status = 0;
};

class FixPlainCaseTest : public FixPlainListTest, public testing::WithParamInterface<PlainCase> {};

TEST_P(FixPlainCaseTest, IsMendedByThePlainRules) {
  const PlainCase& c = GetParam();
  dir.Write("jobs.txt", c.before);
  const RunResult fixed = RunIn(dir, {"--fix-list", "jobs.txt"});
  EXPECT_EQ(ExitCode(fixed), c.status) << fixed.err;
  std::string report = "jobs.txt: " + c.report;
  if (const std::size_t at = report.find("OLD"); at != std::string::npos) {
    report.replace(at, 3, dir.File("jobs.txt~"));
  }
  EXPECT_EQ(fixed.out, report);
  EXPECT_EQ(fixed.err, "");
  EXPECT_EQ(dir.Read("jobs.txt"), c.after);
  EXPECT_EQ(dir.Exists("jobs.txt~"), c.after != c.before);
  if (c.after != c.before) {
    EXPECT_EQ(dir.Read("jobs.txt~"), c.before);
  }
  // The check agrees: what the fix calls in shape, the check does too.
  const RunResult checked = RunIn(dir, {"--check-lists"});
  EXPECT_EQ(ExitCode(checked), c.status) << checked.out;
}

INSTANTIATE_TEST_SUITE_P(
    Fix, FixPlainCaseTest,
    testing::Values(
        PlainCase{"InShapeWithLf", "farmer\nsmith\n", "farmer\nsmith\n",
                  "a plain list of the setting, in shape, not changed\n"},
        PlainCase{"InShapeWithCommentsBlankLinesAndNoLastEnd", "# trades\r\n\r\n  farmer\r\nsmith",
                  "# trades\r\n\r\n  farmer\r\nsmith", "a plain list of the setting, in shape, not changed\n"},
        PlainCase{"MarkBlanksAndEndOfFileMark",
                  "\xEF\xBB\xBF"
                  "farmer \t\r\nsmith\r\n\x1a",
                  "farmer\r\nsmith\r\n",
                  "mended as a plain list of the setting (the byte order mark dropped, the end-of-file mark "
                  "(Ctrl-Z) dropped, blanks trimmed at the end of 1 line); the old file is OLD\n"},
        PlainCase{"LoneCrsMadeLineEnds", "farmer\rsmith\rbaker\r", "farmer\r\nsmith\r\nbaker\r\n",
                  "mended as a plain list of the setting (line ends made CR LF); the old file is OLD\n"},
        PlainCase{"MixedEndsMadeAsTheFirstLinesEnd", "farmer\nsmith\r\nbaker\rcooper", "farmer\nsmith\nbaker\ncooper",
                  "mended as a plain list of the setting (line ends made LF); the old file is OLD\n"},
        PlainCase{"ZeroBytesDropped", std::string("farm\0er\nsmith\n", 14), "farmer\nsmith\n",
                  "mended as a plain list of the setting (1 zero byte dropped); the old file is OLD\n"},
        // What an older fix wrote: its count line goes again.
        PlainCase{"ACountOfTheEntriesAfterItDropped", "2\r\nfarmer\r\nsmith\r\n", "farmer\r\nsmith\r\n",
                  "mended as a plain list of the setting (the count line '2' dropped); the old file is OLD"
                  "\n"},
        // A first number that counts nothing may be meant: left, and named.
        PlainCase{"ANumberThatIsNoCountIsLeftAndNamed", "7\nfarmer\nsmith\n", "7\nfarmer\nsmith\n",
                  "a plain list of the setting, left as it is, nothing to mend; 1 problem is left for you:\n  line 1: "
                  "'7' reads as a count line; a plain list has none: every line is an entry\n",
                  1},
        PlainCase{"WhatOnlyTheUserCanMendIsLeft", "farmer\r\nsmith  \r\nfarmer\r\n", "farmer\r\nsmith\r\nfarmer\r\n",
                  "mended as a plain list of the setting (blanks trimmed at the end of 1 line), but 1 problem is "
                  "left for you; the old file is OLD\n  line 3: repeats line 1 ('farmer'), which makes it "
                  "twice as likely; delete one of them\n",
                  1}),
    NameByWhat{});

// The fault as met: a plain list of surnames fixed, drawn, fixed again, checked; no count appears.
TEST_F(FixPlainListTest, ASurnameListNeverGetsACount) {
  dir.Write("elf-last.txt", "Ashwood\nBrenner\r\nCalloway\n");
  const RunResult fixed = RunIn(dir, {"--fix-list", "elf-last.txt", "--fix-list", "lastname.lst"});
  EXPECT_EQ(ExitCode(fixed), 0) << fixed.err;
  EXPECT_EQ(fixed.out, "elf-last.txt: mended as a plain list of the setting (line ends made LF); the old file is " +
                           dir.File("elf-last.txt~") + "\nlastname.lst: in shape, not changed\n");
  EXPECT_EQ(dir.Read("elf-last.txt"), "Ashwood\nBrenner\nCalloway\n");
  EXPECT_EQ(RunIn(dir, {"--fix-list", "elf-last.txt"}).out,
            "elf-last.txt: a plain list of the setting, in shape, not changed\n");
  const RunResult drawn = RunIn(dir, {"-s", "5", "-n", "30", "-f", "csv", "male-elf"});
  ASSERT_EQ(ExitCode(drawn), 0) << drawn.err;
  EXPECT_EQ(drawn.out.find(" 3,"), std::string::npos) << drawn.out;
  const RunResult checked = RunIn(dir, {"--check-lists"});
  EXPECT_EQ(ExitCode(checked), 0) << checked.out;
  EXPECT_NE(checked.out.find("elf-last.txt (plain), 3 entries\n"), std::string::npos) << checked.out;
}

// The same file by a path of its own or through a symbolic link: still the setting's plain list.
TEST_F(FixPlainListTest, AListNamedAnotherWayIsStillTheSettingsPlainList) {
  dir.Write("jobs.txt", "farmer\rsmith\r");
  std::filesystem::create_symlink("jobs.txt", dir.File("trades.lst"));
  const RunResult fixed = RunIn(dir, {"--fix-list", dir.path() + "/./trades.lst"});
  EXPECT_EQ(ExitCode(fixed), 0) << fixed.err;
  EXPECT_EQ(dir.Read("jobs.txt"), "farmer\r\nsmith\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("trades.lst")));
}

// Without the setting a file of any other name is one of the fourteen's format, as before; with
// a setting that cannot be read it is left, and the fourteen are still mended.
TEST_F(FixPlainListTest, ASettingThatCannotBeReadLeavesAllButTheFourteen) {
  dir.Write("lastname.lst", "Ashwood\nBrenner\n");
  dir.Write("folkforge.toml", "[[line]\n");
  const RunResult fixed = RunIn(dir, {"--fix-list", "jobs.txt", "--fix-list", "lastname.lst"});
  EXPECT_EQ(ExitCode(fixed), 1);
  EXPECT_EQ(fixed.out, "lastname.lst: mended (line ends made CR LF, the count 2 added); the old file is " +
                           dir.File("lastname.lst~") + "\n");
  EXPECT_TRUE(
      fixed.err.starts_with("folkforge: jobs.txt: left as it is: the setting in use, folkforge.toml, "
                            "cannot be read, so whether it reads this file as a plain list is not known; "
                            "mend the setting first (folkforge.toml:1:"))
      << fixed.err;
  EXPECT_EQ(dir.Read("jobs.txt"), "farmer\nsmith\n");
  std::filesystem::remove(dir.File("folkforge.toml"));
  const RunResult counted = RunIn(dir, {"--fix-list", "jobs.txt"});
  EXPECT_EQ(ExitCode(counted), 0) << counted.err;
  EXPECT_EQ(dir.Read("jobs.txt"), "2\r\nfarmer\r\nsmith\r\n");
}

}  // namespace
