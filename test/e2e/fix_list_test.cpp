// --fix-list on the file system: a file in shape untouched, a symbolic link followed, the mode
// kept, and a folder or file it may not write left exactly as it was.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using namespace testing_support;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Serves as both user and group id in the chown calls below, and as the uid the program is run
// under in the test that drops root.
constexpr int kNobody = 65534;

// The count 3 agrees with the three names, so the line ends are the only thing to mend and kMended
// is the exact result, byte for byte.
const std::string kLineFeeds = "3\nAshwood\nBrenner\nCalloway\n";
const std::string kMended = "3\r\nAshwood\r\nBrenner\r\nCalloway\r\n";

// Gives each file its own --fix-list=FILE argument, so one run handles them all in the order given
// and has one exit status for the lot. File names are relative to the test's folder, where the
// program is run. The uid stays at -1 in tests that ask for no other user.
RunResult Fix(const TempDir& dir, const std::vector<std::string>& files, int uid = -1,
              const std::string& program = kProgram) {
  std::vector<std::string> args;
  args.reserve(files.size());
  for (const std::string& file : files) {
    args.push_back("--fix-list=" + file);
  }
  return RunBinary(program, dir.path(), RunOptions{.uid = uid, .args = args});
}

// Sorted because directory_iterator promises no order. Hidden names are listed too and subfolders
// are not entered, so comparing the whole result with an exact list also catches a stray backup or
// temporary file.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FixListTest, AFileInShapeKeepsItsTimeAndGetsNoBackup) {
  TempDir dir;
  dir.Write("lastname.lst", kMended);
  // Access time first, then modification time, both far in the past: rewriting the file, even with
  // the same bytes, would move the second one and fail the st_mtim check.
  const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.File("lastname.lst").c_str(), old_times, 0), 0);
  const RunResult fixed = Fix(dir, {"lastname.lst"});
  EXPECT_EQ(ExitCode(fixed), 0) << fixed.err;
  EXPECT_EQ(fixed.out, "lastname.lst: in shape, not changed\n");
  struct stat info {};
  ASSERT_EQ(stat(dir.File("lastname.lst").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"lastname.lst"});
}

TEST(FixListTest, ThroughASymbolicLinkKeepingTheMode) {
  TempDir dir;
  fs::create_directory(dir.File("campaign"));
  fs::create_directory(dir.File("lists"));
  dir.Write("campaign/names.txt", kLineFeeds);
  ASSERT_EQ(chmod(dir.File("campaign/names.txt").c_str(), 0640), 0);
  // A relative target is resolved from the folder that holds the link, here lists/, hence the step
  // up with "..".
  fs::create_symlink("../campaign/names.txt", dir.File("lists/lastname.lst"));
  // The same list twice in one run: the second pass must see what the first wrote. Were it mended
  // again, the backup would be replaced by the CR LF text and the check of names.txt~ would fail.
  const RunResult fixed = Fix(dir, {"lists/lastname.lst", "lists/lastname.lst"});
  EXPECT_EQ(ExitCode(fixed), 0) << fixed.err;
  // The report gives the resolved path, so the expected one goes through canonical as well, in
  // case the temporary folder is itself reached through a link. The backup belongs beside the real
  // file, not beside the link.
  EXPECT_THAT(fixed.out, HasSubstr("lists/lastname.lst: mended (line ends made CR LF); the old file is " +
                                   fs::canonical(dir.File("campaign")).string() + "/names.txt~\n"));
  EXPECT_THAT(fixed.out, HasSubstr("lists/lastname.lst: in shape, not changed\n"));  // the second time
  EXPECT_TRUE(fs::is_symlink(dir.File("lists/lastname.lst")));
  EXPECT_EQ(dir.Read("campaign/names.txt"), kMended);
  EXPECT_EQ(dir.Read("campaign/names.txt~"), kLineFeeds);
  EXPECT_EQ(fs::status(dir.File("campaign/names.txt")).permissions(), fs::perms(0640));
  EXPECT_EQ(Names(dir.File("campaign")), (std::vector<std::string>{"names.txt", "names.txt~"}));
  EXPECT_EQ(Names(dir.File("lists")), std::vector<std::string>{"lastname.lst"});
}

