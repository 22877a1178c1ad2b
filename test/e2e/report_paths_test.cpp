// A path in a report shows as arguments do in usage errors: a folder named with a control
// sequence cannot act on the terminal the report reaches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace {

using namespace testing_support;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(ReportPathsTest, TheLogsNotKeptMessageEscapesItsPath) {
  TempDir dir;
  WriteFixtureLists(dir);
  std::filesystem::create_directory(dir.File("camp\x1b]0;PWNED\x07"));
  const RunResult full = RunBinary("/bin/sh", dir.path(),
                                   RunOptions{.input = "k3\nk3\nk0\n",
                                              .args = {"-c", R"(trap '' XFSZ; ulimit -f 0; exec "$0" "$@")", kProgram,
                                                       "--seed", "7", "--log", "camp\x1b]0;PWNED\x07/night.txt"}});
  EXPECT_EQ(ExitCode(full), 1);
  EXPECT_EQ(full.err, "folkforge: --log: camp\\033]0;PWNED\\007/night.txt: File too large, 2 sheets not kept\n");
  EXPECT_THAT(full.out, Not(HasSubstr("PWNED")));
}

// At the table the failure report goes to the screen: there too the folder shows as escapes.
TEST(ReportPathsTest, AtTheTableTheOpenReportEscapesItsPath) {
  TempDir dir;
  const std::string folder = dir.File("camp\x1b]0;PWNED\x07");
  std::filesystem::create_directories(folder + "/folkforge/lastname.lst");
  std::filesystem::create_directory(dir.File("cwd"));
  const RunResult run = RunBinary(kProgram, dir.File("cwd"),
                                  RunOptions{.input = "\n1\n", .env = {{"XDG_DATA_HOME", folder}}, .args = {}});
  EXPECT_EQ(ExitCode(run), 162);
  EXPECT_THAT(run.out, HasSubstr("Open : " + dir.path() +
                                 "/camp\\033]0;PWNED\\007/folkforge/lastname.lst. Dos Error "
                                 "Code 5\r\n"));
  EXPECT_THAT(run.out + run.err, Not(HasSubstr("\x1b]0")));
}

}  // namespace
