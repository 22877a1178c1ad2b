// --check-lists and --fix-list against faulty lists: each fault named with its line, mended
// where it can be, and every entry of a mended list drawn in prep mode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using namespace testing_support;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::PrintTo;

struct FaultCase {
  const char* what;
  std::string file;
  std::string bytes;
  std::size_t line;     // where --check-lists names the fault
  std::string fault;    // part of what it says there
  bool stays;           // a fault --fix-list leaves for the user, and reports
  bool across = false;  // a fault of two lists together, beyond a fix of one file
};

// A report line "  line N: ..." that says fault.
::testing::AssertionResult NamesProblem(const std::string& report, std::size_t line, const std::string& fault) {
  const std::string head = "  line " + std::to_string(line) + ": ";
  std::istringstream in(report);
  for (std::string text; std::getline(in, text);) {
    if (text.starts_with(head) && text.find(fault) != std::string::npos) {
      return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure() << "no \"" << head << "..." << fault << "\" in:\n" << report;
}

const std::string kLong(85, 'x');
// 79 bytes, then a two-byte character across the cut at 80.
const std::string kCutCharacter = std::string(79, 'a') + "\xc3\xa9" + "b";

// clang-format off
const std::vector<FaultCase> kFaults = {
    {"line feeds alone", "lastname.lst", "3\nAshwood\nBrenner\nCalloway\n", 1, "lines end with a line feed alone", false},
    {"mixed line ends", "lastname.lst", "3\r\nAshwood\nBrenner\r\nCalloway\r\n", 2, "mixed line ends", false},
    {"carriage returns mixed with CR LF", "lastname.lst", "3\rAshwood\r\nBrenner\rCalloway\r", 2, "mixed line ends", false},
    {"no count line", "lastname.lst", "Ashwood\r\nBrenner\r\n", 1, "no count line", false},
    {"a comment on top", "lastname.lst", "# my names\r\n2\r\nAshwood\r\nBrenner\r\n", 1, "no count line", false},
    {"a comment after the count", "lastname.lst", "3 # number of names\r\nA\r\nB\r\nC\r\n", 1, "text after the count", false},
    {"a blank after the count", "lastname.lst", "3 \r\nA\r\nB\r\nC\r\n", 1, "blanks after the count", false},
    {"a count that is no number", "lastname.lst", "3x\r\nA\r\nB\r\n", 1, "not a well-formed number", false},
    {"a count above 32767", "lastname.lst", "40000\r\nA\r\nB\r\n", 1, "outside 1 to 32767", false},
    {"a count of 0", "lastname.lst", "0\r\nA\r\n", 1, "outside 1 to 32767", false},
    {"an empty file", "lastname.lst", "", 1, "no count line", false},
    // As some editors save UTF-8: the count still reads, and the fix must not make it an entry.
    {"a byte order mark", "lastname.lst", "\xEF\xBB\xBF" "3\r\nA\r\nB\r\nC\r\n", 1, "byte order mark", false},
    {"a name appended, count not raised", "lastname.lst", "2\r\nA\r\nB\r\nZzyzx\r\n", 4, "never drawn", false},
    {"a count above the lines", "lastname.lst", "5\r\nA\r\nB\r\nC\r\n", 1, "above the 3 entries", false},
    {"an empty line", "lastname.lst", "3\r\nA\r\n\r\nB\r\n", 3, "empty line", false},
    {"a blank line", "guyname.lst", "3\r\nA\r\n \t\r\nB\r\n", 3, "blank line", false},
    {"an empty line before the count", "guyname.lst", "\r\n2\r\nA\r\nB\r\n", 1, "empty line before the count", false},
    {"trailing blanks", "lastname.lst", "2\r\nSmith  \r\nB\r\n", 2, "blanks after \"Smith\"", false},
    {"leading blanks", "persnlty.lst", "2\r\n\tcalm\r\nB\r\n", 2, "blanks before \"calm\"", false},
    {"a line longer than 80 bytes", "persnlty.lst", "2\r\nA\r\n" + kLong + "\r\n", 3, "85 bytes, 80 or more: it reads as 2 entries", true},
    // Its line end is read as an empty entry of its own, and the last name is never drawn.
    {"a line of exactly 80 bytes", "lastname.lst", "2\r\n" + std::string(80, 'x') + "\r\nB\r\n", 2,
     "80 bytes, 80 or more: it reads as 2 entries, the last one empty,", true},
    {"the 80th byte cuts a character", "persnlty.lst", "1\r\n" + kCutCharacter + "\r\n", 2, "cuts a UTF-8 character", true},
    {"a colour sequence", "lastname.lst", "2\r\nAn\x1b[31mn\r\nB\r\n", 2, "control character 0x1B at byte 3", true},
    {"a C1 control", "lastname.lst", "2\r\nA\xc2\x9b" "n\r\nB\r\n", 2, "control character U+009B at byte 2", true},
    {"a Latin-1 byte", "elfguy.lst", "2\r\nCaf\xe9\r\nB\r\n", 2, "byte 0xE9 at byte 4 is not UTF-8", true},
    {"a repeated name", "elflast.lst", "3\r\nAra\r\nBel\r\nAra\r\n", 4, "repeats line 2 (\"Ara\")", true},
    {"a trait too wide for the sheet", "persnlty.lst", "1\r\n" + std::string(68, 't') + "\r\n", 2, "81 columns", true},
    {"a name pair too wide for the sheet", "lastname.lst", "1\r\n" + std::string(60, 'n') + "\r\n", 2,
     "with \"guyname three\" of guyname.lst (line 4), the NAME line takes 81 columns", true, true},
};
// clang-format on

RunResult RunIn(const TempDir& dir, const std::vector<std::string>& args) {
  return RunBinary(kProgram, dir.path(), RunOptions{.args = args});
}

// The report lines that name a problem.
std::vector<std::string> ProblemLines(const std::string& report) {
  std::vector<std::string> found;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("  line ") || (line.starts_with("  ") && !line.starts_with("  note:"))) {
      found.push_back(line);
    }
  }
  return found;
}

