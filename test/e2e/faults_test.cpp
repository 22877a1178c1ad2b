// The data paths under faults: full disks, breaks at any moment, runs sharing one log, closed
// descriptors, things that are no list where a list should be, folders that cannot be entered.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "generator/sheet.h"
#include "generator/sheet_format.h"
#include "generator/table.h"
#include "lists/list_folders.h"
#include "lists/list_picker.h"
#include "runtime/random.h"
#include "runtime/random_testing.h"
#include "support/pty_session.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;
using testing_support::PrintTo;
namespace fs = std::filesystem;
using Args = std::vector<std::string>;

const std::regex kHeading(R"(# folkforge 1\.0, \d{4}-\d{2}-\d{2} \d{2}:\d{2}, seed \d+\n\n)");
constexpr int kNobody = 65534;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program run by a shell that first runs setup (a redirection, a limit, a trap).
RunResult RunInShell(const TempDir& dir, const std::string& setup, const Args& args, const RunOptions& base = {}) {
  RunOptions options = base;
  options.args = {"-c", setup + R"(; exec "$0" "$@")", kProgram};
  options.args.insert(options.args.end(), args.begin(), args.end());
  return RunBinary("/bin/sh", dir.path(), options);
}

std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string_view::npos; at += what.size()) {
    ++n;
  }
  return n;
}

// A maker that picks from lists read once, as prep mode's does.
class CachedMaker final : public SheetMaker {
 public:
  void Pick(const ListSource& list, Entry& entry) override { lists_.Pick(list, entry); }

 private:
  ListPicker lists_{{}, false, ListPicker::Lookups::kReadOnce};
};

// Where the pieces of prep mode's output of choice 1 end, for the lists in dir, seed and
// format: the preamble, then each sheet, past bytes. Made by the program's own formats, so
// that every format of the table is counted without the test knowing its shape.
std::vector<std::size_t> PieceEnds(const TempDir& dir, const std::string& seed, const SheetFormat& format,
                                   std::size_t bytes) {
  const auto seed_number = static_cast<std::uint16_t>(std::stoul(seed));
  SetListFolders({dir.path()});
  SeedRandom(seed_number);
  CachedMaker maker;
  Sheet sheet{};
  std::array<char, kMaxSheetBytes> out{};
  std::vector<std::size_t> ends{FormatPreamble(format, BuiltInTable(), seed_number, out)};
  for (std::uint64_t position = 1; ends.back() <= bytes; ++position) {
    MakeSheet(BuiltInTable(), 1, maker, sheet);
    ends.push_back(ends.back() + FormatSheet(format, BuiltInTable(), sheet, seed_number, position, out));
  }
  SetListFolders({""});
  ResetRandom();
  return ends;
}

// Whole sheets in the first bytes of prep mode's output of choice 1 with seed in a format.
std::size_t SheetCount(const TempDir& dir, const std::string& seed, const SheetFormat& format, std::string_view out) {
  const std::vector<std::size_t> ends = PieceEnds(dir, seed, format, out.size());
  return static_cast<std::size_t>(std::upper_bound(ends.begin() + 1, ends.end(), out.size()) - ends.begin() - 1);
}

const SheetFormat& Format(const std::string& word) {
  const SheetFormat* format = FindSheetFormat(word);
  EXPECT_NE(format, nullptr) << word;
  return format != nullptr ? *format : SheetFormats().front();
}

// Every format's word, from the program's own table.
std::vector<std::string> FormatWords() {
  std::vector<std::string> words;
  for (const SheetFormat& format : SheetFormats()) {
    words.emplace_back(format.word);
  }
  return words;
}

// Prep mode's output of choice 1 in a format, broken off or cut short: exactly the output of
// the same run asked for as many sheets as it holds, nothing cut and nothing of the next; with
// no sheet, nothing or the preamble whole.
void ExpectWholeSheetsOf(const TempDir& dir, const std::string& seed, const std::string& format,
                         const std::string& written) {
  const std::size_t sheets = SheetCount(dir, seed, Format(format), written);
  const RunResult whole = RunBinary(
      kProgram, dir.path(),
      RunOptions{.args = {"-s", seed, "-f", format, "-n", std::to_string(std::max<std::size_t>(sheets, 1)), "1"}});
  ASSERT_EQ(ExitCode(whole), 0) << whole.err;
  const std::string expected = sheets > 0        ? whole.out
                               : written.empty() ? ""
                                                 : whole.out.substr(0, PieceEnds(dir, seed, Format(format), 0)[0]);
  EXPECT_TRUE(SameBytes(written, expected)) << format << ", " << sheets << " whole sheets";
}

// Headings marked as "#\n", so that a log compares with prep mode's sheets.
std::string WithHeadingsMarked(const std::string& log) { return std::regex_replace(log, kHeading, "#\n"); }

// ---------------------------------------------------------------------------------------------
// A full disk: RLIMIT_FSIZE with SIGXFSZ ignored, and a small tmpfs where it can be mounted.

