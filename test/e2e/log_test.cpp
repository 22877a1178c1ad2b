// The dialogue's options: --seed in place of the clock, usage errors at the terminal, and
// --log, the night's record of every sheet shown, which changes nothing the user sees.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "support/pty_session.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing_support::PrintTo;
namespace fs = std::filesystem;

const std::string kPause = "Press ENTER to continue.";
const std::string kOpening = Golden("title.txt") + kPause + Golden("menu.txt");
const std::string kFarewell = Golden("farewell.txt");
const std::string kTryHelp = "Try 'folkforge --help' for more information.\n";
const int kNobody = 65534;

// An elf, a d-bee and a choice past the menu, each with its pause.
const std::string kThreeSheets = "k3\nk9\nk10\nk0\n";
const std::string kTwoSheets = "k3\nk9\nk0\n";

std::string WithLineFeeds(std::string text) {
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) {
    text.erase(at, 1);
  }
  return text;
}

// The sheets a transcript shows, each from "NAME: " to its pause, with LF line ends: the form
// the log keeps them in.
std::vector<std::string> ScreenSheets(const std::string& transcript) {
  std::vector<std::string> sheets;
  for (std::size_t at = 0; (at = transcript.find("NAME: ", at)) != std::string::npos;) {
    const std::size_t pause = transcript.find(kPause, at);
    sheets.push_back(WithLineFeeds(transcript.substr(at, pause - at)));
    at = pause;
  }
  return sheets;
}

const std::regex kHeading(R"(# folkforge 1\.0, \d{4}-\d{2}-\d{2} \d{2}:\d{2}, seed \d+\n\n)");

// Checks that log is, run after run, a heading and then that run's sheets; returns the headings.
std::vector<std::string> ExpectRuns(std::string_view log, const std::vector<std::string>& runs) {
  std::vector<std::string> headings;
  for (const std::string& sheets : runs) {
    const std::size_t end = log.find("\n\n");
    const std::string heading(log.substr(0, end == std::string_view::npos ? log.size() : end + 2));
    if (!std::regex_match(heading, kHeading)) {
      ADD_FAILURE() << "no heading where a run's sheets should start: " << log;
      return headings;
    }
    headings.push_back(heading);
    log.remove_prefix(heading.size());
    EXPECT_EQ(log.substr(0, sheets.size()), sheets);
    log.remove_prefix(std::min(sheets.size(), log.size()));
  }
  EXPECT_EQ(log, "") << "more than the runs' sheets";
  return headings;
}

bool IsUnprivilegedRunRefused(const RunResult& result) {
  return ExitCode(result) == 125 || ExitCode(result) == 126 || ExitCode(result) == 127;
}

class LogTest : public testing::Test {
 protected:
  LogTest() { WriteFixtureLists(dir_); }

  RunResult Run(const std::vector<std::string>& args, const std::string& input,
                const std::map<std::string, std::string>& env = {}, int uid = -1) const {
    const std::string& program = uid >= 0 ? ProgramForAnyUser() : kProgram;
    return RunBinary(program, dir_.path(), RunOptions{.input = input, .env = env, .uid = uid, .args = args});
  }

  // The text sheets prep mode makes for the seed and choices.
  [[nodiscard]] std::string Prep(const std::vector<std::string>& seed_and_choices) const {
    return PrepSheets(dir_.path(), seed_and_choices);
  }

  // Root may write anywhere: the run drops to a user who owns the run's folder.
  int UnprivilegedUser() const {
    if (geteuid() != 0) {
      return -1;
    }
    EXPECT_EQ(chown(dir_.path().c_str(), kNobody, kNobody), 0);
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    return kNobody;
  }

  TempDir dir_;
};

// --seed

