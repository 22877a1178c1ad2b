// The real program with piped input: every byte of standard output compared.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using namespace testing_support;
using testing_support::PrintTo;

// These strings are initialised from top to bottom, and kOpening is put together from three of
// them, so it has to stay below them.
const std::string kTitle = Golden("title.txt");
const std::string kMenu = Golden("menu.txt");
const std::string kFarewell = Golden("farewell.txt");
const std::string kPause = "Press ENTER to continue.";
// In the transcripts this stands once for each line read at the menu, end of input included. A
// choice taken from what is left of a line already read has none before it, which is how a
// transcript shows whether a new read took place.
const std::string kLineEnd = "\r\n";
// The start of every run: the title, its pause, the first menu.
const std::string kOpening = kTitle + kPause + kMenu;
// 13:45:30.99 seeds the generator with 11152; the sheets in golden/ were worked out from that
// seed's draws by hand, in the order name, name, profile, dice, height, weight, hit die, trait.
const std::map<std::string, std::string> kQuarterToTwo = {{"FOLKFORGE_FIXED_TIME", "13:45:30.99"}};

// Each run gets a fresh folder with the fixture lists. An empty env leaves the fixed clock at
// midnight, while the default gives the time the golden sheets were worked out for.
RunResult RunWithFixtures(const std::string& input, const std::map<std::string, std::string>& env = kQuarterToTwo) {
  TempDir dir;
  WriteFixtureLists(dir);
  return RunBinary(kFixedClockProgram, dir.path(), RunOptions{.input = input, .env = env});
}

// The input's first character answers the pause after the title, and one more is needed for the
// pause after each sheet. What stands between them is read as menu lines.
struct TranscriptCase {
  const char* what;
  std::string input;
  std::string transcript;
};

class TranscriptTest : public testing::TestWithParam<TranscriptCase> {};

// Byte for byte, so line ends and the absence of any echo count too. A silent standard error and
// exit code 0 are part of a normal end, even when the input simply stops.
TEST_P(TranscriptTest, StandardOutputHoldsExactlyTheScreens) {
  const RunResult result = RunWithFixtures(GetParam().input);
  EXPECT_EQ(result.out, GetParam().transcript);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ExitCode(result), 0);
}

// In "k3 9  10\t0\nkkk" the first k leaves the title, one line gives four tokens, and the three
// last k's answer the pauses after the sheets of 3, 9 and 10; the 0 still waiting then quits. A
// negative number shows no sheet, so it uses up no pause key. In the long line the second sheet
// comes without a line end before it: the 81 ones give a large number and then a last token that
// reads as 1, both from a single read.
INSTANTIATE_TEST_SUITE_P(
    Dialogues, TranscriptTest,
    testing::Values(
        TranscriptCase{"end of input at the title", "", kOpening + kLineEnd + kFarewell},
        TranscriptCase{"quit at once", "k0\n", kOpening + kLineEnd + kFarewell},
        TranscriptCase{"a question mark on each line without a token", "k\n\n \t\n1F\nk0\n",
                       kOpening + kLineEnd + "?" + kLineEnd + "?" + kLineEnd + "?" + kLineEnd +
                           Golden("sheet_big_first_1345.txt") + kPause + kMenu + kLineEnd + kFarewell},
        TranscriptCase{"several tokens on one line, taken without a new read", "k3 9  10\t0\nkkk",
                       kOpening + kLineEnd + Golden("sheet_elf_1345.txt") + kPause + kMenu +
                           Golden("sheet_dbee_1345.txt") + kPause + kMenu + Golden("sheet_ten_1345.txt") + kPause +
                           kMenu + kFarewell},
        TranscriptCase{"end of input after a choice", "k3\n",
                       kOpening + kLineEnd + Golden("sheet_elf_1345.txt") + kPause + kMenu + kLineEnd + kFarewell},
        TranscriptCase{"a negative number shows the menu again", "k-5\n-32768 3\nk0\n",
                       kOpening + kLineEnd + kMenu + kLineEnd + kMenu + Golden("sheet_elf_1345.txt") + kPause + kMenu +
                           kLineEnd + kFarewell},
        // 81 characters are kept; the 82nd, a 0 that would have made 10, is dropped.
        TranscriptCase{"a line longer than 81 characters", "k" + std::string(81, '1') + "0\nkk0\n",
                       kOpening + kLineEnd + Golden("sheet_big_first_1345.txt") + kPause + kMenu +
                           Golden("sheet_human_after_1345.txt") + kPause + kMenu + kLineEnd + kFarewell},
        TranscriptCase{"a carriage return before the line feed is a separator", "k3\r\nk0\r\n",
                       kOpening + kLineEnd + Golden("sheet_elf_1345.txt") + kPause + kMenu + kLineEnd + kFarewell}),
    testing_support::NameByWhat());