class PrepFullDiskTest : public testing::TestWithParam<std::string> {};

TEST_P(PrepFullDiskTest, AFileLimitLeavesOnlyWholeSheets) {
  TempDir dir;
  WriteFixtureLists(dir);
  const std::string format = GetParam();
  // 64 blocks of 512 bytes: a limit that falls inside a sheet.
  const RunResult result =
      RunInShell(dir, "trap '' XFSZ; ulimit -f 64; exec > out", {"-s", "5", "-f", format, "-n", "100000", "1"});
  EXPECT_EQ(result.err, "folkforge: write error: File too large\n");
  EXPECT_EQ(ExitCode(result), 1);
  const std::string written = dir.Read("out");
  EXPECT_LE(written.size(), 64U * 512);
  EXPECT_GT(written.size(), 64U * 512 - 4096);
  EXPECT_GT(SheetCount(dir, "5", Format(format), written), 0U);
  ExpectWholeSheetsOf(dir, "5", format, written);
}

// The limit as a user meets it, with its signal in its default action: the program takes the
// failed write as it takes a full disk, instead of being killed in the middle of a sheet.
TEST_P(PrepFullDiskTest, AFileLimitWithItsSignalLeftAsItIsLeavesOnlyWholeSheets) {
  TempDir dir;
  WriteFixtureLists(dir);
  const std::string format = GetParam();
  const RunResult result = RunInShell(dir, "ulimit -f 4; exec > out", {"-s", "9", "-f", format, "-n", "100", "1"});
  EXPECT_EQ(result.err, "folkforge: write error: File too large\n");
  EXPECT_EQ(ExitCode(result), 1) << DescribeStatus(result.status);
  const std::string written = dir.Read("out");
  EXPECT_GT(SheetCount(dir, "9", Format(format), written), 0U);
  ExpectWholeSheetsOf(dir, "9", format, written);
}

TEST_P(PrepFullDiskTest, AFullFileSystemLeavesOnlyWholeSheets) {
  TempDir dir;
  WriteFixtureLists(dir);
  const std::string small = dir.File("small");
  fs::create_directory(small);
  if (geteuid() != 0 || mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "a small tmpfs needs root: " << std::strerror(errno);
  }
  const std::string format = GetParam();
  const RunResult result = RunInShell(dir, "exec > small/out", {"-s", "5", "-f", format, "-n", "100000", "1"});
  const std::string written = ReadFile(small + "/out");
  umount(small.c_str());
  EXPECT_EQ(result.err, "folkforge: write error: No space left on device\n");
  EXPECT_EQ(ExitCode(result), 1);
  EXPECT_GT(SheetCount(dir, "5", Format(format), written), 0U);
  ExpectWholeSheetsOf(dir, "5", format, written);
}