TEST_F(LogTest, TheSameSeedAndKeysGiveTheSameRunHoweverTheSeedIsWritten) {
  const RunResult first = Run({"--seed", "1234"}, kThreeSheets);
  ASSERT_EQ(ExitCode(first), 0) << first.err;
  ASSERT_EQ(ScreenSheets(first.out).size(), 3U);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--seed", "1234"}, {"--seed=1234"}, {"-s", "1234"}, {"-s1234"}}) {
    EXPECT_EQ(Run(args, kThreeSheets).out, first.out) << args.front();
  }
  const RunResult other = Run({"--seed", "1235"}, kThreeSheets);
  EXPECT_EQ(ExitCode(other), 0);
  EXPECT_NE(ScreenSheets(other.out)[0], ScreenSheets(first.out)[0]);
  EXPECT_NE(ScreenSheets(other.out)[1], ScreenSheets(first.out)[1]);
}

// The clock's seed is taken after the title's pause; --seed N must stand in for it there, so
// that a clock that gives N and --seed N make the same run.
TEST_F(LogTest, ASeedStandsInForTheClockAtTheSamePoint) {
  const std::map<std::string, std::string> clocks = {{"11152", "13:45:30.99"}, {"0", "00:00:00.00"}};
  for (const auto& [seed, time] : clocks) {
    SCOPED_TRACE(seed);
    const std::string keys = "k3 9  10\t0\nkkk";
    const RunResult clocked =
        RunBinary(kFixedClockProgram, dir_.path(), RunOptions{.input = keys, .env = {{"FOLKFORGE_FIXED_TIME", time}}});
    const RunResult seeded = Run({"--seed", seed}, keys);
    EXPECT_EQ(seeded.out, clocked.out);
    EXPECT_EQ(ScreenSheets(seeded.out).size(), 3U);
    EXPECT_EQ(ExitCode(seeded), 0);
  }
  // And that is the run worked out by hand for 11152.
  EXPECT_EQ(Run({"--seed", "11152"}, "k3\nk0\n").out,
            kOpening + "\r\n" + Golden("sheet_elf_1345.txt") + kPause + Golden("menu.txt") + "\r\n" + kFarewell);
}

// Usage errors and --help at the terminal: the messages and nothing else, the terminal as it was.

struct TerminalUsageCase {
  const char* what;
  std::vector<std::string> args;
  std::string first_line;
};

class TerminalUsageTest : public LogTest, public testing::WithParamInterface<TerminalUsageCase> {};

TEST_P(TerminalUsageTest, WritesOnlyTheErrorAndLeavesTheTerminalAlone) {
  PtySession session(
      kProgram, dir_.path(),
      PtyOptions{.stdout_path = {}, .env = {}, .typed_ahead = {}, .background = false, .args = GetParam().args});
  const std::string expected = GetParam().first_line + "\r\nTry 'folkforge --help' for more information.\r\n";
  EXPECT_TRUE(session.WaitFor(expected));
  const int status = session.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << DescribeStatus(status);
  EXPECT_EQ(session.Output(), expected) << Printable(session.Output());
  EXPECT_TRUE(SameSettings(session.SettingsNow(), session.SettingsBefore()));
  EXPECT_FALSE(dir_.Exists("x"));
}

INSTANTIATE_TEST_SUITE_P(
    Options, TerminalUsageTest,
    testing::Values(TerminalUsageCase{"seed out of range",
                                      {"--seed", "70000"},
                                      "folkforge: invalid seed '70000' (a number from 0 to 65535)"},
                    TerminalUsageCase{"log in no folder",
                                      {"--log", "/no/such/dir/x"},
                                      "folkforge: --log: /no/such/dir/x: No such file or directory"},
                    TerminalUsageCase{"log to the terminal itself",
                                      {"--log", "/dev/tty"},
                                      "folkforge: --log: /dev/tty: is a terminal, not a file"}),
    NameByWhat());

