// --check-lists and --fix-list against faulty lists: each fault named with its line, mended
// where it can be, and every entry of a mended list drawn in prep mode.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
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
namespace fs = std::filesystem;

struct FaultCase {
  const char* what;
  std::string file;
  std::string bytes;
  std::size_t line;      // where --check-lists names the fault
  std::string fault;     // part of what it says there
  bool stays;            // a fault --fix-list leaves for the user, and reports
  bool across = false;   // a fault of two lists together, beyond a fix of one file
  bool refused = false;  // a fault --fix-list cannot mend: the file is left as it is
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
    {"an empty file", "lastname.lst", "", 1, "holds no count and no entry", false},
    // As some editors save UTF-8: before an entry, it makes the entry the count.
    {"a byte order mark", "lastname.lst", "\xEF\xBB\xBF" "Ashwood\r\nBrenner\r\n", 1, "byte order mark", false},
    {"a name appended, count not raised", "lastname.lst", "2\r\nA\r\nB\r\nZzyzx\r\n", 4, "never drawn", false},
    {"a count above the lines", "lastname.lst", "5\r\nA\r\nB\r\nC\r\n", 1, "above the 3 entries", false},
    {"an empty line", "lastname.lst", "3\r\nA\r\n\r\nB\r\n", 3, "empty line", false},
    {"a blank line", "guyname.lst", "3\r\nA\r\n \t\r\nB\r\n", 3, "blank line", false},
    {"a trailing empty line", "guyname.lst", "2\r\nA\r\nB\r\n\r\n", 4, "empty line", false},
    {"a Ctrl-Z inside a line", "lastname.lst", "2\r\nAlpha\x1a" "Beta\r\nGamma\r\n", 2, "a Ctrl-Z at byte 6", false},
    {"a count line of 81 characters", "lastname.lst", std::string(80, '0') + "2\r\nA\r\nB\r\n", 1, "the count runs to 80 characters or more", false},
    {"a blank between the sign and the count", "lastname.lst", "+ 2\r\nA\r\nB\r\n", 1, "a blank after its sign", false},
    {"a zero byte", "lastname.lst", std::string("2\r\nA\0sh\r\nB\r\n", 12), 2, "a zero byte at byte 2", false},
    {"trailing blanks", "lastname.lst", "2\r\nSmith  \r\nB\r\n", 2, "blanks after 'Smith'", false},
    {"leading blanks", "persnlty.lst", "2\r\n\tcalm\r\nB\r\n", 2, "blanks before 'calm'", false},
    {"a line longer than 80 bytes", "persnlty.lst", "2\r\nA\r\n" + kLong + "\r\n", 3, "85 bytes, 80 or more: it reads as 2 entries", true, false, true},
    // Its line end is read as an empty entry of its own, and the last name is never drawn.
    {"a line of exactly 80 bytes", "lastname.lst", "2\r\n" + std::string(80, 'x') + "\r\nB\r\n", 2,
     "80 bytes, 80 or more: it reads as 2 entries, the last one empty,", true, false, true},
    {"the 80th byte cuts a character", "persnlty.lst", "1\r\n" + kCutCharacter + "\r\n", 2, "cuts a UTF-8 character", true, false, true},
    {"a colour sequence", "lastname.lst", "2\r\nAn\x1b[31mn\r\nB\r\n", 2, "control character 0x1B at byte 3", true},
    {"a C1 control", "lastname.lst", "2\r\nA\xc2\x9b" "n\r\nB\r\n", 2, "control character U+009B at byte 2", true},
    {"a Latin-1 byte", "elfguy.lst", "2\r\nCaf\xe9\r\nB\r\n", 2, "byte 0xE9 at byte 4 is not UTF-8", true},
    {"a repeated name", "elflast.lst", "3\r\nAra\r\nBel\r\nAra\r\n", 4, "repeats line 2 ('Ara')", true},
    {"a trait too wide for the sheet", "persnlty.lst", "1\r\n" + std::string(68, 't') + "\r\n", 2, "81 columns", true},
    {"a name pair too wide for the sheet", "lastname.lst", "1\r\n" + std::string(60, 'n') + "\r\n", 2,
     "with 'guyname three' of guyname.lst (line 4), the NAME line takes 81 columns", true, true},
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
  EXPECT_THAT(checked.out, HasSubstr("1 of the 14 lists has problems.\n"));
  // Nothing of the list's own bytes reaches the report raw.
  for (const char ch : checked.out) {
    EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << "control byte in the report";
  }
}