class FaultTest : public testing::TestWithParam<FaultCase> {
 protected:
  FaultTest() {
    WriteFixtureLists(lists_);
    lists_.Write(GetParam().file, GetParam().bytes);
  }
  RunResult Check() { return RunIn(lists_, {"--lists", lists_.path(), "--check-lists"}); }

  TempDir lists_;
};

TEST_P(FaultTest, CheckNamesTheFaultAndItsLine) {
  const FaultCase& c = GetParam();
  const RunResult checked = Check();
  EXPECT_EQ(ExitCode(checked), 1) << checked.out;
  EXPECT_EQ(checked.err, "");
  EXPECT_THAT(checked.out, HasSubstr(c.file + ": " + lists_.File(c.file)));
  EXPECT_TRUE(NamesProblem(checked.out, c.line, c.fault));
  // The fault is in its own list's part of the report, and in no other.
  const std::size_t own = checked.out.find(c.file + ": ");
  const std::size_t next = checked.out.find(".lst: ", own + c.file.size() + 2);
  const std::string part = checked.out.substr(own, next == std::string::npos ? next : next - own);
  EXPECT_TRUE(NamesProblem(part, c.line, c.fault));
  EXPECT_THAT(checked.out, HasSubstr("1 of 14 lists have problems.\n"));
  // Nothing of the list's own bytes reaches the report raw.
  for (const char ch : checked.out) {
    EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << "control byte in the report";
  }
}