TEST_F(LogTest, HelpAtTheTerminalChangesNoSetting) {
  PtySession session(
      kProgram, dir_.path(),
      PtyOptions{.stdout_path = {}, .env = {}, .typed_ahead = {}, .background = false, .args = {"--help"}});
  EXPECT_TRUE(session.WaitFor("162  a list file could not be opened\r\n"));
  const int status = session.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << DescribeStatus(status);
  EXPECT_THAT(session.Output(), StartsWith("Usage: folkforge [OPTION]...\r\n"));
  EXPECT_EQ(session.Output().find('\x1b'), std::string::npos) << Printable(session.Output());
  EXPECT_TRUE(SameSettings(session.SettingsNow(), session.SettingsBefore()));
}

// --log

TEST_F(LogTest, KeepsTheHeadingAndExactlyTheSheetsShownAndChangesNothingElse) {
  // Five and three quarter hours east: a heading in UTC, or off by the hour, shows.
  const std::map<std::string, std::string> east = {{"TZ", "ABC-05:45"}};
  const RunResult plain = Run({"--seed", "7"}, kThreeSheets, east);
  const std::time_t before = std::time(nullptr);
  const RunResult logged = Run({"--seed", "7", "--log", "night.txt"}, kThreeSheets, east);
  const std::time_t after = std::time(nullptr);
  EXPECT_EQ(logged.out, plain.out);
  EXPECT_EQ(logged.err, plain.err);
  EXPECT_EQ(ExitCode(logged), 0);

  const std::vector<std::string> sheets = ScreenSheets(plain.out);
  ASSERT_EQ(sheets.size(), 3U);
  EXPECT_EQ(sheets[0] + sheets[1], Prep({"7", "3", "9"}));
  EXPECT_THAT(sheets[2], StartsWith("NAME: \nRACE: \nSEX: \nHEIGHT: "));
  EXPECT_THAT(sheets[2], EndsWith("\nPERSONALITY: persnlty two\n\n"));
  const std::vector<std::string> headings = ExpectRuns(dir_.Read("night.txt"), {Joined(sheets)});

  const auto heading_at = [](std::time_t when) {
    when += (5 * 60 + 45) * 60;
    std::tm east_time{};
    gmtime_r(&when, &east_time);
    char text[64];
    std::strftime(text, sizeof text, "# folkforge 1.0, %Y-%m-%d %H:%M, seed 7\n\n", &east_time);
    return std::string(text);
  };
  ASSERT_EQ(headings.size(), 1U);
  EXPECT_THAT((std::vector<std::string>{heading_at(before), heading_at(after)}), testing::Contains(headings[0]));
}

TEST_F(LogTest, EachRunAppendsItsOwnHeadingAndSheets) {
  const std::string notes = "notes from last week\n";
  dir_.Write("night.txt", notes);
  const RunResult first = Run({"--seed", "1", "--log", "night.txt"}, "k1\nk0\n");
  const RunResult second = Run({"--seed", "2", "--log", dir_.File("night.txt")}, "k2 4 6\nkkk0\n");
  ASSERT_EQ(ExitCode(first), 0);
  ASSERT_EQ(ExitCode(second), 0);
  const std::string log = dir_.Read("night.txt");
  ASSERT_THAT(log, StartsWith(notes));
  const std::vector<std::string> sheets = ScreenSheets(second.out);
  EXPECT_EQ(sheets.size(), 3U);
  ExpectRuns(std::string_view(log).substr(notes.size()), {Joined(ScreenSheets(first.out)), Joined(sheets)});
}