TEST_P(FaultTest, FixMendsWhatItCanReportsTheRestAndEveryEntryIsDrawn) {
  const FaultCase& c = GetParam();
  const RunResult fixed = RunIn(lists_, {"--fix-list", lists_.File(c.file)});
  if (c.bytes.empty() || c.refused) {
    // Nothing to keep and nothing to count, or a line a run would split: left for the user.
    EXPECT_EQ(ExitCode(fixed), 1);
    EXPECT_THAT(fixed.err, HasSubstr(c.refused ? "or more, which a run reads as more than one entry; shorten it"
                                               : "it holds no entries"));
    EXPECT_EQ(lists_.Read(c.file), c.bytes);
    EXPECT_FALSE(lists_.Exists(c.file + "~"));
    EXPECT_TRUE(NamesProblem(Check().out, c.line, c.fault));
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
  if (geteuid() != 0) {
    GTEST_SKIP() << "drops to nobody, which needs root";
  }
  TempDir dir;
  WriteFixtureLists(dir);
  std::filesystem::remove(dir.File("guyname.lst"));
  std::filesystem::remove(dir.File("elfguy.lst"));
  std::filesystem::create_directory(dir.File("elfguy.lst"));
  std::filesystem::remove(dir.File("dbnames.lst"));
  ASSERT_EQ(mkfifo(dir.File("dbnames.lst").c_str(), 0644), 0);
  chmod(dir.File("wolfguy.lst").c_str(), 0);
  chmod(dir.path().c_str(), 0755);
  const RunResult checked = RunBinary(ProgramForAnyUser(), dir.path(),
                                      RunOptions{.uid = 65534, .args = {"--lists", dir.path(), "--check-lists"}});
  EXPECT_EQ(ExitCode(checked), 1);
  EXPECT_THAT(checked.out,
              HasSubstr("guyname.lst: missing\n  missing: a run that needs it stops with status 162; put a "
                        "guyname.lst in " +
                        dir.path() + "\n"));
  EXPECT_THAT(checked.out, HasSubstr("elfguy.lst: " + dir.File("elfguy.lst") + "\n  is a folder, not a list file"));
  EXPECT_THAT(checked.out, HasSubstr("dbnames.lst: " + dir.File("dbnames.lst") + "\n  is a FIFO, not a list file"));
  EXPECT_THAT(checked.out,
              HasSubstr("wolfguy.lst: " + dir.File("wolfguy.lst") + "\n  cannot be read: Permission denied"));
  EXPECT_THAT(checked.out, HasSubstr("4 of the 14 lists have problems.\n"));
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
      RunBinary(ProgramForAnyUser(), dir.File("cwd"), RunOptions{.env = env, .uid = 65534, .args = {"--check-lists"}});
  EXPECT_EQ(ExitCode(checked), 0) << checked.out;
  EXPECT_THAT(checked.out, HasSubstr("lastname.lst: " + dir.File("data/folkforge/lastname.lst") + ", 3 entries\n"));
  EXPECT_THAT(checked.out, Not(HasSubstr(dir.File("home"))));
  const RunResult run =
      RunBinary(ProgramForAnyUser(), dir.File("cwd"), RunOptions{.env = env, .uid = 65534, .args = {"-s", "1", "1"}});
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
  EXPECT_THAT(checked.out, HasSubstr("14 of the 14 lists have problems."));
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

// The NAME line's own words and the widest first name ("girlname three") take 22 columns: a
// last name of 58 fills the sheet's 80 exactly, one of 59 does not fit.
TEST(CheckListsTest, ANameLineOfExactlyTheSheetsWidthPasses) {
  TempDir dir;
  WriteFixtureLists(dir);
  dir.Write("lastname.lst", "1\r\n" + std::string(58, 'n') + "\r\n");
  const RunResult fits = RunIn(dir, {"--lists", dir.path(), "--check-lists"});
  EXPECT_EQ(ExitCode(fits), 0) << fits.out;
  dir.Write("lastname.lst", "1\r\n" + std::string(59, 'n') + "\r\n");
  const RunResult wide = RunIn(dir, {"--lists", dir.path(), "--check-lists"});
  EXPECT_EQ(ExitCode(wide), 1);
  EXPECT_TRUE(NamesProblem(wide.out, 2,
                           "with 'girlname three' of girlname.lst (line 4), the NAME line takes 81 columns, more "
                           "than the 80 of a sheet line; shorten the name to 58 columns"));
}

// The old end-of-file mark after the last line is no line: the list is in shape, a mend drops it.
TEST(CheckListsTest, TheOldEndOfFileMarkIsLetBe) {
  TempDir dir;
  WriteFixtureLists(dir);
  dir.Write("lastname.lst", "3\r\nAlpha\r\nBeta\r\nGamma\r\n\x1a");
  const RunResult checked = RunIn(dir, {"--lists", dir.path(), "--check-lists"});
  EXPECT_EQ(ExitCode(checked), 0) << checked.out;
  EXPECT_THAT(checked.out, HasSubstr("lastname.lst: " + dir.File("lastname.lst") + ", 3 entries\n"));
  const RunResult fixed = RunIn(dir, {"--fix-list", dir.File("lastname.lst")});
  EXPECT_EQ(ExitCode(fixed), 0) << fixed.err;
  EXPECT_THAT(fixed.out, HasSubstr("mended (the end-of-file mark (Ctrl-Z) dropped)"));
  EXPECT_EQ(dir.Read("lastname.lst"), "3\r\nAlpha\r\nBeta\r\nGamma\r\n");
}

// A folder whose paths are longer than the system opens is passed over by a run, and by the
// check: the lists are those of the next folder.
TEST(CheckListsTest, AFolderPathTooLongToOpenIsPassedOver) {
  TempDir dir;
  WriteFixtureLists(dir);
  fs::create_directories(dir.File("data/folkforge"));
  for (const std::string& name : ListFileNames()) {
    fs::rename(dir.File(name), dir.File("data/folkforge/" + name));
  }
  fs::create_directory(dir.File("cwd"));
  const std::string too_long = "/" + std::string(PATH_MAX, 'x');
  const std::map<std::string, std::string> env = {{"XDG_DATA_HOME", too_long}, {"XDG_DATA_DIRS", dir.File("data")}};
  const RunResult checked = RunBinary(kProgram, dir.File("cwd"), RunOptions{.env = env, .args = {"--check-lists"}});
  EXPECT_EQ(ExitCode(checked), 0) << checked.out.substr(0, 2000);
  EXPECT_THAT(checked.out, HasSubstr("lastname.lst: " + dir.File("data/folkforge/lastname.lst") + ", 3 entries\n"));
  const RunResult run = RunBinary(kProgram, dir.File("cwd"), RunOptions{.env = env, .args = {"-s", "1", "1"}});
  EXPECT_EQ(ExitCode(run), 0) << run.err.substr(0, 2000);
}

// A huge list, under a limit on memory that a run keeps to easily: a report and status 1 from
// both list tools, never an abort.
TEST(CheckListsTest, AHugeListGivesAReportNotAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under a limit on memory";
#else
  TempDir dir;
  WriteFixtureLists(dir);
  {
    const int fd = open(dir.File("lastname.lst").c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "3\r\nA\r\nB\r\nC\r\n", 12), 12);
    ASSERT_EQ(ftruncate(fd, off_t{3} << 30U), 0);  // sparse: 3 GB that take no room
    close(fd);
  }
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--lists", dir.path(), "--check-lists"}, {"--fix-list", dir.File("lastname.lst")}}) {
    std::vector<std::string> shell = {"-c", R"(ulimit -v 2000000; exec "$0" "$@")", kProgram};
    shell.insert(shell.end(), args.begin(), args.end());
    const RunResult run = RunBinary("/bin/sh", dir.path(), RunOptions{.args = shell});
    EXPECT_EQ(ExitCode(run), 1) << args[0] << run.err;
    EXPECT_THAT(run.out + run.err, HasSubstr("holds more than 16 MiB")) << args[0];
    EXPECT_THAT(run.err, Not(HasSubstr("terminate"))) << args[0];
  }
#endif
}