TEST_P(FaultTest, FixMendsWhatItCanReportsTheRestAndEveryEntryIsDrawn) {
  const FaultCase& c = GetParam();
  const RunResult fixed = RunIn(lists_, {"--fix-list", lists_.File(c.file)});
  if (c.bytes.empty()) {
    // Nothing to keep and nothing to count: left for the user.
    EXPECT_EQ(ExitCode(fixed), 1);
    EXPECT_THAT(fixed.err, HasSubstr("it holds no entries"));
    EXPECT_EQ(lists_.Read(c.file), "");
    EXPECT_FALSE(lists_.Exists(c.file + "~"));
    return;
  }
  EXPECT_EQ(ExitCode(fixed), c.stays && !c.across ? 1 : 0) << fixed.out << fixed.err;
  const std::string mended = lists_.Read(c.file);
  if (mended == c.bytes) {
    EXPECT_FALSE(lists_.Exists(c.file + "~")) << "a file in shape was rewritten";
  } else {
    EXPECT_EQ(lists_.Read(c.file + "~"), c.bytes) << "the old file is not kept whole";
  }
  EXPECT_THAT(mended, Not(HasSubstr("\n\n")));
  const RunResult checked = Check();
  if (c.stays) {
    EXPECT_EQ(ExitCode(checked), 1);
    // What is left is exactly what the fix reported.
    const std::vector<std::string> left = ProblemLines(checked.out);
    ASSERT_FALSE(left.empty());
    for (const std::string& problem : left) {
      if (c.across) {
        break;
      }
      EXPECT_THAT(fixed.out, HasSubstr(problem + "\n")) << "not reported by the fix: " << problem;
    }
    EXPECT_THAT(checked.out, HasSubstr(c.fault));
  } else {
    EXPECT_EQ(ExitCode(checked), 0) << checked.out;
    EXPECT_EQ(ProblemLines(fixed.out), std::vector<std::string>{});
  }
  if (c.fault.find("bytes, 80 or more") != std::string::npos || c.fault.find("cuts") != std::string::npos) {
    return;  // a kept long line still splits into pieces
  }
  // Every entry of the mended file turns up in prep mode.
  std::set<std::string> entries;
  std::istringstream in(mended);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    entries.insert(line.substr(0, line.size() - 1));
  }
  const bool personality = c.file == "persnlty.lst";
  const std::string choice = c.file == "guyname.lst" || c.file == "lastname.lst" || personality ? "1"
                             : c.file == "elfguy.lst"                                           ? "3"
                                                                                                : "4";
  const RunResult drawn = RunIn(lists_, {"--lists", lists_.path(), "--seed", "7", "--count", "300", choice});
  ASSERT_EQ(ExitCode(drawn), 0) << drawn.err;
  std::set<std::string> seen;
  std::istringstream sheets(drawn.out);
  const bool first_name = c.file == "guyname.lst" || c.file == "elfguy.lst";
  while (std::getline(sheets, line)) {
    if (personality && line.starts_with("PERSONALITY: ")) {
      seen.insert(line.substr(13));
    } else if (!personality && line.starts_with("NAME: ")) {
      const std::size_t comma = line.find(", ");
      seen.insert(first_name ? line.substr(comma + 2) : line.substr(6, comma - 6));
    }
  }
  EXPECT_EQ(seen, entries);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, testing::ValuesIn(kFaults), NameByWhat{});

TEST(CheckListsTest, ShippedListsAreClean) {
  TempDir dir;
  const RunResult checked = RunIn(dir, {"--lists", kShippedLists, "--check-lists"});
  EXPECT_EQ(ExitCode(checked), 0) << checked.out;
  EXPECT_EQ(ProblemLines(checked.out), std::vector<std::string>{});
  EXPECT_THAT(checked.out, HasSubstr("lastname.lst: " + kShippedLists + "/lastname.lst, "));
  EXPECT_THAT(checked.out, HasSubstr("All 14 lists are in shape.\n"));
}

TEST(CheckListsTest, ColumnsNotBytes) {
  // 39 two-byte letters: 78 bytes but 39 columns, well within a sheet line.
  TempDir dir;
  WriteFixtureLists(dir);
  std::string wide;
  for (int k = 0; k < 39; ++k) {
    wide += "\xc3\xa9";
  }
  dir.Write("lastname.lst", "1\r\n" + wide + "\r\n");
  dir.Write("persnlty.lst", "1\r\n" + wide + "\r\n");
  const RunResult checked = RunIn(dir, {"--lists", dir.path(), "--check-lists"});
  EXPECT_EQ(ExitCode(checked), 0) << checked.out;
}

// Not only the widest: each name that makes a NAME line too wide is named on its own line.
TEST(CheckListsTest, EveryNameTooWideForTheSheetIsNamed) {
  TempDir dir;
  WriteFixtureLists(dir);
  dir.Write("lastname.lst", "3\r\n" + std::string(61, 'n') + "\r\nAsh\r\n" + std::string(60, 'm') + "\r\n");
  const RunResult checked = RunIn(dir, {"--lists", dir.path(), "--check-lists"});
  EXPECT_EQ(ExitCode(checked), 1);
  EXPECT_TRUE(NamesProblem(checked.out, 2, "the NAME line takes 82 columns"));
  EXPECT_TRUE(NamesProblem(checked.out, 4, "the NAME line takes 81 columns"));
  EXPECT_EQ(ProblemLines(checked.out).size(), 2U) << checked.out;
}