TEST_F(LogTest, NewLogGetsTheModeLessTheUmask) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
    SCOPED_TRACE(mask);
    const mode_t saved = umask(mask);
    const RunResult result = Run({"--log", "night.txt"}, "k1\nk0\n");
    umask(saved);
    EXPECT_EQ(ExitCode(result), 0);
    struct stat info {};
    ASSERT_EQ(stat(dir_.File("night.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    ASSERT_EQ(unlink(dir_.File("night.txt").c_str()), 0);
  }
}

// A run that shows no sheet does not touch the log: not even a heading, not even an empty file.
struct NoSheetCase {
  const char* what;
  std::string keys;
  std::string missing_list;  // taken away, for a run that fails at its first sheet
  int status;
};

class NoSheetTest : public LogTest, public testing::WithParamInterface<NoSheetCase> {};

TEST_P(NoSheetTest, LeavesTheLogAsItWas) {
  if (!GetParam().missing_list.empty()) {
    ASSERT_EQ(unlink(dir_.File(GetParam().missing_list).c_str()), 0);
  }
  const RunResult plain = Run({"--seed", "5"}, GetParam().keys);
  for (const std::optional<std::string>& earlier :
       {std::optional<std::string>(), std::optional<std::string>("kept\n")}) {
    SCOPED_TRACE(earlier ? "an earlier log" : "no log yet");
    if (earlier) {
      dir_.Write("night.txt", *earlier);
    }
    const RunResult logged = Run({"--seed", "5", "--log", "night.txt"}, GetParam().keys);
    EXPECT_EQ(logged.out, plain.out);
    EXPECT_EQ(logged.err, plain.err);
    EXPECT_EQ(ExitCode(logged), GetParam().status);
    if (earlier) {
      EXPECT_EQ(dir_.Read("night.txt"), *earlier);
    } else {
      EXPECT_FALSE(dir_.Exists("night.txt"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Log, NoSheetTest,
                         testing::Values(NoSheetCase{"quit at once", "k0\n", "", 0},
                                         NoSheetCase{"end of input at the title", "", "", 0},
                                         NoSheetCase{"a negative choice then quit", "k-5\nk0\n", "", 0},
                                         NoSheetCase{"a failure at the first sheet", "k1\nk0\n", "guyname.lst", 162}),
                         NameByWhat());

// A log that cannot be kept is a usage error before the title: nothing on standard output,
// nothing created, nothing changed.
struct UnusableCase {
  const char* what;
  std::string path;         // relative to the run's folder
  int error;                // the reason's errno, or 0 for a reason of the program's own
  bool needs_unprivileged;  // only an ordinary user is refused
  void (*make)(const TempDir& dir);
};

class UnusableLogTest : public LogTest, public testing::WithParamInterface<UnusableCase> {};

TEST_P(UnusableLogTest, IsAUsageErrorThatTouchesNothing) {
  const UnusableCase& c = GetParam();
  c.make(dir_);
  const int uid = c.needs_unprivileged ? UnprivilegedUser() : -1;
  const bool existed = dir_.Exists(c.path);
  const std::string earlier = existed && fs::is_regular_file(dir_.File(c.path)) ? dir_.Read(c.path) : "";
  const RunResult result = Run({"--log", c.path, "--seed", "3"}, "k1\nk0\n", {}, uid);
  if (IsUnprivilegedRunRefused(result)) {
    GTEST_SKIP() << "an unprivileged user cannot run the program here";
  }
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(ExitCode(result), 2);
  const std::string prefix = "folkforge: --log: " + c.path + ": ";
  if (c.error != 0) {
    EXPECT_EQ(result.err, prefix + std::strerror(c.error) + "\n" + kTryHelp);
  } else {
    EXPECT_THAT(result.err, StartsWith(prefix));
    EXPECT_THAT(result.err, EndsWith("\n" + kTryHelp));
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2);
  }
  EXPECT_EQ(dir_.Exists(c.path), existed);
  if (existed && fs::is_regular_file(dir_.File(c.path))) {
    EXPECT_EQ(dir_.Read(c.path), earlier);
  }
  EXPECT_FALSE(dir_.Exists(kDumpName));
}

void MakeNothing(const TempDir& /*dir*/) {}

INSTANTIATE_TEST_SUITE_P(
    Log, UnusableLogTest,
    testing::Values(UnusableCase{"a folder that is not there", "no/such/dir/x", ENOENT, false, MakeNothing},
                    UnusableCase{"a folder", "sheets", EISDIR, false,
                                 [](const TempDir& dir) { fs::create_directory(dir.File("sheets")); }},
                    UnusableCase{"a new file in a folder that may not be written", "locked/night.txt", EACCES, true,
                                 [](const TempDir& dir) {
                                   fs::create_directory(dir.File("locked"));
                                   fs::permissions(dir.File("locked"), fs::perms::owner_read | fs::perms::owner_exec |
                                                                           fs::perms::others_read |
                                                                           fs::perms::others_exec);
                                 }},
                    UnusableCase{"a file that may not be written", "night.txt", EACCES, true,
                                 [](const TempDir& dir) {
                                   dir.Write("night.txt", "kept\n");
                                   fs::permissions(dir.File("night.txt"),
                                                   fs::perms::owner_read | fs::perms::others_read);
                                 }},
                    // A FIFO would hold the program up until someone reads it; RunBinary's limit shows a hang.
                    UnusableCase{"a FIFO", "fifo", 0, false,
                                 [](const TempDir& dir) { ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0666), 0); }},
                    UnusableCase{"a link to a FIFO", "link", 0, false,
                                 [](const TempDir& dir) {
                                   ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0666), 0);
                                   fs::create_symlink("fifo", dir.File("link"));
                                 }}),
    NameByWhat());

