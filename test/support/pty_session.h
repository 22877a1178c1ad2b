// A program run at a pseudo-terminal the way a shell runs a job: the terminal is its
// controlling terminal and, unless started in the background, it is the foreground process
// group, so keys, breaks and stops behave as they do for a user.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Long enough for a loaded machine, short enough that a hang fails soon.
inline constexpr std::chrono::milliseconds kPtyTimeout{10000};

// What the program writes to a terminal at the table, for the tests that look for it.
inline const std::string kClear = "\x1b[0m\x1b[H\x1b[2J";  // a screen clear, on the terminal only
inline const std::string kPausePrompt = "Press ENTER to continue.";
inline const std::string kMenuPrompt = "Choice: ";

struct PtyOptions {
  std::string stdout_path;                 // standard output to this file instead of the terminal
  std::map<std::string, std::string> env;  // added to PATH and TERM=xterm; may replace TERM
  std::string typed_ahead;                 // keys waiting before the program starts; end with "\r"
  bool background = false;                 // started as a background job: the terminal is not its own
  std::vector<std::string> args{};         // the program's arguments
};

class PtySession {
 public:
  // Starts program in dir. The terminal starts in a known cooked mode: ICANON, ECHO, ISIG,
  // ICRNL, OPOST and ONLCR on, Ctrl-C, Ctrl-\, Ctrl-Z and Ctrl-D in their usual places.
  PtySession(const std::string& program, const std::string& dir, const PtyOptions& options = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }

  // Types bytes at the keyboard.
  void Send(std::string_view bytes);

  // Waits until text shows up in what the terminal received after the end of the last match,
  // and moves past it; on failure the message holds the unmatched tail.
  ::testing::AssertionResult WaitFor(std::string_view text, std::chrono::milliseconds timeout = kPtyTimeout);

  // Waits until the bytes right after the end of the last match are text, and moves past them.
  ::testing::AssertionResult WaitForNext(std::string_view text, std::chrono::milliseconds timeout = kPtyTimeout);

  // Everything the terminal has received so far.
  const std::string& Output();

  // The terminal's settings as the program found them, and as they are now.
  [[nodiscard]] const termios& SettingsBefore() const { return before_; }
  [[nodiscard]] termios SettingsNow() const;

  // The terminal's foreground process group.
  [[nodiscard]] pid_t ForegroundGroup() const;

  // Gives the program the terminal and continues it, as a shell's fg does.
  void BringToForeground() const;

  void SendSignal(int signal_number) const;

  // The program's next change of state (stopped, continued, ended) as waitpid gives it;
  // a program that ends nothing within the timeout is killed, and that is what is returned.
  int Wait(std::chrono::milliseconds timeout = kPtyTimeout);

 private:
  // Appends what the terminal has for us, waiting up to timeout for the first byte.
  void Drain(std::chrono::milliseconds timeout);
  // Reads the next int the job's parent reports; false on timeout or when it has gone.
  bool ReadReport(int& value, std::chrono::milliseconds timeout);

  int master_ = -1;
  int slave_ = -1;     // kept open so that the settings stay readable and reads never fail
  int reports_ = -1;   // the job's parent writes the job's pid, then each change of state
  int commands_ = -1;  // to the job's parent: bring the job to the foreground
  pid_t parent_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  termios before_{};
  std::string output_;
  std::size_t matched_ = 0;
  std::string report_bytes_;
};

// Bytes with control characters spelt out, for failure messages.
std::string Printable(std::string_view bytes);

// A wait status in words, for failure messages.
std::string DescribeStatus(int status);

// Whether actual is expected, a failure told by the sizes and the first differing offset with
// the bytes around it: never a line diff, which grows huge on long outputs.
testing::AssertionResult SameBytes(std::string_view actual, std::string_view expected);

// The seed of a test's random draws: FOLKFORGE_TEST_SEED when set, to replay a failure, else a
// fresh one from the system; printed either way.
std::uint32_t DrawnTestSeed();

// Success when the two settings agree in every flag and control character; else what differs.
::testing::AssertionResult SameSettings(const termios& now, const termios& before);

}  // namespace testing_support
