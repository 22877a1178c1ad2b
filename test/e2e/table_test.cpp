// At the table: the screen drawn again when the shell continues a stopped run, screens kept
// apart on a terminal that cannot clear, and notes for the night's log.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "support/pty_session.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;
using testing_support::PrintTo;

const std::string kFarewell = "Thankyou for using 'The Folkforge'.";

class TableTest : public ::testing::Test {
 protected:
  TableTest() { WriteFixtureLists(dir_); }

  PtySession& Start(std::vector<std::string> args = {}, std::map<std::string, std::string> env = {},
                    std::string stdout_path = {}) {
    session_.emplace(kProgram, dir_.path(),
                     PtyOptions{.stdout_path = std::move(stdout_path),
                                .env = std::move(env),
                                .typed_ahead = {},
                                .background = false,
                                .args = std::move(args)});
    return *session_;
  }

  RunResult Run(const std::vector<std::string>& args, const std::string& keys) const {
    return RunBinary(kProgram, dir_.path(), RunOptions{.input = keys, .args = args});
  }

  // The text sheets prep mode makes for the seed and choices.
  [[nodiscard]] std::string Prep(const std::vector<std::string>& seed_and_choices) const {
    return PrepSheets(dir_.path(), seed_and_choices);
  }

  TempDir dir_;
  std::optional<PtySession> session_;
};

// Ctrl-Z (or a SIGSTOP from elsewhere), then fg from the shell that runs the program.
void StopAndBringBack(PtySession& session, int stop = SIGTSTP) {
  if (stop == SIGTSTP) {
    session.Send("\x1a");
  } else {
    session.SendSignal(stop);
  }
  int status = session.Wait();
  ASSERT_TRUE(WIFSTOPPED(status) && WSTOPSIG(status) == stop) << DescribeStatus(status);
  session.BringToForeground();
  status = session.Wait();
  ASSERT_TRUE(WIFCONTINUED(status)) << DescribeStatus(status);
}

// Until the program has set its key mode again after a continue: keys typed before would be
// echoed by the terminal itself.
void WaitForKeyMode(const PtySession& session) {
  for (int wait = 0; wait < 1000 && (session.SettingsNow().c_lflag & ECHO) != 0; ++wait) {
    usleep(10000);
  }
  ASSERT_EQ(session.SettingsNow().c_lflag & ECHO, 0U) << "the key mode was not set again";
}

// What the terminal has shown since the last clear.
std::string ScreenSinceClear(PtySession& session, const std::string& clear = kClear) {
  const std::string& all = session.Output();
  const std::size_t at = all.rfind(clear);
  return at == std::string::npos ? all : all.substr(at + clear.size());
}

enum class StopAt { kTitle, kMenuWithTypedText, kSheet };

struct RedrawCase {
  const char* what;
  StopAt at;
  int stop = SIGTSTP;
};

class RedrawTest : public TableTest, public ::testing::WithParamInterface<RedrawCase> {};

TEST_P(RedrawTest, TheScreenComesBackAsItWasAndPlayGoesOn) {
  PtySession& session = Start({"--seed", "7"});
  ASSERT_TRUE(session.WaitFor(kPausePrompt));
  if (GetParam().at != StopAt::kTitle) {
    session.Send("\r");
    ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  }
  if (GetParam().at == StopAt::kMenuWithTypedText) {
    session.Send("12\x7f");
    ASSERT_TRUE(session.WaitForNext("12\b \b"));
  }
  if (GetParam().at == StopAt::kSheet) {
    session.Send("3\r");
    ASSERT_TRUE(session.WaitFor(kPausePrompt));
  }
  const std::string screen = ScreenSinceClear(session);
  ASSERT_NO_FATAL_FAILURE(StopAndBringBack(session, GetParam().stop));
  // Erased text stays erased: the redraw shows what the screen showed, not how it got there.
  const std::string expected = GetParam().at == StopAt::kMenuWithTypedText ? Golden("menu.txt") + "1" : screen;
  ASSERT_TRUE(session.WaitForNext(kClear + expected));
  // Twice: the second stop is drawn back as well, and the typed text is still the line's.
  ASSERT_NO_FATAL_FAILURE(StopAndBringBack(session, GetParam().stop));
  ASSERT_TRUE(session.WaitForNext(kClear + expected));
  if (GetParam().at == StopAt::kMenuWithTypedText) {
    session.Send("\r");
    ASSERT_TRUE(session.WaitForNext("\r\n" + kClear + "NAME: "));
    ASSERT_TRUE(session.WaitFor(kPausePrompt));
  }
  session.Send("x");
  ASSERT_TRUE(session.WaitForNext(kClear + kClear + "Choose a Race and Gender\r\n"));
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Send("0\r");
  ASSERT_TRUE(session.WaitFor(kFarewell));
  const int status = session.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << DescribeStatus(status);
}