// Run as nobody, so that the file system says no as it does to a user.
TEST(FixListTest, AFolderOrFileItMayNotWriteIsLeftAsItWas) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "drops to nobody, which needs root";
  }
  TempDir dir;
  // Others may enter and read the folder but not create or rename anything in it.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  // A read-only folder: the file is nobody's, the folder is not.
  dir.Write("lastname.lst", kLineFeeds);
  ASSERT_EQ(chown(dir.File("lastname.lst").c_str(), kNobody, kNobody), 0);
  // A read-only file in a folder nobody may write.
  fs::create_directory(dir.File("open"));
  // The user nobody owns this folder and could put a new file in place of the old one, so only the
  // list's own mode 0444 stands in the way. The fix has to respect that mode even where a rename
  // would succeed.
  ASSERT_EQ(chown(dir.File("open").c_str(), kNobody, kNobody), 0);
  dir.Write("open/guyname.lst", kLineFeeds);
  ASSERT_EQ(chmod(dir.File("open/guyname.lst").c_str(), 0444), 0);
  ASSERT_EQ(chown(dir.File("open/guyname.lst").c_str(), kNobody, kNobody), 0);
  const RunResult fixed = Fix(dir, {"lastname.lst", "open/guyname.lst"}, kNobody, ProgramForAnyUser());
  EXPECT_EQ(ExitCode(fixed), 1) << fixed.err;
  EXPECT_THAT(fixed.err, HasSubstr("folkforge: lastname.lst: left as it is: cannot write in "));
  EXPECT_THAT(fixed.err, HasSubstr("folkforge: open/guyname.lst: left as it is: Permission denied\n"));
  EXPECT_EQ(dir.Read("lastname.lst"), kLineFeeds);
  EXPECT_EQ(dir.Read("open/guyname.lst"), kLineFeeds);
  // Neither folder may have gained a backup or a temporary file.
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"lastname.lst", "open"}));
  EXPECT_EQ(Names(dir.File("open")), std::vector<std::string>{"guyname.lst"});
}

// With standard output closed, neither list tool can tell what it found or did: both say so with
// status 1, and the fix touches nothing.
TEST(FixListTest, AClosedStandardOutputIsAWriteErrorAndNothingIsMended) {
  TempDir dir;
  WriteFixtureLists(dir);
  // Written after the fixture lists, so this text stands whatever they hold under the same name.
  dir.Write("lastname.lst", kLineFeeds);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--fix-list", "lastname.lst"}, {"--lists", dir.path(), "--check-lists"}}) {
    // After -c and the script, the shell takes kProgram as $0 and the rest as "$@". The first exec
    // closes descriptor 1; the second replaces the shell with the program, so the status and the
    // error text are the program's own.
    std::vector<std::string> shell = {"-c", R"(exec >&-; exec "$0" "$@")", kProgram};
    shell.insert(shell.end(), args.begin(), args.end());
    const RunResult closed = RunBinary("/bin/sh", dir.path(), RunOptions{.args = shell});
    // The whole of standard error is compared, so one message and nothing else may appear.
    EXPECT_EQ(closed.err, "folkforge: write error: Bad file descriptor\n") << args[0];
    EXPECT_EQ(ExitCode(closed), 1) << args[0];
  }
  EXPECT_EQ(dir.Read("lastname.lst"), kLineFeeds);
  EXPECT_FALSE(dir.Exists("lastname.lst~"));
}