// Every format of the table, named by its word.
INSTANTIATE_TEST_SUITE_P(Formats, PrepFullDiskTest, testing::ValuesIn(FormatWords()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

class LogFaultTest : public testing::Test {
 protected:
  LogFaultTest() { WriteFixtureLists(dir_); }

  [[nodiscard]] std::string Prep(const Args& choices) const {
    Args args{"--seed", "7"};
    args.insert(args.end(), choices.begin(), choices.end());
    const RunResult prep = RunBinary(kProgram, dir_.path(), RunOptions{.args = args});
    EXPECT_EQ(ExitCode(prep), 0) << prep.err;
    return prep.out;
  }

  TempDir dir_;
};

// Sheets split at their ends, each with its end.
std::vector<std::string> Split(const std::string& sheets) {
  std::vector<std::string> parts;
  for (std::size_t at = 0, end = 0; (end = sheets.find("\n\n", at)) != std::string::npos; at = end + 2) {
    parts.push_back(sheets.substr(at, end + 2 - at));
  }
  return parts;
}

TEST_F(LogFaultTest, AFullLogKeepsWholeSheetsAndCountsTheRestAndTheNextRunStartsClean) {
  const std::string keys = "k3\nk3\nk3\nk3\nk3\nk3\nk0\n";
  const std::vector<std::string> six = Split(Prep({"3", "3", "3", "3", "3", "3"}));
  ASSERT_EQ(six.size(), 6U);
  const RunResult full =
      RunInShell(dir_, "trap '' XFSZ; ulimit -f 1", {"--seed", "7", "--log", "night.txt"}, RunOptions{.input = keys});
  const std::string first = WithHeadingsMarked(dir_.Read("night.txt"));
  const std::size_t kept = Count(first, "\n\n");
  ASSERT_GE(kept, 1U);
  ASSERT_LT(kept, 6U);
  std::string expected = "#\n";
  for (std::size_t k = 0; k < kept; ++k) {
    expected += six[k];
  }
  EXPECT_EQ(first, expected);
  EXPECT_EQ(full.err, "folkforge: --log: night.txt: File too large, " + std::to_string(6 - kept) +
                          (6 - kept == 1 ? " sheet" : " sheets") + " not kept\n");
  EXPECT_EQ(ExitCode(full), 1);

  // With room again: the next run's heading and sheets follow the last whole sheet.
  const RunResult roomy =
      RunBinary(kProgram, dir_.path(), RunOptions{.input = keys, .args = {"--seed", "7", "--log", "night.txt"}});
  EXPECT_EQ(ExitCode(roomy), 0) << roomy.err;
  for (const std::string& sheet : six) {
    expected += (&sheet == six.data() ? "#\n" : "") + sheet;
  }
  EXPECT_EQ(WithHeadingsMarked(dir_.Read("night.txt")), expected);
}

TEST_F(LogFaultTest, AFileLimitWithItsSignalLeftAsItIsKeepsWholeSheetsAndNotes) {
  // Each sheet with a note; the limit of 2048 bytes falls inside one of them.
  std::string keys;
  for (int k = 0; k < 14; ++k) {
    keys += "k3\nnnote " + std::to_string(k) + "\n";
  }
  const std::vector<std::string> sheets = Split(Prep(Args(14, "3")));
  ASSERT_EQ(sheets.size(), 14U);
  const RunResult full =
      RunInShell(dir_, "ulimit -f 4", {"--seed", "7", "--log", "night.txt"}, RunOptions{.input = keys + "k0\n"});
  const std::string log = WithHeadingsMarked(dir_.Read("night.txt"));
  const std::size_t kept = Count(log, "\n\n");
  ASSERT_GE(kept, 1U);
  ASSERT_LT(kept, 14U);
  std::string expected = "#\n";
  for (std::size_t k = 0; k < kept; ++k) {
    expected += sheets[k].substr(0, sheets[k].size() - 1) + "NOTE: note " + std::to_string(k) + "\n\n";
  }
  // The last sheet kept may have lost only its note.
  const std::string without_note = expected.substr(0, expected.rfind("NOTE: ")) + "\n";
  EXPECT_TRUE(log == expected || log == without_note) << log;
  const std::size_t notes = 14 - kept + (log == expected ? 0 : 1);
  EXPECT_EQ(full.err, "folkforge: --log: night.txt: File too large, " + std::to_string(14 - kept) + " sheets and " +
                          std::to_string(notes) + " notes not kept\n");
  EXPECT_EQ(ExitCode(full), 1) << DescribeStatus(full.status);
}

TEST_F(LogFaultTest, ALogThatTakesNoByteCountsEverySheetAsNotKept) {
  const RunResult full = RunInShell(dir_, "trap '' XFSZ; ulimit -f 0", {"--seed", "7", "--log", "night.txt"},
                                    RunOptions{.input = "k3\nk3\nk0\n"});
  EXPECT_EQ(full.err, "folkforge: --log: night.txt: File too large, 2 sheets not kept\n");
  EXPECT_EQ(ExitCode(full), 1);
  EXPECT_EQ(dir_.Read("night.txt"), "");
}

// ---------------------------------------------------------------------------------------------
// Breaks at random moments of long runs.

// A started program: its pid and the end of the pipe it writes to (or -1 for a file).
struct Started {
  pid_t pid;
  int out;
};

Started Start(const TempDir& dir, const Args& args, const std::string& stdout_path, int stdin_fd = -1) {
  ProgramEnvironment environment({});
  std::vector<std::string> words{kProgram};
  words.insert(words.end(), args.begin(), args.end());
  ArgumentVector argv(std::move(words));
  int pipe_ends[2] = {-1, -1};
  if (stdout_path.empty() && pipe(pipe_ends) != 0) {
    return {-1, -1};
  }
  // Emptied before the child can be signalled: a break that comes before it runs must not
  // leave the last round's file in place.
  const int file = stdout_path.empty() ? -1 : open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const SignalsHeldOverFork held;
  const pid_t child = fork();
  if (child == 0) {
    DefaultSignalsForExec();
    dup2(stdout_path.empty() ? pipe_ends[1] : file, STDOUT_FILENO);
    const int null = open("/dev/null", O_RDWR);
    dup2(stdin_fd >= 0 ? stdin_fd : null, STDIN_FILENO);
    dup2(null, STDERR_FILENO);
    const rlimit no_core{0, 0};
    (void)setrlimit(RLIMIT_CORE, &no_core);
    if (chdir(dir.path().c_str()) != 0) {
      _exit(126);
    }
    execve(kProgram.c_str(), argv.data(), environment.Pointers());
    _exit(127);
  }
  if (pipe_ends[1] >= 0) {
    close(pipe_ends[1]);
  }
  if (file >= 0) {
    close(file);
  }
  return {child, pipe_ends[0]};
}

void SleepMicroseconds(long us) {
  const timespec pause{us / 1000000, (us % 1000000) * 1000};
  nanosleep(&pause, nullptr);
}

constexpr int kBreaks[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
const std::vector<std::string> kFormats = FormatWords();

class BreakTest : public testing::Test {
 protected:
  BreakTest() { WriteFixtureLists(dir_); }

  [[nodiscard]] Started StartLong(const std::string& format, const std::string& stdout_path) const {
    return Start(dir_, {"-s", "1", "-f", format, "-n", "10000000", "1"}, stdout_path);
  }

  TempDir dir_;
  // Printed, so that a failure's break points can be drawn again.
  std::uint32_t seed_ = DrawnTestSeed();
  std::mt19937 random_{seed_};
};

std::string OutName(int round, std::size_t run) {
  return "r" + std::to_string(round) + "-" + std::to_string(run) + ".txt";
}

// Every format with every break, over the rounds.
TEST_F(BreakTest, IntoAFileABreakLeavesWholeSheetsAndEndsTheRunBySignal) {
  for (int round = 0; round < 16; ++round) {
    std::vector<Started> runs;
    std::vector<std::string> formats;
    for (std::size_t k = 0; k < std::size(kBreaks); ++k) {
      formats.emplace_back(kFormats[(round + k) % kFormats.size()]);
      // A file of each round's own: a break may come before the run has opened its file.
      runs.push_back(StartLong(formats.back(), dir_.File(OutName(round, k))));
    }
    for (std::size_t k = 0; k < runs.size(); ++k) {
      SleepMicroseconds(std::uniform_int_distribution<long>(1000, 5000)(random_));
      kill(runs[k].pid, kBreaks[k]);
    }
    for (std::size_t k = 0; k < runs.size(); ++k) {
      SCOPED_TRACE("signal " + std::to_string(kBreaks[k]) + ", " + formats[k] +
                   ", FOLKFORGE_TEST_SEED=" + std::to_string(seed_));
      int status = 0;
      waitpid(runs[k].pid, &status, 0);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == kBreaks[k]) << DescribeStatus(status);
      ExpectWholeSheetsOf(dir_, "1", formats[k], dir_.Read(OutName(round, k)));
    }
  }
}

TEST_F(BreakTest, IntoAPipeABreakCompletesTheSheetInProgressAndEndsTheRunBySignal) {
  for (int round = 0; round < 24; ++round) {
    const int signal_number = kBreaks[round % std::size(kBreaks)];
    const std::string format(kFormats[round % kFormats.size()]);
    SCOPED_TRACE("signal " + std::to_string(signal_number) + ", " + format +
                 ", FOLKFORGE_TEST_SEED=" + std::to_string(seed_));
    const Started run = StartLong(format, "");
    // Read at a pace that keeps the program waiting on a full pipe, inside its writes.
    const std::size_t before = std::uniform_int_distribution<std::size_t>(1, 2'000'000)(random_);
    std::string out;
    std::array<char, 16384> chunk{};
    bool sent = false;
    for (ssize_t got = 0; (got = read(run.out, chunk.data(), chunk.size())) > 0;) {
      out.append(chunk.data(), static_cast<std::size_t>(got));
      if (!sent && out.size() >= before) {
        kill(run.pid, signal_number);
        sent = true;
      }
    }
    close(run.out);
    int status = 0;
    waitpid(run.pid, &status, 0);
    EXPECT_TRUE(sent);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << DescribeStatus(status);
    ExpectWholeSheetsOf(dir_, "1", format, out);
  }
}

// A break at any moment of a run that takes a note under every sheet: the log holds whole
// sheets only, each with its note but perhaps the last, and ends with the last one's empty line.
// SIGKILL too: whatever the moment, the bytes in the file are whole sheets.
TEST_F(BreakTest, DuringNotesABreakLeavesEverySheetOfTheLogWhole) {
  constexpr int kSheets = 120;
  std::string keys;
  for (int k = 0; k < kSheets; ++k) {
    keys += "k3\nnnote " + std::to_string(k) + "\n";
  }
  keys += "k0\n";
  std::string sheets_text;
  {
    Args args{"--seed", "7"};
    args.insert(args.end(), kSheets, "3");
    const RunResult prep = RunBinary(kProgram, dir_.path(), RunOptions{.args = args});
    ASSERT_EQ(ExitCode(prep), 0) << prep.err;
    sheets_text = prep.out;
  }
  const std::vector<std::string> sheets = Split(sheets_text);
  ASSERT_EQ(sheets.size(), static_cast<std::size_t>(kSheets));
  // How long a whole run takes, so that the breaks fall all over it.
  const auto run_for = [&](const std::string& log) {
    int in[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(write(in[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    close(in[1]);
    const Started run = Start(dir_, {"--seed", "7", "--log", log}, dir_.File("screen.txt"), in[0]);
    close(in[0]);
    return run;
  };
  const auto started = std::chrono::steady_clock::now();
  int status = 0;
  waitpid(run_for("whole.log").pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << DescribeStatus(status);
  const auto whole_run =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);

  constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGKILL};
  std::uniform_int_distribution<long> moment(0, whole_run.count());
  for (int round = 0; round < 48; ++round) {
    const int signal_number = kSignals[round % std::size(kSignals)];
    SCOPED_TRACE("round " + std::to_string(round) + ", signal " + std::to_string(signal_number) +
                 ", FOLKFORGE_TEST_SEED=" + std::to_string(seed_));
    const std::string log = "n" + std::to_string(round) + ".log";
    const Started run = run_for(log);
    SleepMicroseconds(moment(random_));
    kill(run.pid, signal_number);
    waitpid(run.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) || (WIFSIGNALED(status) && WTERMSIG(status) == signal_number))
        << DescribeStatus(status);
    if (!dir_.Exists(log)) {
      continue;
    }
    const std::string kept = WithHeadingsMarked(dir_.Read(log));
    if (kept.empty()) {
      continue;
    }
    ASSERT_TRUE(kept.starts_with("#\n")) << kept;
    std::string expected = "#\n";
    std::size_t k = 0;
    while (expected.size() < kept.size() && k < sheets.size()) {
      const std::string with_note =
          sheets[k].substr(0, sheets[k].size() - 1) + "NOTE: note " + std::to_string(k) + "\n\n";
      expected += kept.compare(expected.size(), with_note.size(), with_note) == 0 ? with_note : sheets[k];
      ++k;
    }
    EXPECT_TRUE(SameBytes(kept, expected)) << k << " sheets";
    // Only the last sheet may be without its note.
    EXPECT_GE(Count(kept, "NOTE: ") + 1, k);
  }
}

// ---------------------------------------------------------------------------------------------
// Runs that share a log, and closed descriptors.

TEST_F(LogFaultTest, RunsStartedTogetherOnANewLogKeepEverySheet) {
  const std::string sheet = Prep({"1"});
  for (const int together : {2, 3}) {
    for (int round = 0; round < 15; ++round) {
      SCOPED_TRACE(std::to_string(together) + " runs, round " + std::to_string(round));
      const std::string log = "r" + std::to_string(together) + "-" + std::to_string(round) + ".txt";
      std::vector<Started> runs;
      for (int k = 0; k < together; ++k) {
        int keys[2];
        ASSERT_EQ(pipe(keys), 0);
        ASSERT_EQ(write(keys[1], "\n1\n\n0\n", 6), 6);
        close(keys[1]);
        runs.push_back(Start(dir_, {"--seed", "7", "--log", log}, "/dev/null", keys[0]));
        close(keys[0]);
      }
      for (const Started& run : runs) {
        int status = 0;
        waitpid(run.pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << DescribeStatus(status);
      }
      std::string expected;
      for (int k = 0; k < together; ++k) {
        expected += "#\n" + sheet;
      }
      EXPECT_EQ(WithHeadingsMarked(dir_.Read(log)), expected);
    }
  }
}

enum class Flock { kNone, kHeld, kWaitedFor };

// What the kernel's table of locks shows of pid's flocks.
Flock FlockOf(pid_t pid) {
  std::ifstream locks("/proc/locks");
  Flock found = Flock::kNone;
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::vector<std::string> field{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
    // "1: FLOCK ADVISORY WRITE pid ...", a waiter with "->" after the number.
    const bool waiter = field.size() > 1 && field[1] == "->";
    if (waiter) {
      field.erase(field.begin() + 1);
    }
    if (field.size() < 5) {
      continue;
    }
    if (field[1] == "FLOCK" && field[4] == std::to_string(pid)) {
      found = waiter ? Flock::kWaitedFor : Flock::kHeld;
    }
  }
  return found;
}

// Polls what until it says yes, for at most ten seconds.
bool Eventually(const std::function<bool()>& what) {
  for (int tries = 0; tries < 1000; ++tries) {
    if (what()) {
      return true;
    }
    SleepMicroseconds(10000);
  }
  return what();
}

// Another run holds the log, as it does while it appends and cuts back: the program waits,
// appends nothing meanwhile, then appends its sheet whole after all the other wrote, and
// holds the log no longer while it waits for a key.
TEST_F(LogFaultTest, AnAppendWaitsWhileAnotherRunHoldsTheLog) {
  if (!std::ifstream("/proc/locks")) {
    GTEST_SKIP() << "no /proc/locks to see who waits for a lock";
  }
  const std::string theirs = "# folkforge 1.0, 2000-01-01 00:00, seed 1\n\n" + Prep({"3"});
  const std::string their_next = Prep({"9"});
  const std::string expected = "#\n" + Prep({"3"}) + their_next + "#\n" + Prep({"1"});
  dir_.Write("night.txt", theirs);
  const int held = open(dir_.File("night.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(write(keys[1], "\n1\n", 3), 3);
  const Started run = Start(dir_, {"--seed", "7", "--log", "night.txt"}, "/dev/null", keys[0]);
  close(keys[0]);
  ASSERT_GT(run.pid, 0);

  EXPECT_TRUE(Eventually([&] { return FlockOf(run.pid) == Flock::kWaitedFor; })) << "it did not wait for the log";
  EXPECT_EQ(dir_.Read("night.txt"), theirs) << "appended while another run held the log";
  ASSERT_EQ(write(held, their_next.data(), their_next.size()), static_cast<ssize_t>(their_next.size()));
  ASSERT_EQ(flock(held, LOCK_UN), 0);
  close(held);
  EXPECT_TRUE(Eventually([&] { return WithHeadingsMarked(dir_.Read("night.txt")) == expected; }));
  // Now at the pause after the sheet, with the next key not typed yet.
  EXPECT_TRUE(Eventually([&] { return FlockOf(run.pid) == Flock::kNone; })) << "it kept the log while waiting";
  ASSERT_EQ(write(keys[1], "\n0\n", 3), 3);
  close(keys[1]);
  int status = 0;
  waitpid(run.pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << DescribeStatus(status);
  EXPECT_EQ(WithHeadingsMarked(dir_.Read("night.txt")), expected);
}

// Runs on one log taking turns, a sheet each (or two in a row): every sheet stands under its
// own run's heading and seed, so that each can be made again; a run whose last sheet is still
// the log's last writes no heading between.
struct TurnsCase {
  const char* what;
  std::string turns;  // the run of each turn: 'A', 'B', 'C'
};

class LogTurnsTest : public LogFaultTest, public testing::WithParamInterface<TurnsCase> {};

TEST_P(LogTurnsTest, EverySheetStandsUnderItsOwnRunsHeading) {
  const std::string& turns = GetParam().turns;
  const std::string runs_named = "ABC";
  struct Run {
    Started started;
    int keys;
    std::string seed;
    std::vector<std::string> sheets;  // what prep mode makes of its seed, in order
    std::size_t shown = 0;
  };
  std::vector<Run> runs;
  for (std::size_t k = 0; k < runs_named.size(); ++k) {
    const std::string seed = std::to_string(100 * (k + 1));
    const std::vector<std::string> sheets = Split(Prep({"-s", seed, "-n", std::to_string(turns.size()), "1"}));
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    // The title's pause.
    ASSERT_EQ(write(keys[1], "\n", 1), 1);
    runs.push_back({Start(dir_, {"--seed", seed, "--log", "night.txt"}, "/dev/null", keys[0]), keys[1], seed, sheets});
    close(keys[0]);
  }
  std::string expected;
  char last = '\0';
  std::size_t log_size = 0;
  for (const char turn : turns) {
    Run& run = runs[runs_named.find(turn)];
    // A sheet, then its pause.
    ASSERT_EQ(write(run.keys, "1\n\n", 3), 3);
    expected += (turn == last ? "" : "# seed " + run.seed + "\n") + run.sheets[run.shown++];
    last = turn;
    ASSERT_TRUE(Eventually([&] { return dir_.Read("night.txt").size() > log_size; })) << "no sheet came";
    log_size = dir_.Read("night.txt").size();
  }
  for (Run& run : runs) {
    ASSERT_EQ(write(run.keys, "0\n", 2), 2);
    close(run.keys);
    int status = 0;
    waitpid(run.started.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << DescribeStatus(status);
  }
  static const std::regex kSeededHeading(R"(# folkforge 1\.0, \d{4}-\d{2}-\d{2} \d{2}:\d{2}, seed (\d+)\n\n)");
  EXPECT_TRUE(SameBytes(std::regex_replace(dir_.Read("night.txt"), kSeededHeading, "# seed $1\n"), expected));
}

INSTANTIATE_TEST_SUITE_P(Log, LogTurnsTest,
                         testing::Values(TurnsCase{"two runs turn by turn", "ABABAB"},
                                         TurnsCase{"three runs turn by turn", "ABCABCABC"},
                                         TurnsCase{"two in a row then another", "AABAAB"},
                                         TurnsCase{"three runs out of order", "ACBBCAAB"},
                                         TurnsCase{"one run alone", "AAA"}),
                         NameByWhat());

TEST_F(LogFaultTest, AClosedStandardOutputNeverBecomesTheLog) {
  const RunResult closed =
      RunInShell(dir_, "exec >&-", {"--seed", "7", "--log", "night.txt"}, RunOptions{.input = "k3\nk9\nk0\n"});
  EXPECT_EQ(closed.out, "");
  EXPECT_EQ(closed.err, "");
  EXPECT_EQ(ExitCode(closed), 0);
  EXPECT_EQ(WithHeadingsMarked(dir_.Read("night.txt")), "#\n" + Prep({"3", "9"}));
}

TEST_F(LogFaultTest, AClosedStandardErrorNeverBecomesTheLog) {
  ASSERT_EQ(unlink(dir_.File("dbnames.lst").c_str()), 0);
  const RunResult closed =
      RunInShell(dir_, "exec 2>&- >&-", {"--seed", "7", "--log", "night.txt"}, RunOptions{.input = "k3\nk9\nk0\n"});
  EXPECT_EQ(ExitCode(closed), 162);
  EXPECT_EQ(WithHeadingsMarked(dir_.Read("night.txt")), "#\n" + Prep({"3"}));
  EXPECT_TRUE(dir_.Exists(kDumpName));
}

TEST(ClosedOutputTest, PrepModeStillOwnsUpToAClosedStandardOutput) {
  TempDir dir;
  WriteFixtureLists(dir);
  const RunResult closed = RunInShell(dir, "exec >&-", {"-s", "7", "3"});
  EXPECT_EQ(closed.err, "folkforge: write error: Bad file descriptor\n");
  EXPECT_EQ(ExitCode(closed), 1);
}

// /dev/null standing in for a closed output must not turn a lost answer into a success.
TEST(ClosedOutputTest, AnAnswerToAClosedStandardOutputIsStillLost) {
  TempDir dir;
  WriteFixtureLists(dir);
  for (const Args& args :
       {Args{"--help"}, Args{"--version"}, Args{"--check-lists"}, Args{"--fix-list", "guyname.lst"}}) {
    const RunResult closed = RunInShell(dir, "exec >&-", args);
    EXPECT_EQ(closed.err, "folkforge: write error: Bad file descriptor\n") << args[0];
    EXPECT_EQ(ExitCode(closed), 1) << args[0];
  }
}

// ---------------------------------------------------------------------------------------------
// Something that is no list file where a list file should be.

enum class Odd { kFifo, kFolder, kSocket, kDevice };

struct OddCase {
  std::string what;
  Odd odd;
  bool prep;
};

void MakeOdd(Odd odd, const std::string& path) {
  switch (odd) {
    case Odd::kFifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      break;
    case Odd::kFolder:
      fs::create_directory(path);
      break;
    case Odd::kSocket: {
      const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      ASSERT_LT(path.size(), sizeof address.sun_path);
      path.copy(address.sun_path, sizeof address.sun_path - 1);
      ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      close(sock);
      break;
    }
    case Odd::kDevice:
      fs::create_symlink("/dev/zero", path);
      break;
  }
}

class OddListTest : public testing::TestWithParam<OddCase> {};

// Refused at once as a list that is there but cannot be read, not passed over for the good
// list later in the lookup.
TEST_P(OddListTest, IsRefusedAtOnceLikeAnUnreadableList) {
  TempDir dir;
  TempDir later;
  WriteFixtureLists(later);
  fs::create_directory(later.File("folkforge"));
  for (const std::string& name : ListFileNames()) {
    fs::rename(later.File(name), later.File("folkforge/" + name));
  }
  const std::string where = GetParam().prep ? dir.File("lists") : dir.path();
  fs::create_directories(where);
  MakeOdd(GetParam().odd, where + "/lastname.lst");
  Args args = {"timeout", "5", kProgram, "--seed", "7"};
  if (GetParam().prep) {
    // Every other list in the --lists folder.
    for (const std::string& name : ListFileNames()) {
      if (name != "lastname.lst") {
        fs::copy_file(later.File("folkforge/" + name), fs::path(where) / name);
      }
    }
    args.insert(args.end(), {"--lists", where, "1"});
  }
  const std::map<std::string, std::string> env = {{"XDG_DATA_HOME", later.path()}};
  const RunResult odd =
      RunBinary("/usr/bin/env", dir.path(), RunOptions{.input = "k1\nk0\n", .env = env, .args = args});
  ASSERT_NE(ExitCode(odd), 124) << "still waiting after 5 s";
  EXPECT_EQ(ExitCode(odd), 162) << odd.err;
  EXPECT_TRUE(dir.Exists(kDumpName));
  if (GetParam().prep) {
    EXPECT_EQ(odd.out, "");
    EXPECT_EQ(odd.err, "Open : " + where + "/lastname.lst. Dos Error Code 5\nRuntime Error - ERRORINF.$$$ Created\n");
    return;
  }
  // The same bytes as for a missing list, but for the code: 5, there and refused.
  fs::remove(where + "/lastname.lst");
  const std::string odd_dump = dir.Read(kDumpName);
  const RunResult missing =
      RunBinary("/usr/bin/env", dir.path(), RunOptions{.input = "k1\nk0\n", .env = {}, .args = args});
  ASSERT_EQ(ExitCode(missing), 162);
  std::string expected = missing.out;
  const std::string code2 = "Open : lastname.lst. Dos Error Code 2";
  ASSERT_NE(expected.find(code2), std::string::npos) << Printable(expected);
  expected.replace(expected.find(code2), code2.size(), "Open : lastname.lst. Dos Error Code 5");
  EXPECT_EQ(odd.out, expected);
  EXPECT_EQ(odd.err, missing.err);
  EXPECT_EQ(odd_dump.substr(5), dir.Read(kDumpName).substr(5));
}

INSTANTIATE_TEST_SUITE_P(Lookup, OddListTest,
                         testing::Values(OddCase{"a FIFO at the table", Odd::kFifo, false},
                                         OddCase{"a folder at the table", Odd::kFolder, false},
                                         OddCase{"a socket at the table", Odd::kSocket, false},
                                         OddCase{"a device at the table", Odd::kDevice, false},
                                         OddCase{"a FIFO in the lists folder", Odd::kFifo, true},
                                         OddCase{"a folder in the lists folder", Odd::kFolder, true}),
                         NameByWhat());

// ---------------------------------------------------------------------------------------------
// Lookup folders that cannot be entered.

class ClosedFolderTest : public testing::Test {
 protected:
  ClosedFolderTest() {
    WriteFixtureLists(good_);
    fs::create_directory(good_.File("folkforge"));
    for (const std::string& name : ListFileNames()) {
      fs::rename(good_.File(name), good_.File("folkforge/" + name));
    }
    fs::create_directory(early_.File("folkforge"));
    for (const TempDir* dir : {&cwd_, &early_, &good_}) {
      fs::permissions(dir->path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    }
    fs::permissions(good_.File("folkforge"), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    (void)chown(cwd_.path().c_str(), kNobody, kNobody);
  }

  // Prep mode (or other arguments) as an ordinary user, with the early folder first in the lookup.
  [[nodiscard]] RunResult RunAsUser(int uid, const Args& args = {"-s", "7", "3"}) const {
    const std::map<std::string, std::string> env = {{"XDG_DATA_HOME", early_.path()}, {"XDG_DATA_DIRS", good_.path()}};
    const std::string& program = uid >= 0 ? ProgramForAnyUser() : kProgram;
    return RunBinary(program, cwd_.path(), RunOptions{.env = env, .uid = uid, .args = args});
  }

  [[nodiscard]] std::string Expected() const {
    const RunResult plain =
        RunBinary(kProgram, cwd_.path(), RunOptions{.args = {"-s", "7", "--lists", good_.File("folkforge"), "3"}});
    EXPECT_EQ(ExitCode(plain), 0) << plain.err;
    return plain.out;
  }

  TempDir cwd_;
  TempDir early_;
  TempDir good_;
};

bool Refused(const RunResult& result) { return ExitCode(result) >= 125 && ExitCode(result) <= 127; }

TEST_F(ClosedFolderTest, AFolderTheUserCannotEnterIsPassedOver) {
  if (geteuid() != 0 && getuid() == 0) {
    GTEST_SKIP() << "needs a user the folder is closed to";
  }
  const int uid = geteuid() == 0 ? kNobody : -1;
  fs::permissions(early_.File("folkforge"), fs::perms::owner_all);  // closed to everyone else
  if (uid < 0) {
    fs::permissions(early_.File("folkforge"), fs::perms::none);
  }
  const RunResult result = RunAsUser(uid);
  if (Refused(result)) {
    GTEST_SKIP() << "the build cannot be run as an ordinary user here";
  }
  EXPECT_EQ(ExitCode(result), 0) << result.err;
  EXPECT_EQ(result.out, Expected());
  // The check says what the run does: the later folder's lists, nothing wrong.
  const RunResult check = RunAsUser(uid, {"--check-lists"});
  EXPECT_EQ(ExitCode(check), 0) << check.out;
  EXPECT_THAT(check.out, testing::HasSubstr("elflast.lst: " + good_.File("folkforge/elflast.lst") + ", "));
  fs::permissions(early_.File("folkforge"), fs::perms::owner_all);
}

TEST_F(ClosedFolderTest, AFolderThatIsAFileIsPassedOver) {
  fs::remove(early_.File("folkforge"));
  std::ofstream(early_.File("folkforge")) << "not a folder\n";
  const RunResult result = RunAsUser(-1);
  EXPECT_EQ(ExitCode(result), 0) << result.err;
  EXPECT_EQ(result.out, Expected());
}

TEST_F(ClosedFolderTest, AListThatIsThereButCannotBeReadIsStillReported) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "runs as root dropping to an ordinary user";
  }
  fs::permissions(early_.File("folkforge"), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  std::ofstream(early_.File("folkforge/elflast.lst")) << "1\r\nHidden\r\n";
  fs::permissions(early_.File("folkforge/elflast.lst"), fs::perms::owner_read);
  const RunResult result = RunAsUser(kNobody);
  if (Refused(result)) {
    GTEST_SKIP() << "the build cannot be run as an ordinary user here";
  }
  EXPECT_EQ(result.err, "Open : " + early_.File("folkforge/elflast.lst") +
                            ". Dos Error Code 5\nRuntime Error - ERRORINF.$$$ Created\n");
  EXPECT_EQ(ExitCode(result), 162);
}

}  // namespace
