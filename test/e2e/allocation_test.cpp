// Nothing is taken from the heap after start-up: however many sheets a run shows, it
// allocates as often as a run that shows one.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using namespace testing_support;

const std::string kCountingProgram = FOLKFORGE_ALLOC_COUNT_BINARY;

// A key for the title, then a choice and a key for each sheet, then 0.
std::string SessionInput(const std::vector<int>& choices) {
  std::string input = "x";
  for (const int choice : choices) {
    input += std::to_string(choice) + "\nx";
  }
  return input + "0\n";
}

struct CountedRun {
  RunResult result;
  std::string allocations;
};

// The counting program run in dir, with its allocation report.
CountedRun RunCountedIn(const TempDir& dir, RunOptions options) {
  options.env["FOLKFORGE_ALLOCATION_REPORT"] = dir.File("allocations");
  CountedRun run{RunBinary(kCountingProgram, dir.path(), options), {}};
  run.allocations = dir.Read("allocations");
  return run;
}

CountedRun RunCounted(const std::string& input) {
  TempDir dir;
  WriteFixtureLists(dir);
  RunOptions options;
  options.input = input;
  return RunCountedIn(dir, options);
}

// Prep runs of 10 and of 10,000 sheets, in each format, allocate as often.
void ExpectAsOftenWhateverTheCount(
    const std::function<CountedRun(const std::string& count, const std::string& format)>& run_prep,
    const std::vector<std::string>& formats) {
  for (const std::string& format : formats) {
    SCOPED_TRACE(format);
    const CountedRun few = run_prep("10", format);
    const CountedRun many = run_prep("10000", format);
    ASSERT_EQ(ExitCode(few.result), 0) << few.result.err;
    ASSERT_EQ(ExitCode(many.result), 0) << many.result.err;
    ASSERT_FALSE(few.allocations.empty()) << "no allocation report was written";
    EXPECT_EQ(many.allocations, few.allocations);
  }
}

std::size_t Sheets(const std::string& transcript) {
  std::size_t count = 0;
  for (std::size_t at = transcript.find("NAME: "); at != std::string::npos; at = transcript.find("NAME: ", at + 1)) {
    ++count;
  }
  return count;
}

TEST(AllocationTest, FortySheetsAllocateAsOftenAsOne) {
  std::vector<int> forty_choices;
  forty_choices.reserve(40);
  for (int k = 0; k < 40; ++k) {
    forty_choices.push_back(k % 9 + 1);  // every race and gender, every list
  }
  const CountedRun one = RunCounted(SessionInput({1}));
  const CountedRun forty = RunCounted(SessionInput(forty_choices));

  ASSERT_EQ(ExitCode(one.result), 0) << one.result.err;
  ASSERT_EQ(ExitCode(forty.result), 0) << forty.result.err;
  ASSERT_EQ(Sheets(one.result.out), 1U);
  ASSERT_EQ(Sheets(forty.result.out), 40U);
  // The counter's own probe allocation shows that it counts at all.
  ASSERT_FALSE(one.allocations.empty()) << "no allocation report was written";
  EXPECT_GE(std::stoul(one.allocations), 1U);
  EXPECT_EQ(forty.allocations, one.allocations);
}

// Prep mode: the lists are read once and the sheets go through one fixed buffer, so a
// thousand times the sheets, of every choice and in every format, allocate no more often.
TEST(AllocationTest, PrepRunsAllocateAsOftenWhateverTheCount) {
  const auto run_prep = [](const std::string& count, const std::string& format) {
    TempDir dir;
    WriteFixtureLists(dir);
    RunOptions options;
    options.stdout_path = "/dev/null";
    options.args = {"--lists", dir.path(), "--seed", "3", "-f", format, "-n", count};
    for (int choice = 1; choice <= 9; ++choice) {
      options.args.push_back(std::to_string(choice));
    }
    return RunCountedIn(dir, options);
  };
  ExpectAsOftenWhateverTheCount(run_prep, {"text", "json", "csv"});
}

// A setting's own twelve attributes, each rolled 4d6kh3 (four dice drawn, sorted, three kept):
// the dice are parsed once, so their draws and sorts take nothing from the heap either.
TEST(AllocationTest, TwelveKeepDropAttributesAllocateAsOftenWhateverTheCount) {
  const auto run_prep = [](const std::string& count, const std::string& format) {
    TempDir dir;
    WriteFixtureLists(dir);
    dir.Write("folkforge.toml",
              "attributes = [\"STR\", \"DEX\", \"CON\", \"INT\", \"WIS\", \"CHA\", \"LUCK\", \"WIT\", "
              "\"GRIT\", \"NERVE\", \"GRACE\", \"LORE\"]\n"
              "roll = \"4d6kh3\"\n"
              "hit_points = \"CON + 1d6\"\n"
              "[[choice]]\nword = \"one\"\nlabel = \"One\"\nrace = \"Folk\"\nsex = \"Male\"\n"
              "last_names = \"last.txt\"\nfirst_names = \"first.txt\"\n"
              "height = { feet = 5, range = 18 }\nweight = { base = 120, range = 90 }\n"
              "[[choice]]\nword = \"two\"\nlabel = \"Two\"\nrace = \"Folk\"\nsex = \"Female\"\n"
              "last_names = \"last.txt\"\nfirst_names = \"first.txt\"\nrolls = { LUCK = \"5d6dl2\" }\n"
              "height = \"54 + 2d10\"\nweight = \"HEIGHT + 1d20\"\n"
              "[[line]]\nlabel = \"AGE\"\nroll = \"4d6kl2 + 14\"\n");
    dir.Write("last.txt", "Ashdown\nBrook\nCarrow\n");
    dir.Write("first.txt", "Ada\nBran\nCora\n");
    RunOptions options;
    options.stdout_path = "/dev/null";
    options.args = {"--lists", dir.path(), "--setting", dir.File("folkforge.toml"), "--seed", "3", "-f", format,
                    "-n",      count,      "any"};
    return RunCountedIn(dir, options);
  };
  ExpectAsOftenWhateverTheCount(run_prep, {"text", "json", "csv", "line", "markdown"});
}

TEST(AllocationTest, CountingLeavesTheDialogueAlone) {
  const std::string input = SessionInput({2, 9, 5});
  TempDir dir;
  WriteFixtureLists(dir);
  const RunResult plain = RunBinary(kFixedClockProgram, dir.path(), {input});
  const CountedRun counted = RunCounted(input);
  EXPECT_EQ(counted.result.out, plain.out);
  EXPECT_EQ(counted.result.err, plain.err);
  EXPECT_EQ(counted.result.status, plain.status);
}

}  // namespace