INSTANTIATE_TEST_SUITE_P(Table, RedrawTest,
                         ::testing::Values(RedrawCase{"AtTheTitle", StopAt::kTitle},
                                           RedrawCase{"AtTheMenuWithTypedText", StopAt::kMenuWithTypedText},
                                           RedrawCase{"UnderASheet", StopAt::kSheet},
                                           RedrawCase{"SigstopAtTheMenu", StopAt::kMenuWithTypedText, SIGSTOP}),
                         NameByWhat{});

// A screen longer than any the program draws, made of "?" lines: its end comes back, as much as
// a terminal can still show and more, and nothing that was not on it.
TEST_F(TableTest, AnOverlongScreenComesBackByItsEnd) {
  PtySession& session = Start();
  ASSERT_TRUE(session.WaitFor(kPausePrompt));
  session.Send("\r");
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  constexpr int kEmptyLines = 8000;
  session.Send(std::string(kEmptyLines, '\r'));
  std::string lines;
  for (int k = 0; k < kEmptyLines; ++k) {
    lines += "\r\n?";
  }
  ASSERT_TRUE(session.WaitForNext(lines));
  const std::string screen = ScreenSinceClear(session);
  const std::size_t stopped_at = session.Output().size();
  ASSERT_NO_FATAL_FAILURE(StopAndBringBack(session));
  ASSERT_NO_FATAL_FAILURE(WaitForKeyMode(session));
  session.Send("0\r");
  ASSERT_TRUE(session.WaitFor(kFarewell));
  EXPECT_EQ(session.Wait(), 0);
  const std::string after = session.Output().substr(stopped_at);
  ASSERT_EQ(after.substr(0, kClear.size()), kClear);
  const std::string redrawn = after.substr(kClear.size(), after.find("0\r\n" + kClear) - kClear.size());
  EXPECT_GT(redrawn.size(), 8000U);
  EXPECT_LT(redrawn.size(), screen.size());
  EXPECT_EQ(redrawn, screen.substr(screen.size() - redrawn.size()));
}

TEST_F(TableTest, RedirectedOutputGetsNoRedraw) {
  const std::string file = dir_.File("out.txt");
  PtySession& session = Start({"--seed", "7"}, {}, file);
  ASSERT_TRUE(session.WaitFor(kClear));
  // The pause waits; the title is in the file.
  for (int wait = 0; wait < 500 && dir_.Read("out.txt").find(kPausePrompt) == std::string::npos; ++wait) {
    usleep(10000);
  }
  ASSERT_NO_FATAL_FAILURE(StopAndBringBack(session));
  ASSERT_NO_FATAL_FAILURE(WaitForKeyMode(session));
  session.Send("x0\r");
  // The clears and the echo, and nothing drawn again.
  ASSERT_TRUE(session.WaitForNext(kClear + kClear + "0" + kClear + kClear));
  EXPECT_EQ(session.Wait(), 0);
  EXPECT_EQ(dir_.Read("out.txt"), Run({"--seed", "7"}, "x0\n").out);
}

