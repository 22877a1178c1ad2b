// Prep mode makes its sheets in batches, the entries of plain lists taken after the batch is
// drawn, those of lists that draw from others at once. No batch boundary shows: a run of N
// sheets is the first N sheets of any longer run with the same seed, and a run cut short by a
// break or a full disk leaves whole sheets, none of those it could keep lost.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_session.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;
using Args = std::vector<std::string>;

// Two rows, names from plain lists, and two lines: one a plain list's, one drawing from two
// lists of [lists], whose entries are taken at once while the others wait for their batch.
constexpr std::string_view kSetting = R"(name = "Batches"
[lists]
a = "a.txt"
b = "b.txt"

[[choice]]
word = "one"
label = "One"
race = "Folk"
sex = "Male"
last_names = "last.txt"
first_names = "first.txt"
dice = { IQ = 3, ME = 3, MA = 3, PS = 3, PP = 3, PE = 3, PB = 3, SPD = 3 }
height = { feet = 5, range = 18 }
weight = { base = 120, range = 90 }

[[choice]]
word = "two"
label = "Two"
race = "Hill folk"
sex = "Female"
last_names = "first.txt"
first_names = "last.txt"
dice = { IQ = 2, ME = 3, MA = 4, PS = 3, PP = 2, PE = 3, PB = 4, SPD = 3 }
height = { feet = 4, range = 12 }
weight = { base = 90, range = 60 }

[[line]]
label = "PAIR"
list = "pairs.txt"

[[line]]
label = "TRADE"
list = "a.txt"
)";

class PrepBatchTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteFixtureLists(dir_);
    dir_.Write("folkforge.toml", std::string(kSetting));
    dir_.Write("last.txt", "Ashdown\nBrook\nCarrow\nDunmore\nEllery\nFenwick\nGarrow\n");
    dir_.Write("first.txt", "Ada\nBran\nCora\nDell\nEmry\n");
    dir_.Write("a.txt", "Miller\nSmith\nTanner\nCooper\nMason\nWeaver\n");
    dir_.Write("b.txt", "of the ford\nfrom the hills\nby the mill\n");
    dir_.Write("pairs.txt", "{{a}} {{b}}\n{{b}}, {{a}}\n");
  }

  [[nodiscard]] Args PrepArgs(const std::string& format, std::size_t count) const {
    return {"--lists", dir_.path(), "--setting", dir_.File("folkforge.toml"), "-s", "21",
            "-f",      format,      "-n",        std::to_string(count),       "any"};
  }

  [[nodiscard]] std::string Prep(const std::string& format, std::size_t count, bool one_processor = false) const {
    const RunResult run =
        RunBinary(kProgram, dir_.path(), RunOptions{.args = PrepArgs(format, count), .one_processor = one_processor});
    EXPECT_EQ(ExitCode(run), 0) << run.err;
    return run.out;
  }

  TempDir dir_;
};

std::size_t Occurrences(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string_view::npos; at += what.size()) {
    ++n;
  }
  return n;
}

// The sheets in a format's output, counted by what each sheet has once and nothing else has.
std::size_t SheetsIn(const std::string& format, std::string_view out) {
  if (format == "text") {
    return Occurrences(out, "\n\n");
  }
  if (format == "csv") {
    const std::size_t rows = Occurrences(out, "\r\n");
    return rows == 0 ? 0 : rows - 1;  // the header
  }
  if (format == "markdown") {
    return Occurrences(out, "### ");
  }
  return Occurrences(out, "\n");  // json and line: a sheet a line
}

const std::vector<std::string> kFormats = {"text", "json", "csv", "line", "markdown"};

// Every count from 1 to 9, each side of a batch (128 sheets) and of the batches the run fills
// in turn (3), and of the output's list of pieces (4096), against one long run.
TEST_F(PrepBatchTest, EveryCountIsThePrefixOfALongerRun) {
  constexpr std::size_t kLong = 4200;
  const std::vector<std::size_t> counts = {1,  2,   3,   4,   5,   6,   7,   8,    9,    15,  16,
                                           17, 127, 128, 129, 383, 384, 385, 4095, 4096, 4097};
  for (const std::string& format : kFormats) {
    SCOPED_TRACE(format);
    const std::string whole = Prep(format, kLong);
    ASSERT_EQ(SheetsIn(format, whole), kLong);
    // The line drawing from two lists shows in the sheets, or the test misses its path.
    EXPECT_NE(whole.find(" of the ford"), std::string::npos);
    for (const std::size_t count : counts) {
      SCOPED_TRACE(count);
      const std::string part = Prep(format, count);
      EXPECT_EQ(SheetsIn(format, part), count);
      EXPECT_TRUE(whole.starts_with(part)) << "a run of " << count << " sheets differs from the long run's first";
    }
  }
}

// On one processor the run finishes its batches itself, on two a second thread does: the same
// bytes either way.
TEST_F(PrepBatchTest, OneProcessorOrTwoMakeTheSameBytes) {
  for (const std::string& format : kFormats) {
    SCOPED_TRACE(format);
    for (const std::size_t count : {1, 385, 3000}) {
      EXPECT_TRUE(SameBytes(Prep(format, count, true), Prep(format, count))) << count << " sheets";
    }
  }
}

// A break while the sheets go into a pipe: what came out is some number of whole sheets, the
// very ones a run asked for that many makes.
TEST_F(PrepBatchTest, ABreakLeavesTheFirstSheetsWhole) {
  for (const bool one_processor : {false, true}) {
    for (const std::string& format : kFormats) {
      SCOPED_TRACE(format + (one_processor ? " on one processor" : ""));
      RunOptions options{.args = PrepArgs(format, 10'000'000), .one_processor = one_processor};
      options.signal_when = [](const std::string& out) { return out.size() >= 300'000; };
      options.signal_number = SIGTERM;
      const RunResult broken = RunBinary(kProgram, dir_.path(), options);
      EXPECT_TRUE(WIFSIGNALED(broken.status) && WTERMSIG(broken.status) == SIGTERM) << DescribeStatus(broken.status);
      const std::size_t sheets = SheetsIn(format, broken.out);
      ASSERT_GT(sheets, 0U);
      EXPECT_TRUE(SameBytes(broken.out, Prep(format, sheets))) << sheets << " sheets";
    }
  }
}

// A file-size limit inside a sheet: the file keeps every sheet that fits, and only those.
TEST_F(PrepBatchTest, AFullDiskKeepsEverySheetThatFits) {
  constexpr std::size_t kLimit = std::size_t{64} * 512;
  for (const bool one_processor : {false, true}) {
    for (const std::string& format : kFormats) {
      SCOPED_TRACE(format + (one_processor ? " on one processor" : ""));
      RunOptions options{.one_processor = one_processor};
      options.args = {"-c", R"(trap '' XFSZ; ulimit -f 64; exec > out; exec "$0" "$@")", kProgram};
      const Args prep = PrepArgs(format, 100'000);
      options.args.insert(options.args.end(), prep.begin(), prep.end());
      const RunResult full = RunBinary("/bin/sh", dir_.path(), options);
      EXPECT_EQ(full.err, "folkforge: write error: File too large\n");
      EXPECT_EQ(ExitCode(full), 1);
      const std::string written = dir_.Read("out");
      const std::size_t sheets = SheetsIn(format, written);
      ASSERT_GT(sheets, 0U);
      EXPECT_TRUE(SameBytes(written, Prep(format, sheets))) << sheets << " sheets";
      // One sheet more would not have fitted: none that could be kept was lost.
      EXPECT_GT(Prep(format, sheets + 1).size(), kLimit);
    }
  }
}

}  // namespace