// Every path in a report as arguments are in usage errors: a control sequence in a folder's
// name shows as its escapes, in the check's report and in a run's failure report.
TEST(CheckListsTest, PathsInEveryReportAreEscaped) {
  TempDir dir;
  const std::string folder = dir.File("camp\x1b]0;PWNED\x07");
  fs::create_directories(folder + "/folkforge");
  WriteFixtureLists(dir);
  for (const std::string& name : ListFileNames()) {
    fs::rename(dir.File(name), fs::path(folder) / "folkforge" / name);
  }
  ASSERT_EQ(chmod((folder + "/folkforge/lastname.lst").c_str(), 0), 0);
  fs::create_directory(dir.File("cwd"));
  const std::map<std::string, std::string> env = {{"XDG_DATA_HOME", folder}};
  const std::string shown = dir.path() + "/camp\\033]0;PWNED\\007/folkforge";
  const RunResult run = RunBinary(kProgram, dir.File("cwd"), RunOptions{.env = env, .args = {"-s", "1", "1"}});
  if (geteuid() != 0) {
    EXPECT_EQ(ExitCode(run), 162);
    EXPECT_THAT(run.err, HasSubstr("Open : " + shown + "/lastname.lst. Dos Error Code 5\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("\x1b")));
  }
  // Root reads a file of mode 0: a folder in its place refuses everyone.
  fs::remove(folder + "/folkforge/lastname.lst");
  fs::create_directory(folder + "/folkforge/lastname.lst");
  const RunResult refused = RunBinary(kProgram, dir.File("cwd"), RunOptions{.env = env, .args = {"-s", "1", "1"}});
  EXPECT_EQ(ExitCode(refused), 162);
  EXPECT_THAT(refused.err, HasSubstr("Open : " + shown + "/lastname.lst. Dos Error Code 5\n"));
  EXPECT_THAT(refused.err + refused.out, Not(HasSubstr("\x1b")));
  const RunResult checked = RunBinary(kProgram, dir.File("cwd"), RunOptions{.env = env, .args = {"--check-lists"}});
  EXPECT_THAT(checked.out, HasSubstr("lastname.lst: " + shown + "/lastname.lst\n  is a folder"));
  EXPECT_THAT(checked.out, Not(HasSubstr("\x1b")));
}

// Eight repeated lines of 400 kB: each problem named once, the entry's text cut, a short report.
TEST(CheckListsTest, LongRepeatedLinesGiveAShortReport) {
  TempDir dir;
  WriteFixtureLists(dir);
  std::string bytes = "8\r\n";
  for (int k = 0; k < 8; ++k) {
    bytes += std::string(400'000, 'r') + "\r\n";
  }
  dir.Write("lastname.lst", bytes);
  const RunResult checked = RunIn(dir, {"--lists", dir.path(), "--check-lists"});
  EXPECT_EQ(ExitCode(checked), 1);
  EXPECT_LT(checked.out.size(), 10'000U);
  EXPECT_TRUE(NamesProblem(checked.out, 3, "repeats line 2 ('" + std::string(59, 'r') + "\xE2\x80\xA6')"));
}

}  // namespace