// A terminal that cannot clear gets a line end at each clear, on the terminal only.
class CannotClearTest : public TableTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CannotClearTest, KeepsScreensApart) {
  PtySession& session = Start({}, {{"TERM", GetParam()}});
  ASSERT_TRUE(session.WaitForNext("\r\n                          The Folkforge\r\n"));
  ASSERT_TRUE(session.WaitFor(kPausePrompt));
  ASSERT_NO_FATAL_FAILURE(StopAndBringBack(session));
  ASSERT_TRUE(session.WaitForNext("\r\n                          The Folkforge\r\n"));
  ASSERT_TRUE(session.WaitFor(kPausePrompt));
  session.Send("x");
  ASSERT_TRUE(session.WaitForNext("\r\n\r\nChoose a Race and Gender\r\n"));
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Send("0\r");
  // One line end for each clear: after the choice, and before the farewell.
  ASSERT_TRUE(session.WaitForNext("0\r\n\r\n\r\nThankyou"));
  EXPECT_EQ(session.Wait(), 0);
  EXPECT_EQ(session.Output().find('\x1b'), std::string::npos) << Printable(session.Output());
}

INSTANTIATE_TEST_SUITE_P(Table, CannotClearTest, ::testing::Values("dumb", ""),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return *info.param == '\0' ? std::string("EmptyTerm") : std::string(info.param);
                         });

// The sheet as the log keeps it, with the note under its last line.
std::string WithNote(const std::string& sheet, const std::string& note) {
  return sheet.substr(0, sheet.size() - 1) + "NOTE: " + note + "\n\n";
}

// Only the log's sheets: the heading line and its empty line taken off.
std::string Sheets(const std::string& log) {
  const std::size_t end = log.find("\n\n");
  return end == std::string::npos ? log : log.substr(end + 2);
}

struct PipedNoteCase {
  const char* what;
  std::string typed;  // after n, up to the line feed
  std::string kept;   // the note in the log; empty for none
};

class PipedNoteTest : public TableTest, public ::testing::WithParamInterface<PipedNoteCase> {};

