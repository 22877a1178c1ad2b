// The real program at a pseudo-terminal: keys as a user types them, echo, breaks and stops,
// and the terminal left as it was found.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

#include "support/pty_session.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;
using testing_support::PrintTo;

const std::string kMenuTitle = "Choose a Race and Gender\r\n";
const std::string kHumanMale = "RACE: Human\r\nSEX: Male\r\n";
const std::string kFarewell = "Thankyou for using 'The Folkforge'.";

// The program sets its mode from a signal handler, so it is looked for until it shows.
::testing::AssertionResult SettingsBecome(const PtySession& session, const termios& wanted) {
  const auto deadline = std::chrono::steady_clock::now() + kPtyTimeout;
  for (;;) {
    ::testing::AssertionResult same = SameSettings(session.SettingsNow(), wanted);
    if (same || std::chrono::steady_clock::now() > deadline) {
      return same;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

class TerminalTest : public ::testing::Test {
 protected:
  TerminalTest() { WriteFixtureLists(dir_); }

  PtySession& Start(const PtyOptions& options = {}) {
    session_.emplace(kProgram, dir_.path(), options);
    return *session_;
  }

  // From the title to the menu prompt, with Enter at the pause.
  static void ReachMenuPrompt(PtySession& session) {
    ASSERT_TRUE(session.WaitFor(kPausePrompt));
    session.Send("\r");
    ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  }

  // 0 at the menu: the farewell, status 0, the terminal as it was found.
  static void QuitAndExpectCleanEnd(PtySession& session) {
    session.Send("0\r");
    ASSERT_TRUE(session.WaitForNext("0\r\n" + kClear));
    ASSERT_TRUE(session.WaitFor(kFarewell));
    ExpectCleanEnd(session);
  }

  // Status 0 and the terminal as it was found.
  static void ExpectCleanEnd(PtySession& session) {
    const int status = session.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << DescribeStatus(status);
    EXPECT_TRUE(SameSettings(session.SettingsNow(), session.SettingsBefore()));
  }

  TempDir dir_;
  std::optional<PtySession> session_;
};

TEST_F(TerminalTest, KeyModeWhileRunningAndTheTerminalRestoredAtTheEnd) {
  PtySession& session = Start();
  ASSERT_TRUE(session.WaitFor(kPausePrompt));
  const termios running = session.SettingsNow();
  EXPECT_EQ(running.c_lflag & ICANON, 0U) << "keys are not taken one at a time";
  EXPECT_EQ(running.c_lflag & ECHO, 0U) << "the terminal echoes on its own";
  EXPECT_NE(running.c_lflag & ISIG, 0U) << "Ctrl-C would no longer break";
  session.Send("\r");
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  QuitAndExpectCleanEnd(session);
}

// Keys typed at the menu prompt, what the screen shows of them, and what the program makes
// of the line.
struct LineCase {
  const char* name;
  std::string keys;
  std::string echo;
  std::string next;  // text that follows the line
  bool quits;
};

class LineEditingTest : public TerminalTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineEditingTest, EchoAndLine) {
  const LineCase& line = GetParam();
  PtySession& session = Start();
  ASSERT_NO_FATAL_FAILURE(ReachMenuPrompt(session));
  session.Send(line.keys);
  ASSERT_TRUE(session.WaitForNext(line.echo + "\r\n" + kClear));
  ASSERT_TRUE(session.WaitFor(line.next));
  if (line.quits) {
    ExpectCleanEnd(session);
  }
}

const std::string kDelete = "\x7f";
const std::string kCtrlU = "\x15";
const std::string kCtrlD = "\x04";
const std::string kEightySpaces(80, ' ');

INSTANTIATE_TEST_SUITE_P(
    TerminalTest, LineEditingTest,
    ::testing::Values(
        LineCase{"DeleteErasesOnScreenAndInTheLine", "12" + kDelete + "\r", "12\b \b", kHumanMale, false},
        LineCase{"BackspaceErasesOnScreenAndInTheLine", "12\b\r", "12\b \b", kHumanMale, false},
        LineCase{"ErasedThenRetyped", "12" + kDelete + "3\r", "12\b \b3", "NAME: \r\nRACE: \r\nSEX: \r\n", false},
        LineCase{"ErasedToEmptyThenZero", "12" + kDelete + kDelete + "0\r", "12\b \b\b \b0", kFarewell, true},
        LineCase{"EraseOnAnEmptyLineShowsNothing", kDelete + "1\r", "1", kHumanMale, false},
        LineCase{"CtrlUErasesTheLine", "55" + kCtrlU + "1\r", "55\b \b\b \b1", kHumanMale, false},
        LineCase{"TabShowsAsOneSpace", "\t1\r", " 1", kHumanMale, false},
        LineCase{"CursorKeyLeavesNothing", "1\x1b[D\r", "1", kHumanMale, false},
        LineCase{"FunctionKeyLeavesNothing", "1\x1bOP\r", "1", kHumanMale, false},
        LineCase{"CtrlDInsideALineIsIgnored", "1" + kCtrlD + "\r", "1", kHumanMale, false},
        LineCase{"CtrlDOnAnEmptyLineQuits", kCtrlD, "", kFarewell, true},
        LineCase{"EightyOneCharactersThenBell", kEightySpaces + "15\r", kEightySpaces + "1\a", kHumanMale, false}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// A key at a pause: taken whole, never shown, nothing of it left for the menu's line.
struct PauseKey {
  const char* name;
  std::string bytes;
};

enum class PauseAt { kTitleWaiting, kSheetTypedAhead };

const char* NameOf(PauseAt at) { return at == PauseAt::kTitleWaiting ? "AtTitle" : "TypedAhead"; }
void PrintTo(PauseAt at, std::ostream* out) { *out << NameOf(at); }

class PauseKeyTest : public TerminalTest, public ::testing::WithParamInterface<std::tuple<PauseKey, PauseAt>> {};

TEST_P(PauseKeyTest, EndsThePauseAsOneKey) {
  const auto& [key, at] = GetParam();
  PtySession& session = Start();
  if (at == PauseAt::kTitleWaiting) {
    ASSERT_TRUE(session.WaitFor(kPausePrompt));
    session.Send(key.bytes);
  } else {
    // The key comes in the same burst as the choice, as from a fast typist.
    ASSERT_NO_FATAL_FAILURE(ReachMenuPrompt(session));
    session.Send("1\r" + key.bytes);
    ASSERT_TRUE(session.WaitFor(kHumanMale));
    ASSERT_TRUE(session.WaitFor(kPausePrompt));
  }
  ASSERT_TRUE(session.WaitForNext(kClear + kClear + kMenuTitle));
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  QuitAndExpectCleanEnd(session);
}

INSTANTIATE_TEST_SUITE_P(TerminalTest, PauseKeyTest,
                         ::testing::Combine(::testing::Values(PauseKey{"Enter", "\r"}, PauseKey{"Letter", "x"},
                                                              PauseKey{"F1", "\x1bOP"}, PauseKey{"ArrowUp", "\x1b[A"},
                                                              PauseKey{"F5", "\x1b[15~"}, PauseKey{"Escape", "\x1b"},
                                                              PauseKey{"TwoByteCharacter", "\xc3\xa9"},
                                                              PauseKey{"CtrlD", kCtrlD}),
                                            ::testing::Values(PauseAt::kTitleWaiting, PauseAt::kSheetTypedAhead)),
                         [](const ::testing::TestParamInfo<std::tuple<PauseKey, PauseAt>>& info) {
                           return std::string(std::get<0>(info.param).name) + NameOf(std::get<1>(info.param));
                         });

TEST_F(TerminalTest, RedirectedOutputGetsScreensButNoClearsOrEcho) {
  const std::string screens = dir_.File("screens.txt");
  PtySession& session = Start({.stdout_path = screens, .env = {}, .typed_ahead = {}, .background = false});
  // The first clear shows the key mode is set, so keys typed now wait unseen.
  ASSERT_TRUE(session.WaitFor(kClear));
  session.Send("\r0\r");
  // Title pause, menu, the echoed choice, choice 0, farewell: the terminal gets no text.
  ASSERT_TRUE(session.WaitForNext(kClear + kClear + "0" + kClear + kClear));
  const int status = session.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << DescribeStatus(status);
  EXPECT_TRUE(SameSettings(session.SettingsNow(), session.SettingsBefore()));
  EXPECT_EQ(session.Output(), kClear + kClear + kClear + "0" + kClear + kClear) << Printable(session.Output());

  const std::string file = dir_.Read("screens.txt");
  EXPECT_EQ(file.find('\x1b'), std::string::npos) << Printable(file);
  EXPECT_NE(file.find(kPausePrompt), std::string::npos) << Printable(file);
  EXPECT_NE(file.find(kMenuTitle), std::string::npos) << Printable(file);
  EXPECT_NE(file.find(kMenuPrompt + "\r\n"), std::string::npos) << "the echo went to the file: " << Printable(file);
  EXPECT_NE(file.find(kFarewell), std::string::npos) << Printable(file);
}

TEST_F(TerminalTest, KeysTypedBeforeTheStartAreKept) {
  PtySession& session = Start({.stdout_path = {}, .env = {}, .typed_ahead = "\r0\r", .background = false});
  ASSERT_TRUE(session.WaitFor(kFarewell));
  ExpectCleanEnd(session);
}

TEST_F(TerminalTest, DumbTerminalGetsNoClears) {
  PtySession& session = Start({.stdout_path = {}, .env = {{"TERM", "dumb"}}, .typed_ahead = {}, .background = false});
  ASSERT_NO_FATAL_FAILURE(ReachMenuPrompt(session));
  session.Send("0\r");
  ASSERT_TRUE(session.WaitForNext("0\r\n"));
  ASSERT_TRUE(session.WaitFor(kFarewell));
  ExpectCleanEnd(session);
  EXPECT_EQ(session.Output().find('\x1b'), std::string::npos) << Printable(session.Output());
}

// A break ends the program at once, by the signal, leaving the terminal as it was found.
struct Break {
  const char* name;
  std::string key;  // typed, or empty to send the signal with kill()
  int signal_number;
};

enum class BreakAt { kPause, kMenuPrompt };

const char* NameOf(BreakAt at) { return at == BreakAt::kPause ? "AtPause" : "AtMenuPrompt"; }
void PrintTo(BreakAt at, std::ostream* out) { *out << NameOf(at); }

class BreakTest : public TerminalTest, public ::testing::WithParamInterface<std::tuple<Break, BreakAt>> {};

TEST_P(BreakTest, EndsAtOnceAndRestoresTheTerminal) {
  const auto& [brk, at] = GetParam();
  PtySession& session = Start();
  if (at == BreakAt::kPause) {
    ASSERT_TRUE(session.WaitFor(kPausePrompt));
  } else {
    ASSERT_NO_FATAL_FAILURE(ReachMenuPrompt(session));
  }
  if (brk.key.empty()) {
    session.SendSignal(brk.signal_number);
  } else {
    session.Send(brk.key);
  }
  const int status = session.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == brk.signal_number) << DescribeStatus(status);
  EXPECT_TRUE(SameSettings(session.SettingsNow(), session.SettingsBefore()));
  EXPECT_EQ(session.Output().find(kFarewell), std::string::npos);
  EXPECT_FALSE(dir_.Exists(kDumpName));
}

INSTANTIATE_TEST_SUITE_P(
    TerminalTest, BreakTest,
    ::testing::Combine(::testing::Values(Break{"CtrlC", "\x03", SIGINT}, Break{"CtrlBackslash", "\x1c", SIGQUIT},
                                         Break{"Sigterm", "", SIGTERM}, Break{"Sighup", "", SIGHUP}),
                       ::testing::Values(BreakAt::kPause, BreakAt::kMenuPrompt)),
    [](const ::testing::TestParamInfo<std::tuple<Break, BreakAt>>& info) {
      return std::string(std::get<0>(info.param).name) + NameOf(std::get<1>(info.param));
    });

// A fault of the program's own ends it as before, and gives the terminal back too.
INSTANTIATE_TEST_SUITE_P(Crashes, BreakTest,
                         ::testing::Combine(::testing::Values(Break{"Sigsegv", "", SIGSEGV},
                                                              Break{"Sigabrt", "", SIGABRT},
                                                              Break{"Sigbus", "", SIGBUS}),
                                            ::testing::Values(BreakAt::kMenuPrompt)),
                         [](const ::testing::TestParamInfo<std::tuple<Break, BreakAt>>& info) {
                           return std::string(std::get<0>(info.param).name) + NameOf(std::get<1>(info.param));
                         });

// Ctrl-Z stops the program with the terminal given back; on continuing it takes the
// terminal again and goes on where it was.
struct StopCase {
  const char* name;
  bool inside_line;  // at the menu with "1" typed, rather than at the title pause
};

class StopTest : public TerminalTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, StopsRestoredAndResumes) {
  const StopCase& stop = GetParam();
  PtySession& session = Start();
  if (stop.inside_line) {
    ASSERT_NO_FATAL_FAILURE(ReachMenuPrompt(session));
    session.Send("1");
    ASSERT_TRUE(session.WaitForNext("1"));
  } else {
    ASSERT_TRUE(session.WaitFor(kPausePrompt));
  }
  ASSERT_EQ(session.ForegroundGroup(), session.pid()) << "the program does not have the terminal";
  const termios running = session.SettingsNow();

  // Twice: the first stop must leave the second one handled as well.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("stop " + std::to_string(round));
    session.Send("\x1a");
    int status = session.Wait();
    ASSERT_TRUE(WIFSTOPPED(status) && WSTOPSIG(status) == SIGTSTP) << DescribeStatus(status);
    EXPECT_TRUE(SameSettings(session.SettingsNow(), session.SettingsBefore()));
    session.SendSignal(SIGCONT);
    status = session.Wait();
    ASSERT_TRUE(WIFCONTINUED(status)) << DescribeStatus(status);
    ASSERT_TRUE(SettingsBecome(session, running));
  }

  // Nothing was printed meanwhile, and the next key is taken as before the stop.
  if (stop.inside_line) {
    session.Send("\r");
    ASSERT_TRUE(session.WaitForNext("\r\n" + kClear));
    ASSERT_TRUE(session.WaitFor(kHumanMale));
    ASSERT_TRUE(session.WaitFor(kPausePrompt));
    session.Send("\r");
  } else {
    session.Send("x");
  }
  ASSERT_TRUE(session.WaitForNext(kClear + kClear + kMenuTitle));
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  QuitAndExpectCleanEnd(session);
}

INSTANTIATE_TEST_SUITE_P(TerminalTest, StopTest,
                         ::testing::Values(StopCase{"AtThePause", false}, StopCase{"InsideATypedLine", true}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// Stops, continues and resizes in a fast loop while keys come: no stop may nest inside another
// (thousands deep, that overflows the stack), and however the loop leaves the program, it goes
// on and ends with the terminal as it was found.
TEST_F(TerminalTest, AStopAndContinueStormNeverNestsAndTheTerminalIsRestored) {
  PtySession& session = Start();
  ASSERT_NO_FATAL_FAILURE(ReachMenuPrompt(session));
  const std::string keys[] = {"1\r", "\r", "2", "\x15"};
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // Random gaps, so that signals land at every point of the handlers.
  const std::uint32_t seed = DrawnTestSeed();
  SCOPED_TRACE("FOLKFORGE_TEST_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> gap(0, 200);
  for (unsigned round = 0; std::chrono::steady_clock::now() < until; ++round) {
    session.SendSignal(SIGTSTP);
    std::this_thread::sleep_for(std::chrono::microseconds(gap(random)));
    session.SendSignal(SIGCONT);
    std::this_thread::sleep_for(std::chrono::microseconds(gap(random)));
    session.SendSignal(SIGWINCH);
    if (round % 64 == 0) {
      session.Send(keys[(round / 64) % std::size(keys)]);
      (void)session.Output();
    }
  }
  // A stop that came last is continued; then Ctrl-U and Ctrl-D end the pause or the line,
  // and Ctrl-D at an empty menu line ends the run.
  int status = 0;
  for (int k = 0; k < 20; ++k) {
    session.SendSignal(SIGCONT);
    session.Send("\x15\x04");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  int stops = 0;
  do {
    status = session.Wait();
    stops += WIFSTOPPED(status) ? 1 : 0;
  } while (WIFSTOPPED(status) || WIFCONTINUED(status));
  EXPECT_GT(stops, 100) << "the storm hardly ever stopped the program";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << DescribeStatus(status);
  EXPECT_TRUE(SameSettings(session.SettingsNow(), session.SettingsBefore()));
}

// Started with & from a shell, the program stops at its first read; it must not leave the
// shell's terminal in its key mode meanwhile, and takes the terminal once brought forward.
TEST_F(TerminalTest, StartedInTheBackgroundStopsWithTheTerminalUntouched) {
  PtySession& session = Start({.stdout_path = {}, .env = {}, .typed_ahead = {}, .background = true});
  int status = session.Wait();
  ASSERT_TRUE(WIFSTOPPED(status) && WSTOPSIG(status) == SIGTTIN) << DescribeStatus(status);
  EXPECT_TRUE(SameSettings(session.SettingsNow(), session.SettingsBefore()));

  session.BringToForeground();
  status = session.Wait();
  ASSERT_TRUE(WIFCONTINUED(status)) << DescribeStatus(status);
  ASSERT_TRUE(session.WaitFor(kPausePrompt));
  const auto deadline = std::chrono::steady_clock::now() + kPtyTimeout;
  while ((session.SettingsNow().c_lflag & (ICANON | ECHO)) != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(session.SettingsNow().c_lflag & (ICANON | ECHO), 0U) << "the key mode was not set in the foreground";
  session.Send("x");
  ASSERT_TRUE(session.WaitForNext(kClear + kClear + kMenuTitle));
  ASSERT_TRUE(session.WaitFor(kMenuPrompt));
  QuitAndExpectCleanEnd(session);
}

}  // namespace
