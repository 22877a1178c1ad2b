// --fix-list on the file system: a file in shape untouched, a symbolic link followed, the mode
// kept, and a folder or file it may not write left exactly as it was.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using namespace testing_support;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

constexpr int kNobody = 65534;
const std::string kLineFeeds = "3\nAshwood\nBrenner\nCalloway\n";
const std::string kMended = "3\r\nAshwood\r\nBrenner\r\nCalloway\r\n";

RunResult Fix(const TempDir& dir, const std::vector<std::string>& files, int uid = -1) {
  std::vector<std::string> args;
  for (const std::string& file : files) {
    args.push_back("--fix-list=" + file);
  }
  return RunBinary(kProgram, dir.path(), RunOptions{.uid = uid, .args = args});
}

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
  fs::create_symlink("../campaign/names.txt", dir.File("lists/lastname.lst"));
  const RunResult fixed = Fix(dir, {"lists/lastname.lst", "lists/lastname.lst"});
  EXPECT_EQ(ExitCode(fixed), 0) << fixed.err;
  EXPECT_THAT(fixed.out, HasSubstr("lists/lastname.lst: mended, 3 entries; the old file is " +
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
  ASSERT_EQ(geteuid(), 0U) << "this test drops to nobody and needs root to do so";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  // A read-only folder: the file is nobody's, the folder is not.
  dir.Write("lastname.lst", kLineFeeds);
  ASSERT_EQ(chown(dir.File("lastname.lst").c_str(), kNobody, kNobody), 0);
  // A read-only file in a folder nobody may write.
  fs::create_directory(dir.File("open"));
  ASSERT_EQ(chown(dir.File("open").c_str(), kNobody, kNobody), 0);
  dir.Write("open/guyname.lst", kLineFeeds);
  ASSERT_EQ(chmod(dir.File("open/guyname.lst").c_str(), 0444), 0);
  ASSERT_EQ(chown(dir.File("open/guyname.lst").c_str(), kNobody, kNobody), 0);
  const RunResult fixed = Fix(dir, {"lastname.lst", "open/guyname.lst"}, kNobody);
  EXPECT_EQ(ExitCode(fixed), 1);
  EXPECT_THAT(fixed.err, HasSubstr("folkforge: lastname.lst: left as it is: cannot write in "));
  EXPECT_THAT(fixed.err, HasSubstr("folkforge: open/guyname.lst: left as it is: Permission denied\n"));
  EXPECT_EQ(dir.Read("lastname.lst"), kLineFeeds);
  EXPECT_EQ(dir.Read("open/guyname.lst"), kLineFeeds);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"lastname.lst", "open"}));
  EXPECT_EQ(Names(dir.File("open")), std::vector<std::string>{"guyname.lst"});
}

// With standard output closed, neither list tool can tell what it found or did: both say so with
// status 1, and the fix touches nothing.
TEST(FixListTest, AClosedStandardOutputIsAWriteErrorAndNothingIsMended) {
  TempDir dir;
  WriteFixtureLists(dir);
  dir.Write("lastname.lst", kLineFeeds);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--fix-list", "lastname.lst"}, {"--lists", dir.path(), "--check-lists"}}) {
    std::vector<std::string> shell = {"-c", R"(exec >&-; exec "$0" "$@")", kProgram};
    shell.insert(shell.end(), args.begin(), args.end());
    const RunResult closed = RunBinary("/bin/sh", dir.path(), RunOptions{.args = shell});
    EXPECT_EQ(closed.err, "folkforge: write error: Bad file descriptor\n") << args[0];
    EXPECT_EQ(ExitCode(closed), 1) << args[0];
  }
  EXPECT_EQ(dir.Read("lastname.lst"), kLineFeeds);
  EXPECT_FALSE(dir.Exists("lastname.lst~"));
}

TEST(FixListTest, WhatItCannotMendIsLeftAsItIs) {
  TempDir dir;
  std::string many = "1\r\n";
  for (int k = 0; k < 32768; ++k) {
    many += "n" + std::to_string(k) + "\r\n";
  }
  dir.Write("many.lst", many);
  dir.Write("empty.lst", "\r\n  \r\n");
  fs::create_directory(dir.File("folder.lst"));
  const RunResult fixed = Fix(dir, {"many.lst", "empty.lst", "folder.lst", "missing.lst"});
  EXPECT_EQ(ExitCode(fixed), 1);
  EXPECT_EQ(fixed.out, "");
  EXPECT_EQ(fixed.err,
            "folkforge: many.lst: left as it is: it holds 32768 entries, more than the 32767 a list can hold; "
            "split it or leave some out\n"
            "folkforge: empty.lst: left as it is: it holds no entries; write at least one, one per line\n"
            "folkforge: folder.lst: not a regular file\n"
            "folkforge: missing.lst: No such file or directory\n");
  EXPECT_EQ(dir.Read("many.lst"), many);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"empty.lst", "folder.lst", "many.lst"}));
}

TEST(FixListTest, KeepsEveryTextAndFixesEveryLineEnd) {
  TempDir dir;
  const std::string old = " 7 \n\r\n  Ash wood \rBren\tner\r\n\r\n" + std::string(90, 'l') + "\nCallo\x1a way";
  dir.Write("persnlty.lst", old);
  const RunResult fixed = Fix(dir, {"persnlty.lst"});
  EXPECT_EQ(ExitCode(fixed), 1);
  const std::string mended = "4\r\nAsh wood\r\nBren\tner\r\n" + std::string(90, 'l') + "\r\nCallo\x1a way\r\n";
  EXPECT_EQ(dir.Read("persnlty.lst"), mended);
  EXPECT_EQ(dir.Read("persnlty.lst~"), old);
  EXPECT_EQ(fixed.out,
            "persnlty.lst: mended, 4 entries; the old file is " + fs::canonical(dir.path()).string() +
                "/persnlty.lst~\n"
                "  line 3: control character 0x09 at byte 5 (shown as '?' on a terminal, passed on raw to files); "
                "remove it\n"
                "  line 4: 90 bytes, 80 or more: it reads as 2 entries and pushes later lines out; shorten it to "
                "79 bytes\n"
                "  line 5: control character 0x1A at byte 6 (shown as '?' on a terminal, passed on raw to files); "
                "remove it\n");
}

}  // namespace