// 65536 is 2 to the 16th, so its low 16 bits are 0 and it quits like a plain 0. Words, signed
// zeros and a lone minus sign end the run in the same way, without a sheet or a message.
TEST(PipedRunTest, TokensThatReadAsZeroQuit) {
  for (const std::string token : {"x", "abc", "+0", "-0", "65536", "-"}) {
    const RunResult result = RunWithFixtures("k" + token + "\n");
    EXPECT_EQ(result.out, kOpening + kLineEnd + kFarewell) << token;
    EXPECT_EQ(ExitCode(result), 0) << token;
  }
}

// After other sheets, choice 10 has its own golden file; here nothing has been made before it, so
// the expected sheet is a different one.
TEST(PipedRunTest, ChoiceTenBeforeAnyCharacterShowsZeros) {
  const RunResult result = RunWithFixtures("k10\nk0\n", {});  // midnight: seed 0
  EXPECT_EQ(result.out,
            kOpening + kLineEnd + Golden("sheet_ten_first_0000.txt") + kPause + kMenu + kLineEnd + kFarewell);
}

// One hundredth of a second is enough for another character. The third run repeats the second's
// time, which shows that the clock alone made the difference.
TEST(PipedRunTest, TheClockSeedsEachRun) {
  const RunResult noon = RunWithFixtures("k1\nk0\n", {{"FOLKFORGE_FIXED_TIME", "12:00:00.00"}});
  const RunResult later = RunWithFixtures("k1\nk0\n", {{"FOLKFORGE_FIXED_TIME", "12:00:00.01"}});
  const RunResult again = RunWithFixtures("k1\nk0\n", {{"FOLKFORGE_FIXED_TIME", "12:00:00.01"}});
  EXPECT_NE(noon.out, later.out);
  EXPECT_EQ(later.out, again.out);
}

// ERRORINF.$$$ is the file a failing run writes its report to. A run that ends well must neither
// empty nor remove one that is already there.
TEST(PipedRunTest, ANormalEndLeavesAnEarlierDumpAlone) {
  TempDir dir;
  WriteFixtureLists(dir);
  dir.Write("ERRORINF.$$$", "from an earlier run");
  const RunResult result = RunBinary(kProgram, dir.path(), RunOptions{.input = "k1\nk0\n"});
  EXPECT_EQ(ExitCode(result), 0);
  EXPECT_EQ(dir.Read("ERRORINF.$$$"), "from an earlier run");
}

TEST(PipedRunTest, OutputThatCannotBeWrittenDoesNotStopTheProgram) {
  TempDir dir;
  WriteFixtureLists(dir);
  const std::string sheets = "k1\nk5\nk9\nk0\n";
  // Every write to /dev/full fails as on a full disk.
  const RunResult full = RunBinary(kProgram, dir.path(), RunOptions{.input = sheets, .stdout_path = "/dev/full"});
  EXPECT_EQ(ExitCode(full), 0);
  EXPECT_EQ(full.err, "");
  // Here the reader goes away instead, which by default ends a writing process with a signal. Exit
  // code 0 shows that the program outlives that as well.
  const RunOptions closed{.input = sheets, .close_stdout_early = true};
  const RunResult pipe = RunBinary(kProgram, dir.path(), closed);
  EXPECT_EQ(ExitCode(pipe), 0);
  EXPECT_EQ(pipe.err, "");
}