// The log on the file standard output writes to would have the screen's writes land among
// the sheets and over them: a usage error that keeps no sheet and changes nothing.
struct OwnOutputCase {
  const char* what;
  std::string shell;  // runs the program as "$0" "$@", the log named night.txt
};

class LogOnStandardOutputTest : public LogTest, public testing::WithParamInterface<OwnOutputCase> {};

TEST_P(LogOnStandardOutputTest, IsAUsageErrorThatKeepsNothing) {
  dir_.Write("night.txt", "earlier\n");
  ASSERT_EQ(link(dir_.File("night.txt").c_str(), dir_.File("other.txt").c_str()), 0);
  const RunResult result =
      RunBinary("/bin/sh", dir_.path(),
                RunOptions{.input = kTwoSheets, .args = {"-c", GetParam().shell, kProgram, "--seed", "7", "--log"}});
  const std::string named = GetParam().shell.find("/dev/stdout") != std::string::npos ? "/dev/stdout"
                            : GetParam().shell.find("other") != std::string::npos     ? "other.txt"
                                                                                      : "night.txt";
  EXPECT_EQ(result.err, "folkforge: --log: " + named +
                            ": is standard output too: the screen would write over the sheets\n" + kTryHelp);
  EXPECT_EQ(ExitCode(result), 2);
  // ">" empties the file before the program starts.
  EXPECT_EQ(dir_.Read("night.txt"), GetParam().shell.find(">>") != std::string::npos ? "earlier\n" : "");
  EXPECT_FALSE(dir_.Exists(kDumpName));
}

INSTANTIATE_TEST_SUITE_P(
    Log, LogOnStandardOutputTest,
    testing::Values(OwnOutputCase{"the same file", R"(exec "$0" "$@" night.txt > night.txt)"},
                    OwnOutputCase{"the same file appended to", R"(exec "$0" "$@" night.txt >> night.txt)"},
                    OwnOutputCase{"dev stdout on a file", R"(exec "$0" "$@" /dev/stdout >> night.txt)"},
                    OwnOutputCase{"a hard link to it", R"(exec "$0" "$@" other.txt >> night.txt)"}),
    NameByWhat());