TEST(FixListTest, WhatItCannotMendIsLeftAsItIs) {
  TempDir dir;
  // The loop adds n0 to n32767, which is 32768 entries, one more than a list can hold. The count
  // line says 1, yet the error must be about the entries really present.
  std::string many = "1\r\n";
  for (int k = 0; k < 32768; ++k) {
    many += "n" + std::to_string(k) + "\r\n";
  }
  dir.Write("many.lst", many);
  // An empty line and a line of two spaces: the file has bytes but no entry.
  dir.Write("empty.lst", "\r\n  \r\n");
  fs::create_directory(dir.File("folder.lst"));
  const RunResult fixed = Fix(dir, {"many.lst", "empty.lst", "folder.lst", "missing.lst"});
  EXPECT_EQ(ExitCode(fixed), 1);
  EXPECT_EQ(fixed.out, "");
  // One message per file in the order given: a file that fails does not stop those after it, and
  // any failure makes the status 1.
  EXPECT_EQ(fixed.err,
            "folkforge: many.lst: left as it is: it holds 32768 entries, more than the 32767 a list can hold; "
            "split it or leave some out\n"
            "folkforge: empty.lst: left as it is: it holds no entries; write at least one, one per line\n"
            "folkforge: folder.lst: not a regular file\n"
            "folkforge: missing.lst: No such file or directory\n");
  EXPECT_EQ(dir.Read("many.lst"), many);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"empty.lst", "folder.lst", "many.lst"}));
}

TEST(FixListTest, KeepsEveryTextFixesEveryLineEndAndSaysWhatIsLeft) {
  TempDir dir;
  const std::string old = " 7 \n\r\n  Ash wood \rBren\tner\r\n\r\nCallo\x1a way\nBren\tner\x1a";
  dir.Write("persnlty.lst", old);
  const RunResult fixed = Fix(dir, {"persnlty.lst"});
  EXPECT_EQ(ExitCode(fixed), 1);
  const std::string mended = "5\r\nAsh wood\r\nBren\tner\r\nCallo\r\nway\r\nBren\tner\r\n";
  EXPECT_EQ(dir.Read("persnlty.lst"), mended);
  EXPECT_EQ(dir.Read("persnlty.lst~"), old);
  EXPECT_EQ(
      fixed.out,
      "persnlty.lst: mended (the end-of-file mark (Ctrl-Z) dropped, line ends made CR LF, the count 7 \xE2\x86\x92 "
      "5, 2 empty or blank lines dropped, blanks trimmed on 2 lines, 1 Ctrl-Z inside a line made a line end), "
      "but 3 problems are left for you; the old file is " +
          fs::canonical(dir.path()).string() +
          "/persnlty.lst~\n"
          "  line 3: control character 0x09 at byte 5 (shown as '?' on a terminal, passed on raw to files); "
          "remove it\n"
          "  line 6: control character 0x09 at byte 5 (shown as '?' on a terminal, passed on raw to files); "
          "remove it\n"
          "  line 6: repeats line 3 ('Bren\\011ner'), which makes it twice as likely; delete one of them\n");
  // Run again, the fix has nothing to mend and says what is left.
  const RunResult again = Fix(dir, {"persnlty.lst"});
  EXPECT_EQ(ExitCode(again), 1);
  EXPECT_THAT(again.out, HasSubstr("persnlty.lst: left as it is, nothing to mend; 3 problems are left for you:\n"));
  // The second run must not make a new backup, or the original text would be lost under the mended
  // one.
  EXPECT_EQ(dir.Read("persnlty.lst~"), old);
}

// A list of many entries, lines ended by line feeds, and its mended form.
struct BigList {
  std::string old_bytes;
  std::string mended;
};

// The entries all differ and the count is right, so line ends are all there is to mend. The mended
// form is longer by one byte for each line, count included: for 2 entries, 14 bytes become 17.
BigList ManyEntries(int entries) {
  BigList list{std::to_string(entries) + "\n", std::to_string(entries) + "\r\n"};
  for (int k = 0; k < entries; ++k) {
    const std::string entry = "Name" + std::to_string(k);
    list.old_bytes += entry + "\n";
    list.mended += entry + "\r\n";
  }
  return list;
}

