// Prep mode's memory: the real program's peak resident size, bounded whatever the count, on
// the shipped lists and on fourteen full-size ones, and lists rewritten under a running program.
//
// The peak is ru_maxrss from wait4. Linux folds the resident size a process had before exec
// into that figure, and a child forked from this test starts with a copy of the test's own
// pages; so the program is started by a fresh image of this binary (see SpawnerMain), which
// holds next to nothing when it forks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

#define SKIP_RSS_BOUNDS_WHEN_SANITIZED()                                  \
  if (kSanitized) {                                                       \
    GTEST_SKIP() << "resident sizes mean nothing under AddressSanitizer"; \
  }

namespace {

using namespace testing_support;

constexpr const char* kSpawnerMark = "FOLKFORGE_PEAK_RSS_SPAWNER";
constexpr int kReportFd = 3;
constexpr long kKiB = 1024;
constexpr long kMiB = 1024 * kKiB;

// In the fresh image: run argv[1] with argv[1..] and the environment less the mark, wait for
// it, and write "<wait status> <ru_maxrss in KiB>" to the report descriptor.
[[gnu::constructor]] void SpawnerMain(int /*argc*/, char** argv, char** envp) {
  if (std::getenv(kSpawnerMark) == nullptr) {
    return;
  }
  std::vector<char*> environment;
  for (char** entry = envp; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, kSpawnerMark, std::strlen(kSpawnerMark)) != 0) {
      environment.push_back(*entry);
    }
  }
  environment.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(kReportFd);
    execve(argv[1], argv + 1, environment.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) {
    _exit(125);
  }
  const std::string report = std::to_string(status) + " " + std::to_string(usage.ru_maxrss) + "\n";
  [[maybe_unused]] const ssize_t ignored = write(kReportFd, report.data(), report.size());
  _exit(0);
}

struct Peak {
  int status = -1;     // as waitpid gives it
  long rss_bytes = 0;  // the program's peak resident size
  std::string err;
};

