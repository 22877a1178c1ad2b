/*
 * Runs each failing check in a forked child and judges it from outside, because a failure ends the
 * process it happens in. RunToFailure starts the child in a temporary folder, with its two output
 * streams sent to files there, and hands back the exit status and both texts. The tests compare
 * these with the expected ending and then read the dump the child left in the same folder. One
 * test goes further and turns the dumped address back into a source line, which needs a build with
 * line information.
 */
#include "runtime/failure.h"

#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "lists/text_file.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;

constexpr const char* kDump = "ERRORINF.$$$";
constexpr const char* kFinalLine = "Runtime Error - ERRORINF.$$$ Created\r\n";

// status is the exit status, or -1 when a signal ended the child.
struct Ending {
  int status;
  std::string out;
  std::string err;
};

// Runs body in a child process in dir, as the program would meet it.
Ending RunToFailure(const TempDir& dir, const std::function<void()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    // The dump and the list names in the tests are relative, so the child must stand in dir before
    // body runs.
    if (chdir(dir.path().c_str()) != 0) {
      _exit(98);
    }
    dup2(open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
    dup2(open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
    body();
    // A status no case expects, so a body that returns fails the status check. 98 and 97 likewise
    // mark a child whose setup went wrong.
    _exit(99);  // the failure never returns
  }
  int status = 0;
  waitpid(child, &status, 0);
  return Ending{WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.Read("stdout.txt"), dir.Read("stderr.txt")};
}

std::string OwnPath() {
  char path[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  return {path, static_cast<std::size_t>(length)};
}

// Whether the program at path carries a .debug_line section; a build without it has no lines to find.
bool HasLineInformation(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  Elf64_Ehdr header{};
  if (!file.read(reinterpret_cast<char*>(&header), sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
    return false;
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  file.seekg(static_cast<std::streamoff>(header.e_shoff));
  file.read(reinterpret_cast<char*>(sections.data()),
            static_cast<std::streamsize>(sections.size() * sizeof(Elf64_Shdr)));
  if (!file || header.e_shstrndx >= sections.size()) {
    return false;
  }
  const Elf64_Shdr& names = sections[header.e_shstrndx];
  std::string table(names.sh_size, '\0');
  file.seekg(static_cast<std::streamoff>(names.sh_offset));
  file.read(table.data(), static_cast<std::streamsize>(table.size()));
  // A section's name is an offset into the name table; the bound is checked before the table is
  // read there.
  return file && std::ranges::any_of(sections, [&table](const Elf64_Shdr& section) {
           return section.sh_name < table.size() && std::strcmp(table.c_str() + section.sh_name, ".debug_line") == 0;
         });
}

// The dump's first line for an error number, with any location.
void ExpectDump(const std::string& dump, const char* number) {
  // The pattern covers 21 characters: 14 of location, a space, four digits and CR LF. The
  // program's path starts at index 21.
  const std::regex layout(std::string("[0-9A-F]{4}/[0-9A-F]{4}:[0-9A-F]{4} ") + number + "\r\n");
  ASSERT_GE(dump.size(), 20U) << dump;
  EXPECT_TRUE(std::regex_match(dump.substr(0, 21), layout)) << dump;
  EXPECT_EQ(dump.substr(21), OwnPath() + "\r\n\x1a");
}

// A null dump_number means that no dump may exist afterwards.
struct FailureCase {
  const char* what;
  std::function<void()> body;
  int status;
  const char* dump_number;
  std::string out;
};

TEST(FatalErrorTest, EachFailureReportsDumpsAndExitsWithItsNumber) {
  // The case that uses this opens a 70-character name. The report keeps the first 64, and the cut
  // at 80 leaves 9 characters after them: ". Dos Err".
  const std::string name64(64, 'n');
  // RunToFailure has already made stdout.txt in the child's folder, so "stdout.txt/x.lst" leads
  // through a regular file, and "stdout.txt" itself is there to be opened.
  const std::vector<FailureCase> cases = {
      {"sum beyond 65535", [] { CheckedAdd(65535, 1); }, 4, "0004", ""},
      {"product beyond 65535", [] { CheckedMul(256, 256); }, 4, "0004", ""},
      {"negative made unsigned", [] { ToUnsigned(-1); }, 5, "0005", ""},
      {"no memory at start", [] { FatalError(kNoMemoryAtStart, LocationOf(nullptr), {}); }, 17, "0011", ""},
      {"memory run out", [] { FailForNoMemory(); }, 17, "0011", ""},
      {"close of a handle that is not open", [] { CloseTextFile(1000); }, 160, "00A0",
       "Close : . Dos Error Code 6\r\n"},
      {"open of a missing file", [] { OpenTextFile("lastname.lst"); }, 162, "00A2",
       "Open : lastname.lst. Dos Error Code 2\r\n"},
      {"open below a file", [] { OpenTextFile("stdout.txt/x.lst"); }, 162, "00A2",
       "Open : stdout.txt/x.lst. Dos Error Code 3\r\n"},
      {"open with no handle free",
       [] {
         // The limit is one above the highest descriptor number that may be handed out; 0, 1 and 2
         // are taken, so every further open fails.
         const rlimit none{3, 3};
         setrlimit(RLIMIT_NOFILE, &none);
         OpenTextFile("stdout.txt");
       },
       // The dump cannot be made either; the final line and the status still follow.
       162, nullptr, "Open : stdout.txt. Dos Error Code 4\r\n"},
      // 7 + 64 + 17 + 1 characters, of which the screen shows 80.
      {"a message longer than the screen line", [&] { OpenTextFile(name64 + "beyond"); }, 162, "00A2",
       ("Open : " + name64 + ". Dos Error Code 2").substr(0, 80) + "\r\n"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const Ending ending = RunToFailure(dir, c.body);
    EXPECT_EQ(ending.status, c.status);
    EXPECT_EQ(ending.out, c.out);
    EXPECT_EQ(ending.err, kFinalLine);
    if (c.dump_number != nullptr) {
      ExpectDump(dir.Read(kDump), c.dump_number);
    } else {
      EXPECT_FALSE(dir.Exists(kDump));
    }
  }
}

TEST(FatalErrorTest, AListThatMayNotBeReadIsAccessDenied) {
  TempDir dir;
  dir.Write("locked.lst", "1\r\nA\r\n");
  ASSERT_EQ(chmod(dir.File("locked.lst").c_str(), 0), 0);
  // The child may change to another user, who must still be able to create the dump in this
  // folder.
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  // The group is changed first, since a process that has given up root may no longer change it.
  const Ending ending = RunToFailure(dir, [] {
    // Root may read anything: drop to an unprivileged user first.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
      _exit(97);
    }
    OpenTextFile("locked.lst");
  });
  EXPECT_EQ(ending.status, 162);
  EXPECT_EQ(ending.out, "Open : locked.lst. Dos Error Code 5\r\n");
  EXPECT_EQ(ending.err, kFinalLine);
  ExpectDump(dir.Read(kDump), "00A2");
}

// The line on which the failing check below is called.
constexpr int kFailingLine = __LINE__ + 4;
[[gnu::noinline]] void FailOnAKnownLine() {
  volatile std::uint16_t big = 65535;
  const std::uint16_t one = 1;
  CheckedAdd(big, one);
}

// kFailingLine counts four lines down from its own, so adding or removing a line between it and
// the CheckedAdd call breaks this test. The volatile operand keeps the sum from being worked out
// at compile time.
TEST(FatalErrorTest, TheRelativeFieldsLocateTheFailingCheck) {
  if (!HasLineInformation(OwnPath())) {
    GTEST_SKIP() << "this build carries no line information (-g) to locate the check by";
  }
  TempDir dir;
  RunToFailure(dir, FailOnAKnownLine);
  const std::string dump = dir.Read(kDump);
  ASSERT_GE(dump.size(), 14U);
  // Joins the relative segment and the offset into one 32-bit address: "0000/0001:A2B4" gives
  // 0x1A2B4.
  const unsigned long relative = std::stoul(dump.substr(5, 4) + dump.substr(10, 4), nullptr, 16);
  // The location is the return point; one byte back lies inside the call itself.
  char command[PATH_MAX + 64];
  (void)std::snprintf(command, sizeof command, "addr2line -e '%s' 0x%lx", OwnPath().c_str(), relative - 1);
  // NOLINTNEXTLINE(cert-env33-c): the test's own command, with the test's own path.
  FILE* pipe = popen(command, "r");
  ASSERT_NE(pipe, nullptr);
  char answer[PATH_MAX + 64] = {};
  // popen succeeds even if the shell cannot find addr2line; the missing output shows up here.
  ASSERT_NE(fgets(answer, sizeof answer, pipe), nullptr);
  pclose(pipe);
  const std::string where = answer;
  EXPECT_NE(where.find("failure_test.cpp:" + std::to_string(kFailingLine)), std::string::npos) << where;
}

TEST(FatalErrorTest, ASecondFailureRewritesTheDump) {
  TempDir dir;
  RunToFailure(dir, [] { OpenTextFile("a-rather-long-missing-name.lst"); });
  const std::string first = dir.Read(kDump);
  RunToFailure(dir, [] { ToUnsigned(-5); });
  const std::string second = dir.Read(kDump);
  ExpectDump(second, "0005");
  EXPECT_EQ(second.size(), first.size());  // same layout, the old bytes are all gone
  // The error number alone makes them differ, 00A2 against 0005.
  EXPECT_NE(second, first);
}

TEST(FatalErrorTest, ADumpNameThatIsNoRegularFileIsLeftAlone) {
  const std::vector<std::pair<const char*, std::function<void(const TempDir&)>>> shapes = {
      {"a symbolic link", [](const TempDir& dir) { ASSERT_EQ(symlink("target.txt", dir.File(kDump).c_str()), 0); }},
      {"a dangling symbolic link",
       [](const TempDir& dir) { ASSERT_EQ(symlink("nowhere.txt", dir.File(kDump).c_str()), 0); }},
      {"a pipe", [](const TempDir& dir) { ASSERT_EQ(mkfifo(dir.File(kDump).c_str(), 0644), 0); }},
      {"a directory", [](const TempDir& dir) { ASSERT_EQ(mkdir(dir.File(kDump).c_str(), 0755), 0); }},
  };
  for (const auto& [what, make] : shapes) {
    SCOPED_TRACE(what);
    TempDir dir;
    dir.Write("target.txt", "keep me");
    make(dir);
    // 60000 + 6000 is 66000, beyond 65535, hence status 4.
    const Ending ending = RunToFailure(dir, [] { CheckedAdd(60000, 6000); });
    EXPECT_EQ(ending.status, 4);
    EXPECT_EQ(ending.err, kFinalLine);
    EXPECT_EQ(dir.Read("target.txt"), "keep me");
    // Writing through the dangling link would have created its target.
    EXPECT_FALSE(dir.Exists("nowhere.txt"));
  }
}

}  // namespace