// Only the list and its backup: no temporary file of a fix is left.
std::vector<std::string> LeftOver(const std::string& folder) {
  std::vector<std::string> left;
  for (const std::string& name : Names(folder)) {
    // A leading dot is taken as the mark of a temporary file; directory_iterator itself skips "."
    // and "..", so they never show up here.
    if (name.starts_with(".")) {
      left.push_back(name);
    }
  }
  return left;
}

// As a member of the list's group in a shared campaign folder: the owner cannot be kept, the
// group and mode are, and the report says so.
TEST(FixListTest, AGroupMemberKeepsTheGroupAndTheMode) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "takes on other users with setpriv, which needs root";
  }
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  fs::create_directory(dir.File("camp"));
  // chown takes bare numbers, so the ids need no accounts on the machine.
  ASSERT_EQ(chown(dir.File("camp").c_str(), 2001, 3000), 0);
  ASSERT_EQ(chmod(dir.File("camp").c_str(), 0775), 0);
  dir.Write("camp/s.lst", kLineFeeds);
  ASSERT_EQ(chown(dir.File("camp/s.lst").c_str(), 2001, 3000), 0);
  ASSERT_EQ(chmod(dir.File("camp/s.lst").c_str(), 0664), 0);
  // User and primary group are both 2002, so group 3000 can come in only through the supplementary
  // groups passed here. The outsider has to run first: once the member has mended the list, there
  // would be nothing left to refuse.
  const auto as = [&](const std::string& groups) {
    return RunBinary("/usr/bin/setpriv", dir.path(),
                     RunOptions{.args = {"--reuid=2002", "--regid=2002", "--groups=" + groups, ProgramForAnyUser(),
                                         "--fix-list", dir.File("camp/s.lst")}});
  };
  // Neither owner nor group can be kept by one outside the group: left as it was.
  const RunResult outsider = as("4000");
  EXPECT_EQ(ExitCode(outsider), 1) << outsider.out;
  EXPECT_THAT(outsider.err, HasSubstr("left as it is: Permission denied"));
  const RunResult member = as("3000");
  EXPECT_EQ(ExitCode(member), 0) << member.err;
  EXPECT_THAT(member.out, HasSubstr("note: the mended file belongs to user 2002, not 2001"));
  struct stat info {};
  ASSERT_EQ(stat(dir.File("camp/s.lst").c_str(), &info), 0);
  // A new file would normally get the writer's primary group, 2002, so 3000 shows that the group
  // was set on purpose.
  EXPECT_EQ(info.st_gid, 3000U);
  // The mask drops the file type but keeps the setuid, setgid and sticky bits, so a stray one of
  // those would fail too.
  EXPECT_EQ(info.st_mode & 07777U, 0664U);
  EXPECT_EQ(dir.Read("camp/s.lst"), kMended);
  EXPECT_EQ(LeftOver(dir.File("camp")), std::vector<std::string>{});
}

// The owner where the group cannot be kept: a group the user is no member of.
TEST(FixListTest, WhereNeitherOwnerNorGroupCanBeKeptTheListIsLeft) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "takes on other users with setpriv, which needs root";
  }
  TempDir dir;
  // Folder and file are open to everyone, so permission is not what stops the fix: without group
  // 3000, user 2002 can give a new file neither the old owner nor the old group.
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  dir.Write("s.lst", kLineFeeds);
  ASSERT_EQ(chown(dir.File("s.lst").c_str(), 2001, 3000), 0);
  ASSERT_EQ(chmod(dir.File("s.lst").c_str(), 0666), 0);
  const RunResult fixed = RunBinary("/usr/bin/setpriv", dir.path(),
                                    RunOptions{.args = {"--reuid=2002", "--regid=2002", "--clear-groups",
                                                        ProgramForAnyUser(), "--fix-list", "s.lst"}});
  EXPECT_EQ(ExitCode(fixed), 1) << fixed.out;
  EXPECT_THAT(fixed.err, HasSubstr("s.lst: left as it is: it belongs to user 2001 and group 3000, and a new file "
                                   "written by this user can keep neither"));
  EXPECT_EQ(dir.Read("s.lst"), kLineFeeds);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"s.lst"});
}