// Runs the program in prep mode in dir with its standard output to /dev/null.
Peak RunForPeak(const std::string& dir, const std::vector<std::string>& args) {
  TempDir scratch;
  const std::string err_path = scratch.File("stderr");
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  ProgramEnvironment environment(std::map<std::string, std::string>{{kSpawnerMark, "1"}});
  std::vector<std::string> command = {"/proc/self/exe", kProgram};
  command.insert(command.end(), args.begin(), args.end());
  ArgumentVector argv(std::move(command));

  const pid_t spawner = fork();
  if (spawner == 0) {
    setpgid(0, 0);
    const int null = open("/dev/null", O_RDWR);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (null < 0 || err < 0 || dup2(null, STDIN_FILENO) < 0 || dup2(null, STDOUT_FILENO) < 0 ||
        dup2(err, STDERR_FILENO) < 0 || dup2(report[1], kReportFd) < 0 || chdir(dir.c_str()) != 0) {
      _exit(126);
    }
    execve("/proc/self/exe", argv.data(), environment.Pointers());
    _exit(127);
  }
  close(report[1]);
  // A run that hangs is killed, with the program, after a minute.
  pollfd wait{report[0], POLLIN, 0};
  if (poll(&wait, 1, 60'000) == 0) {
    kill(-spawner, SIGKILL);
  }
  char text[64] = {};
  const ssize_t got = read(report[0], text, sizeof text - 1);
  close(report[0]);
  int spawner_status = 0;
  waitpid(spawner, &spawner_status, 0);
  Peak peak;
  std::ifstream err_file(err_path);
  peak.err.assign(std::istreambuf_iterator<char>(err_file), {});
  char* rest = text;
  const long status = std::strtol(text, &rest, 10);
  char* end = rest;
  const long kib = std::strtol(rest, &end, 10);
  if (got <= 0 || end == rest || *end != '\n') {
    ADD_FAILURE() << "no report from the run (spawner status " << spawner_status << ")";
    return peak;
  }
  peak.status = static_cast<int>(status);
  peak.rss_bytes = kib * kKiB;
  return peak;
}

bool ExitedWith(const Peak& peak, int code) { return WIFEXITED(peak.status) && WEXITSTATUS(peak.status) == code; }

std::vector<std::string> PrepArgs(const std::string& lists, std::uint32_t count, bool all_choices) {
  std::vector<std::string> args = {"--lists", lists, "--seed", "7", "-n", std::to_string(count)};
  for (int choice = 1; choice <= (all_choices ? 9 : 1); ++choice) {
    args.push_back(std::to_string(choice));
  }
  return args;
}

// Entries of exactly 79 characters, each one different.
std::string FullSizeList(std::uint32_t salt) {
  constexpr int kEntries = 32767;
  std::string bytes = std::to_string(kEntries) + "\r\n";
  bytes.reserve(bytes.size() + std::size_t{kEntries} * 81);
  std::uint32_t state = salt * 2654435761U + 1;
  for (int entry = 0; entry < kEntries; ++entry) {
    for (int k = 0; k < 79; ++k) {
      state = state * 1103515245U + 12345U;
      bytes += static_cast<char>('a' + (state >> 16) % 26);
    }
    bytes += "\r\n";
  }
  return bytes;
}

void WriteFullSizeLists(const TempDir& dir) {
  std::uint32_t salt = 0;
  for (const std::string& name : ListFileNames()) {
    dir.Write(name, FullSizeList(++salt));
  }
}

TEST(PrepMemoryTest, ShippedListsStayWithinEightMiB) {
  SKIP_RSS_BOUNDS_WHEN_SANITIZED();
  const Peak peak = RunForPeak(EmptyFolder(), PrepArgs(kShippedLists, 200'000, true));
  ASSERT_TRUE(ExitedWith(peak, 0)) << peak.err;
  EXPECT_LE(peak.rss_bytes, 8 * kMiB);
  // Far below the bound is expected; a figure of zero would mean nothing was measured.
  EXPECT_GT(peak.rss_bytes, 0);
}

TEST(PrepMemoryTest, FourteenFullSizeListsStayWithinSixtyFourMiB) {
  SKIP_RSS_BOUNDS_WHEN_SANITIZED();
  TempDir lists;
  WriteFullSizeLists(lists);
  const Peak peak = RunForPeak(EmptyFolder(), PrepArgs(lists.path(), 20'000, true));
  ASSERT_TRUE(ExitedWith(peak, 0)) << peak.err;
  EXPECT_LE(peak.rss_bytes, 64 * kMiB);
  // The lists' 36 MiB of entries must show in the figure, or it measured something else.
  EXPECT_GT(peak.rss_bytes, 16 * kMiB);
}

// A campaign's setting: twelve plain lists of 32,767 entries of 40 to 79 letters, each the
// bytes of its file held once, and the run's own memory on top of them.
TEST(PrepMemoryTest, ASettingsPlainListsCostTheirBytesAndAtMostSixteenMiBMore) {
  SKIP_RSS_BOUNDS_WHEN_SANITIZED();
  TempDir setting;
  std::string toml = "name = \"Memory\"\n";
  std::size_t list_bytes = 0;
  std::uint32_t state = 11;
  for (int list = 0; list < 12; ++list) {
    std::string bytes;
    bytes.reserve(std::size_t{32767} * 81);
    for (int entry = 0; entry < 32767; ++entry) {
      state = state * 1103515245U + 12345U;
      const std::size_t length = 40 + (state >> 16) % 40;
      // The entry's number first: no two alike, so no list check has a word to say.
      std::string text = std::to_string(entry) + " ";
      while (text.size() < length) {
        state = state * 1103515245U + 12345U;
        text += static_cast<char>('a' + (state >> 16) % 26);
      }
      bytes += text + "\n";
    }
    list_bytes += bytes.size();
    setting.Write("list" + std::to_string(list) + ".txt", bytes);
  }
  for (int row = 0; row < 2; ++row) {
    toml += "[[choice]]\nword = \"row" + std::to_string(row) +
            "\"\nlabel = \"Row\"\nrace = \"Folk\"\nsex = \"Male\"\n" + "last_names = \"list" + std::to_string(row) +
            ".txt\"\nfirst_names = \"list" + std::to_string(row + 2) +
            ".txt\"\ndice = { IQ = 3, ME = 3, MA = 3, PS = 3, PP = 3, PE = 3, PB = 3, SPD = 3 }\n" +
            "height = { feet = 5, range = 18 }\nweight = { base = 120, range = 90 }\n";
  }
  for (int line = 4; line < 12; ++line) {
    toml += "[[line]]\nlabel = \"L" + std::to_string(line) + "\"\nlist = \"list" + std::to_string(line) + ".txt\"\n";
  }
  setting.Write("folkforge.toml", toml);
  const Peak peak = RunForPeak(EmptyFolder(), {"--lists", kShippedLists, "--setting", setting.File("folkforge.toml"),
                                               "--seed", "7", "-n", "50000", "any"});
  ASSERT_TRUE(ExitedWith(peak, 0)) << peak.err;
  const auto bytes = static_cast<long>(list_bytes);
  EXPECT_LE(peak.rss_bytes, bytes + 16 * kMiB) << "lists of " << bytes << " bytes";
  // The lists are held whole: a figure below their bytes measured something else.
  EXPECT_GT(peak.rss_bytes, bytes) << "lists of " << bytes << " bytes";
}

// A hundred times the sheets take no more memory: nothing is kept per sheet, and the output
// buffer is reused. Runs differ by a couple of hundred KiB as the loader places things, so
// each count takes its lowest of three runs; a leak of even 8 bytes a sheet is 800 KiB.
TEST(PrepMemoryTest, PeakDoesNotGrowWithTheCount) {
  SKIP_RSS_BOUNDS_WHEN_SANITIZED();
  TempDir lists;
  CopyShippedLists(lists);
  const auto lowest_peak = [&lists](std::uint32_t count, bool all_choices) {
    long lowest = 0;
    for (int run = 0; run < 3; ++run) {
      const Peak peak = RunForPeak(EmptyFolder(), PrepArgs(lists.path(), count, all_choices));
      EXPECT_TRUE(ExitedWith(peak, 0)) << peak.err;
      lowest = run == 0 ? peak.rss_bytes : std::min(lowest, peak.rss_bytes);
    }
    return lowest;
  };
  for (const bool all_choices : {false, true}) {
    SCOPED_TRACE(all_choices ? "choices 1 to 9" : "choice 1");
    const long few = lowest_peak(1'000, all_choices);
    const long many = lowest_peak(100'000, all_choices);
    EXPECT_LE(many, few + 512 * kKiB) << few << " bytes, then " << many;
  }
}

// Lists truncated and rewritten, short, full-size, or with a count their lines do not
// fill, while runs read them: each run ends with a sheet or a report, never a crash, and
// its memory stays bounded. Under the sanitizer only the crash is looked for.
TEST(PrepMemoryTest, ListsRewrittenDuringRunsNeverCrash) {
  TempDir lists;
  CopyShippedLists(lists);
  const std::vector<std::string> versions = {FullSizeList(99), "32767\r\nonly one line\r\n", "5\r\nshort\r\n", "",
                                             "-4\r\n",         "3\r\na\r\nb\r\nc\r\n"};
  std::atomic<bool> done{false};
  std::thread rewriter([&] {
    for (std::size_t turn = 0; !done.load(); ++turn) {
      const std::size_t files = ListFileNames().size();
      const std::string& name = ListFileNames()[turn % files];
      // Shifted by one on each pass over the files, so that every file gets every version.
      const std::string& bytes = versions[(turn + turn / files) % versions.size()];
      // Written in pieces, so that a reader can meet the file half written.
      const int fd = open(lists.File(name).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      for (std::size_t at = 0; fd >= 0 && at < bytes.size(); at += 4096) {
        [[maybe_unused]] const ssize_t put =
            write(fd, bytes.data() + at, std::min<std::size_t>(4096, bytes.size() - at));
      }
      if (fd >= 0) {
        close(fd);
      }
    }
  });
  for (int run = 0; run < 40; ++run) {
    const Peak peak = RunForPeak(EmptyFolder(), PrepArgs(lists.path(), 50, true));
    EXPECT_TRUE(ExitedWith(peak, 0) || ExitedWith(peak, 1)) << "run " << run << ": status " << peak.status << "\n"
                                                            << peak.err;
    if (!kSanitized) {
      EXPECT_LE(peak.rss_bytes, 64 * kMiB) << "run " << run;
    }
  }
  done = true;
  rewriter.join();
}

}  // namespace