TEST(CheckListsTest, MissingUnreadableAndNotAFileAreNamed) {
  TempDir dir;
  WriteFixtureLists(dir);
  std::filesystem::remove(dir.File("guyname.lst"));
  std::filesystem::remove(dir.File("elfguy.lst"));
  std::filesystem::create_directory(dir.File("elfguy.lst"));
  std::filesystem::remove(dir.File("dbnames.lst"));
  ASSERT_EQ(mkfifo(dir.File("dbnames.lst").c_str(), 0644), 0);
  chmod(dir.File("wolfguy.lst").c_str(), 0);
  chmod(dir.path().c_str(), 0755);
  const RunResult checked =
      RunBinary(kProgram, dir.path(), RunOptions{.uid = 65534, .args = {"--lists", dir.path(), "--check-lists"}});
  EXPECT_EQ(ExitCode(checked), 1);
  EXPECT_THAT(checked.out, HasSubstr("guyname.lst: missing\n  missing: a run that needs it stops with status 162"));
  EXPECT_THAT(checked.out, HasSubstr("elfguy.lst: " + dir.File("elfguy.lst") + "\n  is a folder, not a list file"));
  EXPECT_THAT(checked.out, HasSubstr("dbnames.lst: " + dir.File("dbnames.lst") + "\n  is a FIFO, not a list file"));
  EXPECT_THAT(checked.out,
              HasSubstr("wolfguy.lst: " + dir.File("wolfguy.lst") + "\n  cannot be read: Permission denied"));
  EXPECT_THAT(checked.out, HasSubstr("4 of 14 lists have problems.\n"));
}

TEST(CheckListsTest, TheLookupsPathAndAHiddenInstalledList) {
  TempDir dir;
  WriteFixtureLists(dir);  // the current folder
  const std::string user = dir.File("home/folkforge");
  std::filesystem::create_directories(user);
  std::filesystem::copy_file(dir.File("persnlty.lst"), user + "/persnlty.lst");
  const RunResult checked = RunBinary(
      kProgram, dir.path(), RunOptions{.env = {{"XDG_DATA_HOME", dir.File("home")}}, .args = {"--check-lists"}});
  EXPECT_EQ(ExitCode(checked), 0) << checked.out;
  EXPECT_THAT(checked.out, HasSubstr("persnlty.lst: ./persnlty.lst, 3 entries\n  note: stands in front of " + user +
                                     "/persnlty.lst"));
}

// A folder of the lookup that the user cannot enter is passed over by a run: the check names the
// lists the run reads, not the closed folder's.
TEST(CheckListsTest, AFolderTheUserCannotEnterIsPassedOverAsARunPassesIt) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "runs as root dropping to an ordinary user";
  }
  TempDir dir;
  WriteFixtureLists(dir);
  for (const char* folder : {"cwd", "home/folkforge", "data/folkforge"}) {
    std::filesystem::create_directories(dir.File(folder));
  }
  for (const std::string& name : ListFileNames()) {
    std::filesystem::rename(dir.File(name), dir.File("data/folkforge/" + name));
  }
  dir.Write("home/folkforge/lastname.lst", "1\r\nHidden\r\n");
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir.File("home/folkforge").c_str(), 0700), 0);
  const std::map<std::string, std::string> env = {{"XDG_DATA_HOME", dir.File("home")},
                                                  {"XDG_DATA_DIRS", dir.File("data")}};
  const RunResult checked =
      RunBinary(kProgram, dir.File("cwd"), RunOptions{.env = env, .uid = 65534, .args = {"--check-lists"}});
  EXPECT_EQ(ExitCode(checked), 0) << checked.out;
  EXPECT_THAT(checked.out, HasSubstr("lastname.lst: " + dir.File("data/folkforge/lastname.lst") + ", 3 entries\n"));
  EXPECT_THAT(checked.out, Not(HasSubstr(dir.File("home"))));
  const RunResult run =
      RunBinary(kProgram, dir.File("cwd"), RunOptions{.env = env, .uid = 65534, .args = {"-s", "1", "1"}});
  EXPECT_EQ(ExitCode(run), 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("NAME: lastname "));
}

TEST(CheckListsTest, PathsWithControlsAreEscaped) {
  TempDir dir;
  const std::string folder = dir.File("camp\x1b]2;x\x07");
  std::filesystem::create_directory(folder);
  const RunResult checked = RunIn(dir, {"--lists", folder, "--check-lists"});
  EXPECT_EQ(ExitCode(checked), 1);
  EXPECT_THAT(checked.out, Not(HasSubstr("\x1b")));
  EXPECT_THAT(checked.out, HasSubstr("14 of 14 lists have problems."));
}

TEST(CheckListsTest, UsageErrors) {
  TempDir dir;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--check-lists", "1"},
           {"--check-lists", "--fix-list", "x"},
           {"--fix-list", "x", "--lists", "."},
           {"--check-lists", "--log", "x"},
           {"--fix-list"},
           {"--fix-list", ""},
       }) {
    const RunResult run = RunIn(dir, args);
    EXPECT_EQ(ExitCode(run), 2) << args[0] << " " << args.back();
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(dir.Exists("x"));
}

}  // namespace