// A shell command's exit status, its output in out.
int Shell(const std::string& command, std::string* out = nullptr) {
  const RunResult run = RunBinary("/bin/sh", "/", RunOptions{.args = {"-c", command}});
  if (out != nullptr) {
    *out = run.out;
  }
  return ExitCode(run);
}

TEST(FixListTest, AclEntriesAndExtendedAttributesAreKept) {
  TempDir dir;
  dir.Write("a.lst", kLineFeeds);
  const std::string file = dir.File("a.lst");
  if (access("/usr/bin/setfacl", X_OK) != 0 || access("/usr/bin/setfattr", X_OK) != 0) {
    GTEST_SKIP() << "needs setfacl and setfattr (the acl and attr packages)";
  }
  // These commands set up the test and probe the file system at once: where either fails, the test
  // is skipped.
  if (Shell("setfacl -m u:2001:rw '" + file + "' 2>/dev/null") != 0 ||
      Shell("setfattr -n user.campaign -v winter '" + file + "' 2>/dev/null") != 0) {
    GTEST_SKIP() << "the file system under " << dir.path() << " keeps no ACL or user attributes";
  }
  // This must follow setfacl -m, which recalculates the mask and would widen it to rw- again. The
  // entry for user 2001 still reads rw- while the mask allows only r--, so a fix that rebuilt the
  // mask from the entries would be caught.
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);  // group bits, and so the ACL mask, r--
  // getfacl -c leaves out its header, and grep removes the comment line of getfattr, so just the
  // entries and attributes are compared.
  const auto acl = [&] {
    std::string text;
    EXPECT_EQ(Shell("getfacl -c '" + file + "' && getfattr -d '" + file + "' | grep -v '^#'", &text), 0);
    return text;
  };
  const std::string before = acl();
  // Without these two checks, a before and after that both lacked the entries would count as
  // equal.
  ASSERT_THAT(before, HasSubstr("user:2001:rw-"));
  ASSERT_THAT(before, HasSubstr("user.campaign=\"winter\""));
  const RunResult fixed = Fix(dir, {"a.lst"});
  EXPECT_EQ(ExitCode(fixed), 0) << fixed.err;
  EXPECT_EQ(dir.Read("a.lst"), kMended);
  EXPECT_EQ(acl(), before);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
}

TEST(FixListTest, AListWithASecondHardLinkIsLeftWithItsLinkCount) {
  TempDir dir;
  dir.Write("a.lst", kLineFeeds);
  // Both names now lead to the same file. Putting a new file under one of them would leave the
  // other with the old text and part the two.
  ASSERT_EQ(link(dir.File("a.lst").c_str(), dir.File("other.lst").c_str()), 0);
  const RunResult fixed = Fix(dir, {"a.lst"});
  EXPECT_EQ(ExitCode(fixed), 1);
  EXPECT_THAT(fixed.err, HasSubstr("a.lst: left as it is: it has 2 names (hard links)"));
  EXPECT_EQ(dir.Read("a.lst"), kLineFeeds);
  EXPECT_EQ(dir.Read("other.lst"), kLineFeeds);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.lst", "other.lst"}));
}

