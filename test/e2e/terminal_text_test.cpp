// List text at a terminal: a list entry that holds a title sequence, a clear and a colour
// reaches the terminal as '?' marks, at the table and in prep mode; piped, its bytes pass as
// they are.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/pty_session.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;
using ::testing::HasSubstr;
using ::testing::Not;

// The leading ESC and the closing BEL are the two control bytes here; the text between them is
// printable.
const std::string kTitle = "\x1b]2;PWNED\x07";
const std::string kClearInText = "\x1b[2J";
const std::string kRed = "\x1b[31m";
// The sequences sit between pieces of an ordinary name, so the tests also see that the text around
// each one survives.
const std::string kHostile = "Ash" + kTitle + "wood" + kClearInText + "Bren" + kRed + "ner";
// One mark per control byte: ESC and BEL each become '?', and the printable rest of a sequence
// stays, so ESC [2J reads "?[2J".
const std::string kShown = "Ash?]2;PWNED?wood?[2JBren?[31mner";
// The screen's own clear, which stays.
const std::string kScreenClear = "\x1b[0m\x1b[H\x1b[2J";

class TerminalTextTest : public testing::Test {
 protected:
  TerminalTextTest() {
    WriteFixtureLists(dir_);
    // Written after WriteFixtureLists, so that no fixture list of the same name can replace these
    // two.
    dir_.Write("lastname.lst", "1\r\n" + kHostile + "\r\n");
    // C2 9B is U+009B in UTF-8, a one-character form of ESC [. The literal is split after it
    // because a hex escape takes in each hex digit that follows, so the 1 of "1m" would join it.
    dir_.Write("persnlty.lst", "1\r\n" + kHostile +
                                   "\xc2\x9b"
                                   "1m\r\n");
  }

  // No byte of the entries' controls beyond the screen's own clears.
  static void ExpectNoListControls(std::string out) {
    // The whole three-part clear is what gets erased, so a bare ESC [2J from a list entry stays
    // and fails the checks below.
    for (std::size_t at = out.find(kScreenClear); at != std::string::npos; at = out.find(kScreenClear)) {
      out.erase(at, kScreenClear.size());
    }
    EXPECT_THAT(out, Not(HasSubstr("\x1b"))) << Printable(out);
    EXPECT_THAT(out, Not(HasSubstr("\x07")));
    EXPECT_THAT(out, Not(HasSubstr("\xc2\x9b")));
  }

  TempDir dir_;
};

TEST_F(TerminalTextTest, AtTheTableTheTerminalGetsQuestionMarks) {
  PtySession session(kProgram, dir_.path(),
                     {.stdout_path = {},
                      .env = {},
                      .typed_ahead = {},
                      .background = false,
                      .args = {"--lists", dir_.path(), "--seed", "1"}});
  ASSERT_TRUE(session.WaitFor("Press ENTER to continue."));
  session.Send("\r");
  ASSERT_TRUE(session.WaitFor("Choice: "));
  session.Send("1\r");
  // WaitFor moves past its match, so these two waits also require the name to come before the
  // personality.
  ASSERT_TRUE(session.WaitFor("NAME: " + kShown + ", guyname"));
  // The two bytes C2 9B give a single '?', the one before "1m".
  ASSERT_TRUE(session.WaitFor("PERSONALITY: " + kShown + "?1m\r\n"));
  session.Send("\r");
  ASSERT_TRUE(session.WaitFor("Choice: "));
  session.Send("0\r");
  EXPECT_EQ(DescribeStatus(session.Wait()), DescribeStatus(0));
  // Checked after the exit, so that the program's last output is covered too.
  ExpectNoListControls(session.Output());
}

TEST_F(TerminalTextTest, PipedTheBytesPassAsTheyAre) {
  const RunResult run = RunBinary(kProgram, dir_.path(),
                                  RunOptions{.input = "k1\nk0\n", .args = {"--lists", dir_.path(), "--seed", "1"}});
  EXPECT_EQ(ExitCode(run), 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("NAME: " + kHostile + ", "));
  EXPECT_THAT(run.out, HasSubstr("PERSONALITY: " + kHostile +
                                 "\xc2\x9b"
                                 "1m\r\n"));
}

TEST_F(TerminalTextTest, PrepModeAtATerminalAndPiped) {
  PtySession session(kProgram, dir_.path(),
                     {.stdout_path = {},
                      .env = {},
                      .typed_ahead = {},
                      .background = false,
                      .args = {"--lists", dir_.path(), "-n", "2", "1"}});
  ASSERT_TRUE(session.WaitFor("NAME: " + kShown + ", "));
  ASSERT_TRUE(session.WaitFor("PERSONALITY: " + kShown + "?1m"));
  EXPECT_EQ(DescribeStatus(session.Wait()), DescribeStatus(0));
  ExpectNoListControls(session.Output());

  const RunResult piped = RunBinary(kProgram, dir_.path(), RunOptions{.args = {"--lists", dir_.path(), "1"}});
  EXPECT_EQ(ExitCode(piped), 0) << piped.err;
  EXPECT_THAT(piped.out, HasSubstr("NAME: " + kHostile + ", "));
  // The line ends in a bare \n here, where the piped run at the table expects \r\n.
  EXPECT_THAT(piped.out, HasSubstr("PERSONALITY: " + kHostile +
                                   "\xc2\x9b"
                                   "1m\n"));
}

}  // namespace