// Standard output elsewhere, the same log is kept; a device both may be is no file to spoil.
TEST_F(LogTest, ALogBesideStandardOutputOrOnTheNullDeviceWithItIsKept) {
  const RunResult beside = Run({"--seed", "7", "--log", "night.txt"}, kTwoSheets);
  EXPECT_EQ(ExitCode(beside), 0) << beside.err;
  ExpectRuns(dir_.Read("night.txt"), {Prep({"7", "3", "9"})});
  const RunResult null = RunBinary(
      "/bin/sh", dir_.path(),
      RunOptions{.input = kTwoSheets, .args = {"-c", R"(exec "$0" "$@" > /dev/null)", kProgram, "--log", "/dev/null"}});
  EXPECT_EQ(null.err, "");
  EXPECT_EQ(ExitCode(null), 0);
  // A note too: the device takes it as it comes, with nothing to write it over.
  const RunResult noted =
      RunBinary("/bin/sh", dir_.path(),
                RunOptions{.input = "k3\nnthe guard\nk0\n",
                           .args = {"-c", R"(exec "$0" "$@" > /dev/null)", kProgram, "--log", "/dev/null"}});
  EXPECT_EQ(noted.err, "");
  EXPECT_EQ(ExitCode(noted), 0);
}

TEST_F(LogTest, TwoLogsAreAUsageErrorThatMakesNeither) {
  const RunResult result = Run({"--log", "a.txt", "--seed", "7", "--log=b.txt"}, kTwoSheets);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "folkforge: --log given twice (a.txt, b.txt); a run keeps one log\n" + kTryHelp);
  EXPECT_EQ(ExitCode(result), 2);
  EXPECT_FALSE(dir_.Exists("a.txt"));
  EXPECT_FALSE(dir_.Exists("b.txt"));
}

// The log named through a symbolic link is the file the link points to.
struct LinkCase {
  const char* what;
  std::optional<std::string> target;  // what the target holds before, if it is there
};

class LinkedLogTest : public LogTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(LinkedLogTest, TheTargetGetsTheSheets) {
  fs::create_directory(dir_.File("kept"));
  if (GetParam().target) {
    dir_.Write("kept/night.txt", *GetParam().target);
  }
  fs::create_symlink("kept/night.txt", dir_.File("tonight"));
  const RunResult result = Run({"--seed", "7", "--log", "tonight"}, kTwoSheets);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ExitCode(result), 0);
  EXPECT_TRUE(fs::is_symlink(dir_.File("tonight")));
  const std::string log = dir_.Read("kept/night.txt");
  const std::string earlier = GetParam().target.value_or("");
  ASSERT_THAT(log, StartsWith(earlier));
  ExpectRuns(std::string_view(log).substr(earlier.size()), {Prep({"7", "3", "9"})});
}

INSTANTIATE_TEST_SUITE_P(Log, LinkedLogTest,
                         testing::Values(LinkCase{"to a file with an earlier log", std::string("earlier\n")},
                                         LinkCase{"to an empty file", std::string()},
                                         LinkCase{"to a file not made yet", std::nullopt}),
                         NameByWhat());

TEST_F(LogTest, ALogOnAFullDeviceIsOwnedUpToAfterTheFarewell) {
  fs::create_symlink("/dev/full", dir_.File("full"));
  const RunResult plain = Run({"--seed", "7"}, kTwoSheets);
  const RunResult logged = Run({"--seed", "7", "--log", "full"}, kTwoSheets);
  EXPECT_EQ(logged.out, plain.out);
  EXPECT_THAT(logged.out, EndsWith(kFarewell));
  EXPECT_EQ(logged.err, "folkforge: --log: full: No space left on device, 2 sheets not kept\n");
  EXPECT_EQ(ExitCode(logged), 1);
  EXPECT_FALSE(dir_.Exists(kDumpName));
}

// A run that ends without its farewell ends as it would without --log, and the sheets shown
// until then are in the log.