// With room for the old text but not the new, the fix fails before anything is touched: the
// list, and the backup of an earlier fix, stay as they were.
TEST(FixListTest, AFailedFixLeavesTheListAndTheOlderBackup) {
  TempDir dir;
  // With 260 entries the old text is 1974 bytes; 261 more carriage returns make 2235. The limit of
  // 2048 lies between them.
  const BigList list = ManyEntries(260);  // just under 2 kB with line feeds, just over mended
  ASSERT_LT(list.old_bytes.size(), 2048U);
  ASSERT_GT(list.mended.size(), 2048U);
  dir.Write("a.lst", list.old_bytes);
  dir.Write("a.lst~", "older backup\r\n");
  // ulimit -f counts blocks of 512 bytes, so 4 allows 2048 bytes per file. The limit survives exec
  // and holds for the program. The expected "File too large" also means that the signal sent on
  // passing the limit must not end the run.
  const RunResult fixed =
      RunBinary("/bin/sh", dir.path(),
                RunOptions{.args = {"-c", R"(ulimit -f 4; exec "$0" "$@")", kProgram, "--fix-list", "a.lst"}});
  EXPECT_EQ(ExitCode(fixed), 1) << fixed.out;
  EXPECT_THAT(fixed.err, HasSubstr("a.lst: left as it is: cannot write "));
  EXPECT_THAT(fixed.err, HasSubstr("File too large"));
  EXPECT_EQ(dir.Read("a.lst"), list.old_bytes);
  // The old text would fit under the limit, so a fix that replaced the backup before writing the
  // new list would have lost this one.
  EXPECT_EQ(dir.Read("a.lst~"), "older backup\r\n");
  EXPECT_EQ(LeftOver(dir.path()), std::vector<std::string>{});
}

// A break at any moment of a fix: the list old or new and whole, the backup the old text or
// absent, no temporary file, and the run ended by that break.
TEST(FixListTest, ABreakAtAnyMomentLeavesTheListWholeAndNoTemporaryFile) {
  // Each run draws new delays; the seed goes into the trace of a failure so that the same delays
  // can be drawn again.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Under the limit of 32767 entries, yet nearly 289 kB to read and write, which gives the signal
  // time to land in the middle of the work.
  const BigList list = ManyEntries(30000);
  for (int round = 0; round < 24; ++round) {
    TempDir dir;
    dir.Write("a.lst", list.old_bytes);
    // Over 24 rounds each of the three signals has 8 turns.
    const int signal_number = std::array{SIGINT, SIGTERM, SIGHUP}[static_cast<std::size_t>(round % 3)];
    // Microseconds, from none to 50 ms, so the signal may strike before the program has started,
    // during the fix or after it.
    const auto delay = std::uniform_int_distribution<int>(0, 50000)(random);
    pid_t child = -1;
    {
      // The inner block ends the hold in both processes, in the child only after
      // DefaultSignalsForExec() has run.
      const SignalsHeldOverFork held;
      child = fork();
      if (child == 0) {
        DefaultSignalsForExec();
      }
    }
    ASSERT_GE(child, 0);
    // The child leaves only through execl or _exit: returning would run the rest of the test a
    // second time and destroy its copy of dir. The codes 126 and 127 are neither 0 nor a signal,
    // so a failed start fails the status check below.
    if (child == 0) {
      if (chdir(dir.path().c_str()) != 0) {
        _exit(126);
      }
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execl(kProgram.c_str(), kProgram.c_str(), "--fix-list", "a.lst", static_cast<char*>(nullptr));
      _exit(127);
    }
    usleep(static_cast<useconds_t>(delay));
    // The child has not been waited for yet, so its process id cannot have passed to another
    // process, even if it has already finished.
    kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    SCOPED_TRACE("round " + std::to_string(round) + ", signal " + std::to_string(signal_number) + " after " +
                 std::to_string(delay) + " us");
    // Either the run was ended by the very signal sent, not by an exit code of its own, or it
    // finished with 0 before the signal counted.
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == signal_number) ||
                (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << status;
    const std::string now = dir.Read("a.lst");
    // Compared inside EXPECT_TRUE so that a failure prints the size and not two texts of hundreds
    // of kilobytes.
    EXPECT_TRUE(now == list.old_bytes || now == list.mended) << "the list is neither old nor new: " << now.size();
    if (dir.Exists("a.lst~")) {
      EXPECT_TRUE(dir.Read("a.lst~") == list.old_bytes) << "the backup is not the old list";
    }
    EXPECT_EQ(LeftOver(dir.path()), std::vector<std::string>{});
  }
}

}  // namespace