// The screen stops where the missing list is first needed, so these texts also pin the order in
// which lists are opened: last name, first name, and personality only after the rest of the sheet
// is shown.
struct MissingListCase {
  std::string missing;
  std::string screen_so_far;
};

TEST(ListFailureTest, AMissingListEndsTheProgramWithItsReport) {
  const std::vector<MissingListCase> cases = {
      {"lastname.lst", "NAME: "},
      {"guyname.lst", "NAME: lastname one, "},
      {"persnlty.lst", Golden("sheet_human_first_1345.txt")},
  };
  for (const MissingListCase& c : cases) {
    SCOPED_TRACE(c.missing);
    TempDir dir;
    WriteFixtureLists(dir);
    // A single entry makes the last name certain whatever the draw, as the second case's "lastname
    // one" requires. It is written before the unlink, since the first case has to remove this very
    // file.
    dir.Write("lastname.lst", "1\r\nlastname one\r\n");
    ASSERT_EQ(unlink(dir.File(c.missing).c_str()), 0);
    const RunResult result =
        RunBinary(kFixedClockProgram, dir.path(), RunOptions{.input = "k1\nk0\n", .env = kQuarterToTwo});
    EXPECT_EQ(result.out, kOpening + kLineEnd + c.screen_so_far + "Open : " + c.missing + ". Dos Error Code 2\r\n");
    EXPECT_EQ(result.err, "Runtime Error - ERRORINF.$$$ Created\r\n");
    // 162 is A2 in hexadecimal, the same code that the dump holds as 00A2.
    EXPECT_EQ(ExitCode(result), 162);
    const std::string dump = dir.Read("ERRORINF.$$$");
    // The code's part covers bytes 14 to 20 and the program's path starts at 21. Without this
    // check a shorter dump would make substr throw instead of failing with a clear message.
    ASSERT_GE(dump.size(), 21U);
    EXPECT_EQ(dump.substr(14, 7), " 00A2\r\n");
    // Byte 1A is the old DOS end-of-file mark and closes the dump.
    EXPECT_EQ(dump.substr(21), ProgramPath(kFixedClockProgram) + "\r\n\x1a");
  }
}

TEST(ListFailureTest, AListThatMayNotBeReadIsReportedAsAccessDenied) {
  TempDir dir;
  WriteFixtureLists(dir);
  // With no permission bits the file still exists, so the failure has to be told apart from a
  // missing list: code 5 below, not 2.
  ASSERT_EQ(chmod(dir.File("lastname.lst").c_str(), 0), 0);
  // Root reads anything: the run drops to an unprivileged user, who owns the folder for the dump.
  const int nobody = 65534;
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir.path().c_str(), nobody, nobody), 0);
  }
  if (access(kProgram.c_str(), X_OK) != 0) {
    GTEST_SKIP() << "the program cannot be run here";
  }
  // A uid of -1 stands for staying the current user, which is enough when the tests do not run as
  // root.
  const RunOptions options{.input = "k1\nk0\n", .uid = geteuid() == 0 ? nobody : -1};
  // The build folder may be closed to that user; the copy is open to all.
  const RunResult result = RunBinary(geteuid() == 0 ? ProgramForAnyUser() : kProgram, dir.path(), options);
  // These codes are taken to mean that the program was never started, so the test is skipped
  // rather than failed.
  if (ExitCode(result) == 125 || ExitCode(result) == 127) {
    GTEST_SKIP() << "an unprivileged user cannot run the program from this build folder";
  }
  // The label NAME: is already out when the list is opened, so the report continues on that line.
  EXPECT_EQ(result.out, kOpening + kLineEnd + "NAME: Open : lastname.lst. Dos Error Code 5\r\n");
  EXPECT_EQ(result.err, "Runtime Error - ERRORINF.$$$ Created\r\n");
  EXPECT_EQ(ExitCode(result), 162);
  EXPECT_TRUE(dir.Exists("ERRORINF.$$$"));
}

}  // namespace