TEST_P(PipedNoteTest, StandsUnderItsSheet) {
  const PipedNoteCase& note = GetParam();
  // An elf with the note, a d-bee without.
  const RunResult run = Run({"--seed", "7", "--log", "night.txt"}, "k3\nn" + note.typed + "\n9\nn\n0\n");
  ASSERT_EQ(ExitCode(run), 0) << run.err;
  const std::string elf = Prep({"7", "3"});
  const std::string both = Prep({"7", "3", "9"});
  const std::string dbee = both.substr(elf.size());
  EXPECT_EQ(Sheets(dir_.Read("night.txt")), (note.kept.empty() ? elf : WithNote(elf, note.kept)) + dbee);
  // The screen: the pause, then the note's prompt on a line of its own, nothing echoed.
  const RunResult plain = Run({"--seed", "7"}, "k3\nx9\nx0\n");
  std::string expected = plain.out;
  for (std::size_t at = expected.find(kPausePrompt, expected.find(kPausePrompt) + 1); at != std::string::npos;
       at = expected.find(kPausePrompt, at + 1)) {
    expected.insert(at + kPausePrompt.size(), "\r\nNote: \r\n");
  }
  EXPECT_EQ(run.out, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PipedNoteTest,
                         ::testing::Values(PipedNoteCase{"Plain", "the north-gate guard", "the north-gate guard"},
                                           PipedNoteCase{"EmptyKeepsNone", "", ""},
                                           PipedNoteCase{"CrLfLineEnd", "owes 3 gold\r", "owes 3 gold"},
                                           PipedNoteCase{"ControlsShownAsQuestionMarks",
                                                         "a\x1b[2Jb\x07"
                                                         "c\x7f",
                                                         "a?[2Jb?c?"},
                                           PipedNoteCase{"TabIsASpace", "left\tright", "left right"},
                                           PipedNoteCase{"CutAfter79", std::string(79, 'x') + "yz",
                                                         std::string(79, 'x')}),
                         NameByWhat{});

// A note that does not fit on the disk is owned up to; the sheet keeps its empty line.
TEST_F(TableTest, ANoteThatCannotBeWrittenIsOwnedUpTo) {
  const std::string keys = "k3\nn" + std::string(60, 'x') + "\n0\n";
  const RunResult measure = Run({"--seed", "7", "--log", "measure.txt"}, "k3\nx0\n");
  ASSERT_EQ(ExitCode(measure), 0) << measure.err;
  // The heading and the sheet end 20 bytes before the limit of 512: the note cannot follow.
  const std::string before(512 - 20 - dir_.Read("measure.txt").size(), '#');
  dir_.Write("night.txt", before);
  RunOptions options{.input = keys};
  options.args = {"-c", R"(trap '' XFSZ; ulimit -f 1; exec "$0" "$@")", kProgram, "--seed", "7", "--log", "night.txt"};
  const RunResult run = RunBinary("/bin/sh", dir_.path(), options);
  EXPECT_EQ(run.err, "folkforge: --log: night.txt: File too large, 1 note not kept\n");
  EXPECT_EQ(ExitCode(run), 1);
  const std::string log = dir_.Read("night.txt");
  ASSERT_EQ(log.substr(0, before.size()), before);
  EXPECT_EQ(Sheets(log.substr(before.size())), Prep({"7", "3"}));
}

TEST_F(TableTest, WithoutALogNIsAnyKey) {
  const RunResult with_n = Run({"--seed", "7"}, "k3\nn0\n");
  EXPECT_EQ(ExitCode(with_n), 0) << with_n.err;
  EXPECT_EQ(with_n.out, Run({"--seed", "7"}, "k3\nx0\n").out);
  EXPECT_EQ(with_n.out.find("Note: "), std::string::npos);
}

TEST_F(TableTest, NotesTypedAtTheTerminal) {
  PtySession& session = Start({"--seed", "7", "--log", "night.txt"});
  ASSERT_TRUE(session.WaitFor(kPausePrompt));
  session.Send("\r");
  // Backspace edits, Enter keeps; Escape drops; capital N as n; another key no note.
  const std::string notes[] = {
      "N"
      "guarX\x7f"
      "d\r",
      "nlost\x1b", "x"};
  for (const std::string& keys : notes) {
    ASSERT_TRUE(session.WaitFor(kMenuPrompt));
    session.Send("3\r");
    ASSERT_TRUE(session.WaitFor(kPausePrompt));
    session.Send(keys.substr(0, 1));
    if (keys.size() > 1) {
      ASSERT_TRUE(session.WaitForNext("\r\nNote: "));
      session.Send(keys.substr(1));
    }
  }
  ASSERT_TRUE(session.WaitForNext(kClear + kClear + "Choose"));
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Send("0\r");
  ASSERT_TRUE(session.WaitFor(kFarewell));
  EXPECT_EQ(session.Wait(), 0);
  EXPECT_NE(session.Output().find("Note: guarX\b \bd\r\n" + kClear), std::string::npos) << Printable(session.Output());
  const std::string elves = Prep({"7", "3", "3", "3"});
  const std::string first = Prep({"7", "3"});
  EXPECT_EQ(Sheets(dir_.Read("night.txt")), WithNote(first, "guard") + elves.substr(first.size()));
}

TEST_F(TableTest, ANoteAfterAnotherRunAppendedTakesItsSheetAlong) {
  PtySession& session = Start({"--seed", "7", "--log", "night.txt"});
  ASSERT_TRUE(session.WaitFor(kPausePrompt));
  session.Send("\r");
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Send("3\r");
  ASSERT_TRUE(session.WaitFor(kPausePrompt));
  const RunResult other = Run({"--seed", "9", "--log", "night.txt"}, "k5\nx0\n");
  ASSERT_EQ(ExitCode(other), 0) << other.err;
  session.Send("nthe elf\r");
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  session.Send("0\r");
  ASSERT_TRUE(session.WaitFor(kFarewell));
  EXPECT_EQ(session.Wait(), 0);
  const std::string log = dir_.Read("night.txt");
  const std::string elf = Prep({"7", "3"});
  const std::string dwarf = Prep({"9", "5"});
  // Each run's heading and its sheet, then the elf again, under its own run's heading, with
  // its note.
  const std::size_t second = log.find("# folkforge", 1);
  const std::size_t third = log.find("# folkforge", second + 1);
  ASSERT_NE(third, std::string::npos) << log;
  EXPECT_EQ(Sheets(log.substr(0, second)), elf);
  EXPECT_EQ(Sheets(log.substr(second, third - second)), dwarf);
  EXPECT_EQ(log.substr(third), log.substr(0, log.find("\n\n") + 2) + WithNote(elf, "the elf"));
}

}  // namespace