TEST_F(LogTest, AFailureKeepsTheSheetsShownBeforeIt) {
  ASSERT_EQ(unlink(dir_.File("dbnames.lst").c_str()), 0);
  const RunResult plain = Run({"--seed", "7"}, kTwoSheets);
  // The first field is where the program was loaded, which differs from run to run.
  const std::string plain_dump = dir_.Read(kDumpName);
  ASSERT_GT(plain_dump.size(), 5U);
  ASSERT_EQ(unlink(dir_.File(kDumpName).c_str()), 0);
  const RunResult logged = Run({"--seed", "7", "--log", "night.txt"}, kTwoSheets);
  EXPECT_EQ(logged.out, plain.out);
  EXPECT_EQ(logged.err, plain.err);
  EXPECT_EQ(ExitCode(logged), 162);
  const std::string dump = dir_.Read(kDumpName);
  EXPECT_EQ(dump.substr(std::min<std::size_t>(5, dump.size())), plain_dump.substr(5));
  ExpectRuns(dir_.Read("night.txt"), {Prep({"7", "3"})});
}

// Keys on a pipe that stays open, so that the program waits for more once they are used up;
// the signal goes when the screen has shown the given number of pauses.
RunResult RunUntilWaiting(const std::string& dir, const std::vector<std::string>& args, const std::string& keys,
                          std::size_t pauses, int signal_number) {
  bool signalled = false;
  const auto enough_pauses = [&](const std::string& out) {
    std::size_t shown = 0;
    for (std::size_t at = 0; (at = out.find(kPause, at)) != std::string::npos; at += kPause.size()) {
      ++shown;
    }
    signalled = signalled || shown >= pauses;
    return signalled;
  };
  const RunResult result =
      RunBinary(kProgram, dir,
                RunOptions{.input = keys, .args = args, .signal_when = enough_pauses, .signal_number = signal_number});
  EXPECT_TRUE(signalled) << "the screen showed no " << pauses << " pauses: " << result.out;
  return result;
}

TEST_F(LogTest, ASigtermWhileWaitingKeepsTheSheetsShownBeforeIt) {
  // The title's pause, the elf's and the d-bee's, where it waits for a key that never comes.
  const std::string keys = "k3\nk9\n";
  const RunResult plain = RunUntilWaiting(dir_.path(), {"--seed", "7"}, keys, 3, SIGTERM);
  const RunResult logged = RunUntilWaiting(dir_.path(), {"--seed", "7", "--log", "night.txt"}, keys, 3, SIGTERM);
  EXPECT_TRUE(WIFSIGNALED(logged.status) && WTERMSIG(logged.status) == SIGTERM) << DescribeStatus(logged.status);
  EXPECT_EQ(logged.status, plain.status);
  EXPECT_EQ(logged.out, plain.out);
  EXPECT_EQ(logged.err, plain.err);
  EXPECT_THAT(logged.out, testing::Not(HasSubstr(kFarewell)));
  ExpectRuns(dir_.Read("night.txt"), {Prep({"7", "3", "9"})});
}

TEST_F(LogTest, ACtrlCAtTheTerminalKeepsTheSheetsShownBeforeIt) {
  PtySession session(kProgram, dir_.path(),
                     PtyOptions{.stdout_path = {},
                                .env = {},
                                .typed_ahead = {},
                                .background = false,
                                .args = {"--seed", "7", "--log", "night.txt"}});
  // The title's pause, then each sheet's: Ctrl-C at the d-bee's.
  for (const std::string choice : {"3", "9"}) {
    ASSERT_TRUE(session.WaitFor(kPause));
    session.Send("\r");
    ASSERT_TRUE(session.WaitFor("Choice: "));
    session.Send(choice + "\r");
  }
  ASSERT_TRUE(session.WaitFor(kPause));
  session.Send("\x03");
  const int status = session.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << DescribeStatus(status);
  EXPECT_TRUE(SameSettings(session.SettingsNow(), session.SettingsBefore()));
  EXPECT_FALSE(dir_.Exists(kDumpName));
  ExpectRuns(dir_.Read("night.txt"), {Prep({"7", "3", "9"})});
}

}  // namespace
