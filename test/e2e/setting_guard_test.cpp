// A hostile setting file meets the real program: keys and brackets nested past what the TOML
// parser survives, controls in its messages and texts, columns that point at the byte that is
// wrong, and a file too big for the memory the run may take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using namespace testing_support;
using Args = std::vector<std::string>;

// A setting file and the message after "PATH:" that refuses it.
struct RefusedCase {
  const char* what;
  std::string toml;
  std::string message;
};

// Run by --setting in prep mode, a refused setting is status 2, its message and nothing else;
// found in the current folder, --help names it as the setting it cannot use.
void ExpectRefused(const RefusedCase& c) {
  TempDir dir;
  CopyShippedLists(dir);
  dir.Write("jobs.txt", "farmer\n");
  dir.Write("s.toml", c.toml);
  const RunResult run =
      RunBinary(kProgram, dir.path(), RunOptions{.args = {"--setting", "s.toml", "-s", "1", "-n", "1", "1"}});
  EXPECT_EQ(ExitCode(run), 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "folkforge: s.toml:" + c.message + "\n");
  EXPECT_FALSE(dir.Exists(kDumpName));
  dir.Write("folkforge.toml", c.toml);
  const RunResult help = RunBinary(kProgram, dir.path(), RunOptions{.args = {"--help"}});
  EXPECT_EQ(ExitCode(help), 0);
  EXPECT_NE(help.out.find("the setting cannot be used:\n  folkforge.toml:" + c.message + "\n"), std::string::npos)
      << help.out.substr(0, 3000);
  EXPECT_EQ(help.err, "");
}

class DeepSettingTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(DeepSettingTest, IsRefusedAtThePartThatGoesOverNotACrash) { ExpectRefused(GetParam()); }

const std::string kTooDeep = "keys nested more than 32 deep";

INSTANTIATE_TEST_SUITE_P(
    Shapes, DeepSettingTest,
    testing::Values(
        RefusedCase{"dotted key", Dotted(50'000) + " = 1\n", "1:65: " + kTooDeep},
        RefusedCase{"table header", "[" + Dotted(50'000) + "]\n", "1:66: " + kTooDeep},
        RefusedCase{"array of tables header", "[[" + Dotted(50'000) + "]]\n", "1:67: " + kTooDeep},
        RefusedCase{"dotted key in a choice", "[[choice]]\nuse = \"d-bee\"\n" + Dotted(50'000) + " = 1\n",
                    "3:65: " + kTooDeep},
        RefusedCase{"dotted key in an inline table",
                    "[[choice]]\nuse = \"d-bee\"\nx = { " + Dotted(50'000) + " = 1 }\n", "3:71: " + kTooDeep},
        RefusedCase{"arrays", "name = " + Repeated("[", 50'000) + Repeated("]", 50'000) + "\n",
                    "1:72: arrays and inline tables nested more than 64 deep"},
        RefusedCase{"a key just under the limit", "[[choice]]\nuse = \"d-bee\"\n" + Dotted(32) + " = 1\n",
                    "3:1: unknown key 'a' (known here: use, word, label, race, sex, sexes, last_names, first_names, "
                    "dice, rolls, height, weight, hit_points, bonus, drawn, share, personality, lines)"}),
    NameByWhat());

class HostileTextTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(HostileTextTest, IsRefusedWithEveryControlEscapedAndTheColumnOnTheByte) { ExpectRefused(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Texts, HostileTextTest,
    testing::Values(
        RefusedCase{"C1 control after a value", "name = \"a\" \xC2\x9B\n",
                    R"(1:12: Error while parsing key-value pair: expected a comment or whitespace, saw '\302\233')"},
        RefusedCase{"override in a quoted key defined twice", "\"x\xE2\x80\xAE\" = 1\n\"x\xE2\x80\xAE\" = 2\n",
                    R"(2:1: Error while parsing key-value pair: cannot redefine existing integer '"x\342\200\256"')"},
        RefusedCase{"quoted key defined twice, as written", "\"abab\" = 1\n\"abab\" = 2\n",
                    R"(2:1: Error while parsing key-value pair: cannot redefine existing integer '"abab"')"},
        RefusedCase{"override in a race", "[[choice]]\nuse = \"male-elf\"\nrace = \"Elf\\u202E\"\n",
                    "3:8: 'race' holds a control character"},
        RefusedCase{"line separator in a race", "[[choice]]\nuse = \"male-elf\"\nrace = \"Elf\xE2\x80\xA8x\"\n",
                    "3:8: 'race' holds a control character"},
        RefusedCase{"isolate in a sex", "[[choice]]\nuse = \"male-elf\"\nsex = \"M\\u2066\"\n",
                    "3:7: 'sex' holds a control character"},
        RefusedCase{"line separator in a label", "[[line]]\nlabel = \"JOB\\u2028\"\nlist = \"jobs.txt\"\n",
                    "2:9: 'label' holds a control character"},
        RefusedCase{"ill-formed byte after an accent", "name = \"\xC3\xA9\xFF\"\n",
                    "1:10: Encountered invalid utf-8 sequence"},
        RefusedCase{"string the file ends in", "name = \"Salt\xC3\xA9marsh",
                    "1:8: Error while parsing string: encountered end-of-file"}),
    NameByWhat());

// A plain list's column counts characters: forty accents are eighty bytes, one too many at the
// fortieth character.
TEST(SettingGuardTest, APlainListsColumnCountsCharacters) {
  TempDir dir;
  CopyShippedLists(dir);
  dir.Write("jobs.txt", "farmer\n  " + Repeated("\xC3\xA9", 40) + "\n");
  dir.Write("s.toml", "[[line]]\nlabel = \"JOB\"\nlist = \"jobs.txt\"\n");
  const RunResult run = RunBinary(kProgram, dir.path(), RunOptions{.args = {"--setting", "s.toml", "-n", "1", "1"}});
  EXPECT_EQ(ExitCode(run), 2);
  EXPECT_EQ(run.err, "folkforge: jobs.txt:2:42: the entry is longer than 79 bytes\n");
}

// A setting the parser cannot hold in the memory a run may take ends with the status of no
// memory at start, never an abort.
TEST(SettingGuardTest, NoMemoryForTheSettingEndsWithStatus17) {
  if (kSanitized) {
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under a limit on memory";
  }
  TempDir dir;
  CopyShippedLists(dir);
  dir.Write("big.toml", "x = [" + Repeated("{},", 5'592'000) + "]\n");
  const RunResult run = RunBinary("/bin/sh", dir.path(),
                                  RunOptions{.args = {"-c", R"(ulimit -v 400000; exec "$0" "$@")", kProgram,
                                                      "--setting", "big.toml", "-n", "1", "1"}});
  EXPECT_EQ(ExitCode(run), 17) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.find("terminate"), std::string::npos) << run.err;
  EXPECT_TRUE(dir.Exists(kDumpName));
}

}  // namespace
