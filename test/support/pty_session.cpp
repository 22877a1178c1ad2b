/*
 * Runs a program as a job on a pseudo-terminal, with a go-between process standing in for the
 * shell. The constructor opens the terminal and two pipes and forks the go-between, which starts a
 * session, forks the job and reports its pid and then its wait statuses as raw ints; a byte on the
 * other pipe asks it to bring the job to the foreground. On the test's side, terminal output
 * collects in output_, and matched_ marks how far the waits have got through it. Waiting for a
 * report also reads the terminal, so the job is not held up by a full one.
 */
#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kCleanupTimeout{5000};

// A passed deadline gives 0, because poll takes a negative timeout as no limit at all. The upper
// bound keeps the cast to int in range.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1000000));
}

// Stops and continues arrive as statuses too; only an exit or a death by signal means that no
// further report will come.
bool Ended(int status) { return WIFEXITED(status) || WIFSIGNALED(status); }

termios KnownStartingMode(int slave) {
  termios mode{};
  tcgetattr(slave, &mode);
  // The input, output and local flags are replaced outright, while c_cflag below only gains bits
  // and keeps the rest of what the terminal had.
  mode.c_iflag = ICRNL | IXON | IUTF8;
  mode.c_oflag = OPOST | ONLCR;
  mode.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | IEXTEN;
  mode.c_cflag |= CS8 | CREAD;
  mode.c_cc[VINTR] = 3;
  mode.c_cc[VQUIT] = 28;
  mode.c_cc[VERASE] = 127;
  mode.c_cc[VKILL] = 21;
  mode.c_cc[VEOF] = 4;
  mode.c_cc[VSUSP] = 26;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

void WriteInt(int fd, int value) {
  // An int is far below the size up to which a pipe write is atomic, so there is no partial write
  // to finish; only an interrupted one is tried again.
  while (write(fd, &value, sizeof value) < 0 && errno == EINTR) {
  }
}

// What the children need, made before the fork: they may not allocate.
struct Job {
  // These pointers borrow from strings and arrays that the constructor holds; they stay good in
  // the children because fork copies the memory they point into.
  const char* program;
  char* const* argv;
  char* const* envp;
  const char* dir;
  const char* stdout_path;
  bool background;
};

// The job itself, between fork and exec: only async-signal-safe calls from here on.
[[noreturn]] void StartJob(int slave, const Job& job) {
  // Makes the job a group of its own whose id is its pid, which is why getpid() can name the group
  // to tcsetpgrp below.
  setpgid(0, 0);
  // A background group may only take the terminal with SIGTTOU held off.
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, nullptr);
  if (!job.background) {
    tcsetpgrp(slave, getpid());
  }
  // An ignored signal stays ignored across exec, so without this the program would inherit the
  // SIGTTOU that its parent ignores. The calls for SIGKILL and SIGSTOP fail, which does no harm.
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    static_cast<void>(signal(signal_number, SIG_DFL));
  }
  sigset_t none;
  // The signal mask survives exec as well, and the parent had SIGCHLD blocked when it forked.
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Ctrl-\ would otherwise leave a core file behind.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);

  // With no standard input (as in CI) the terminal or the file may land on 0 to 2: move them
  // clear of those before standard input, output and error are laid.
  slave = fcntl(slave, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  int out = slave;
  if (job.stdout_path != nullptr) {
    const int file = open(job.stdout_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    out = file < 0 ? -1 : fcntl(file, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  }
  if (slave < 0 || out < 0) {
    _exit(126);
  }
  // dup2 does not copy the close-on-exec flag, so 0 to 2 stay open in the program while the higher
  // copies close at exec. Standard error goes to the terminal even when standard output goes to a
  // file.
  dup2(slave, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(slave, STDERR_FILENO);
  // Done after the output file is opened, so a relative stdout_path counts from the test's
  // directory, but a relative program path counts from dir.
  if (chdir(job.dir) != 0) {
    _exit(126);
  }
  execve(job.program, job.argv, job.envp);
  // Reached only when execve fails. _exit skips the exit handlers and stream buffers copied from
  // the test process.
  _exit(127);
}

// The job's parent, in the job's session but not its group, as a shell is. A group with no
// such parent is orphaned, and the kernel ignores Ctrl-Z for it; so the test process, in a
// session of its own, cannot be the parent and hears of the job through this one. Like a
// shell's fg, a byte on commands gives the job the terminal and continues it.
[[noreturn]] void RunJobParent(int slave, int reports, int commands, const Job& job) {
  // A new session starts without a controlling terminal, and only the leader of such a session can
  // take one with TIOCSCTTY.
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  static_cast<void>(signal(SIGTTOU, SIG_IGN));  // handing the terminal over from the background
  sigset_t child;
  sigemptyset(&child);
  sigaddset(&child, SIGCHLD);
  // Blocked before the fork, so that the SIGCHLD of a job that ends at once stays pending for the
  // signalfd instead of being discarded.
  sigprocmask(SIG_BLOCK, &child, nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    StartJob(slave, job);
  }
  // The pid goes out ahead of any status, since the constructor reads the first int as the pid. A
  // failed fork sends -1, which it refuses.
  WriteInt(reports, pid);
  const int child_events = signalfd(-1, &child, SFD_CLOEXEC);
  if (pid < 0 || child_events < 0) {
    _exit(1);
  }
  for (;;) {
    int status = 0;
    pid_t changed = 0;
    // Several changes can merge into one SIGCHLD, so statuses are taken until none is left. The
    // first pass comes before any poll and catches a change that came early.
    while ((changed = waitpid(pid, &status, WUNTRACED | WCONTINUED | WNOHANG)) == pid) {
      WriteInt(reports, status);
      if (Ended(status)) {
        _exit(0);
      }
    }
    if (changed < 0 && errno != EINTR) {
      _exit(1);
    }
    pollfd events[2] = {{child_events, POLLIN, 0}, {commands, POLLIN, 0}};
    // Once commands is -1 only the first entry is polled; the second keeps its revents of 0, so
    // its test below is false.
    if (poll(events, commands >= 0 ? 2 : 1, -1) < 0) {
      continue;
    }
    if ((events[0].revents & POLLIN) != 0) {
      signalfd_siginfo info;
      // Reading takes the signal off the descriptor, which would otherwise stay readable and make
      // poll return at once each time. The content is not needed: waitpid tells what changed.
      [[maybe_unused]] const ssize_t ignored = read(child_events, &info, sizeof info);
    }
    if ((events[1].revents & (POLLIN | POLLHUP)) != 0) {
      char command = 0;
      if (read(commands, &command, 1) == 1) {
        // The terminal is handed over before SIGCONT; a job that woke while still in the
        // background could be stopped again at its first read.
        tcsetpgrp(slave, pid);
        kill(pid, SIGCONT);
      } else {
        commands = -1;  // the test has gone; the job is killed and reaped all the same
      }
    }
  }
}

}  // namespace

PtySession::PtySession(const std::string& program, const std::string& dir, const PtyOptions& options) {
  ProgramEnvironment environment(options.env);
  std::vector<std::string> words{program};
  words.insert(words.end(), options.args.begin(), options.args.end());
  ArgumentVector argv(std::move(words));
  const Job job{argv.data()[0],
                argv.data(),
                environment.Pointers(),
                dir.c_str(),
                options.stdout_path.empty() ? nullptr : options.stdout_path.c_str(),
                options.background};

  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  int report_pipe[2] = {-1, -1};
  int command_pipe[2] = {-1, -1};
  // A call that fails stops the chain, and descriptors not yet opened stay -1. The pipe ends are
  // closed here; master_ and slave_ are left to the destructor.
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0 || pipe2(report_pipe, O_CLOEXEC) != 0 ||
      pipe2(command_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "openpty or pipe failed: " << std::strerror(errno);
    for (const int fd : {report_pipe[0], report_pipe[1], command_pipe[0], command_pipe[1]}) {
      if (fd >= 0) {
        close(fd);
      }
    }
    return;
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Non-blocking, so that Drain can read until nothing is left and Send can notice a full input
  // queue instead of hanging in write.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  const termios mode = KnownStartingMode(slave_);
  tcsetattr(slave_, TCSANOW, &mode);
  // Read back rather than copied from mode, so that later comparisons start from what the terminal
  // really took on.
  tcgetattr(slave_, &before_);
  reports_ = report_pipe[0];
  commands_ = command_pipe[1];
  if (!options.typed_ahead.empty()) {
    Send(options.typed_ahead);
    // Cooked input shows as waiting once its line is complete.
    pollfd waiting{slave_, POLLIN, 0};
    if (poll(&waiting, 1, static_cast<int>(kPtyTimeout.count())) != 1) {
      ADD_FAILURE() << "the keys typed ahead never reached the terminal's input";
    }
  }

  parent_ = fork();
  if (parent_ == 0) {
    close(master_);
    close(report_pipe[0]);
    // If the child kept this write end, it would never see the hang-up that tells it the test has
    // gone.
    close(command_pipe[1]);
    RunJobParent(slave_, report_pipe[1], command_pipe[0], job);
  }
  // Likewise, ReadReport sees the end of the reports only if no write end stays open here.
  close(report_pipe[1]);
  close(command_pipe[0]);
  if (parent_ < 0) {
    ADD_FAILURE() << "fork failed: " << std::strerror(errno);
    return;
  }
  int started = -1;
  // This shows only that the fork worked. A program that cannot be executed is seen later, as exit
  // status 127 from Wait.
  if (!ReadReport(started, kPtyTimeout) || started <= 0) {
    ADD_FAILURE() << "the program was not started";
    return;
  }
  pid_ = started;
}

PtySession::~PtySession() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    int status = 0;
    // A stop or continue reported before the kill may still be queued, so reports are read until
    // one tells of the end.
    while (!ended_ && ReadReport(status, kCleanupTimeout)) {
      ended_ = Ended(status);
    }
  }
  if (parent_ > 0) {
    const auto deadline = Clock::now() + kCleanupTimeout;
    // The parent exits by itself once it has reported the job's end; it is killed only if it is
    // still there after the timeout.
    while (waitpid(parent_, nullptr, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(parent_, SIGKILL);
        waitpid(parent_, nullptr, 0);
        break;
      }
      poll(nullptr, 0, 10);
    }
  }
  for (const int fd : {master_, slave_, reports_, commands_}) {
    if (fd >= 0) {
      close(fd);
    }
  }
}

void PtySession::Send(std::string_view bytes) {
  const auto deadline = Clock::now() + kPtyTimeout;
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t put = write(master_, bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
      continue;
    }
    if (put < 0 && errno != EINTR && errno != EAGAIN) {
      ADD_FAILURE() << "typing failed: " << std::strerror(errno);
      return;
    }
    // The time limit is looked at only when a write took nothing; progress goes straight on to the
    // remaining bytes.
    if (Clock::now() > deadline) {
      ADD_FAILURE() << "the terminal took no more keys";
      return;
    }
    // The program is not reading: keep what it writes moving while we wait for room.
    Drain(std::chrono::milliseconds(10));
  }
}

::testing::AssertionResult PtySession::WaitFor(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // The search restarts at matched_ after each read, so a text that arrives in two pieces,
    // "Choi" and then "ce: ", is still found.
    const std::size_t found = output_.find(text, matched_);
    if (found != std::string::npos) {
      // Whatever came before the match is skipped as well: with matched_ at 0 and "ab Choice: 1"
      // received, "Choice: " is found at 3 and matched_ becomes 11.
      matched_ = found + text.size();
      return ::testing::AssertionSuccess();
    }
    if (Clock::now() >= deadline) {
      const std::size_t shown = 1500;
      const std::size_t unmatched = output_.size() - matched_;
      // With 2000 unmatched bytes the last 1500 are shown; with 200, all of them.
      const std::size_t from = unmatched > shown ? output_.size() - shown : matched_;
      return ::testing::AssertionFailure() << "\"" << Printable(text) << "\" did not come within " << timeout.count()
                                           << " ms; after the last match the terminal got \""
                                           << Printable(std::string_view(output_).substr(from)) << "\"";
    }
    Drain(std::chrono::milliseconds(MillisecondsLeft(deadline)));
  }
}

::testing::AssertionResult PtySession::WaitForNext(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const std::string_view next = std::string_view(output_).substr(matched_, text.size());
    if (next == text) {
      matched_ += text.size();
      return ::testing::AssertionSuccess();
    }
    // Bytes that are so far a beginning of text, or none at all, mean waiting on; the first wrong
    // byte fails at once. For "ab", a received "a" waits and an "x" fails.
    if (!text.starts_with(next) || Clock::now() >= deadline) {
      return ::testing::AssertionFailure()
             << "expected next \"" << Printable(text) << "\", the terminal got \""
             << Printable(std::string_view(output_).substr(matched_, 2 * text.size() + 40)) << "\"";
    }
    Drain(std::chrono::milliseconds(MillisecondsLeft(deadline)));
  }
}

const std::string& PtySession::Output() {
  Drain(std::chrono::milliseconds(0));
  return output_;
}

termios PtySession::SettingsNow() const {
  termios now{};
  tcgetattr(slave_, &now);
  return now;
}

// Asked through the master, because the slave answers only a process that has it as controlling
// terminal, and the test process does not.
pid_t PtySession::ForegroundGroup() const { return tcgetpgrp(master_); }

// Returns once the request is written, not once the job runs again; the "continued" status from
// Wait tells that.
void PtySession::BringToForeground() const {
  const char command = 'f';
  if (commands_ < 0 || write(commands_, &command, 1) != 1) {
    ADD_FAILURE() << "the job's parent is gone";
  }
}

void PtySession::SendSignal(int signal_number) const {
  // After its end the pid may belong to another process, so nothing is sent then.
  if (pid_ > 0 && !ended_) {
    kill(pid_, signal_number);
  }
}

int PtySession::Wait(std::chrono::milliseconds timeout) {
  int status = 0;
  if (pid_ <= 0 || ended_) {
    ADD_FAILURE() << "waiting for a program that is not running";
    return -1;
  }
  // One call gives one report, in the order they happened: a stop followed by a continue takes two
  // calls.
  if (ReadReport(status, timeout)) {
    ended_ = Ended(status);
    return status;
  }
  kill(pid_, SIGKILL);
  status = -1;
  // Reports queued before the kill are passed over until the end shows. If none comes in time, the
  // result is -1 or the last status read.
  while (!ended_ && ReadReport(status, kCleanupTimeout)) {
    ended_ = Ended(status);
  }
  return status;
}

void PtySession::Drain(std::chrono::milliseconds timeout) {
  if (master_ < 0) {
    return;
  }
  pollfd ready{master_, POLLIN, 0};
  while (poll(&ready, 1, static_cast<int>(timeout.count())) < 0 && errno == EINTR) {
  }
  char chunk[4096];
  ssize_t got = 0;
  // poll only waits for the first bytes; the loop then reads until the non-blocking master has no
  // more.
  while ((got = read(master_, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR)) {
    if (got > 0) {
      output_.append(chunk, static_cast<std::size_t>(got));
    }
  }
}

bool PtySession::ReadReport(int& value, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // One read may bring several reports, and the surplus stays in report_bytes_ for later calls.
  // Since the size is tested first, reports already held are still given out after the pipe has
  // closed.
  while (report_bytes_.size() < sizeof value) {
    if (reports_ < 0) {
      return false;
    }
    // The terminal is read meanwhile, so that a program writing to it never blocks.
    pollfd ready[2] = {{reports_, POLLIN, 0}, {master_, POLLIN, 0}};
    const int count = poll(ready, 2, MillisecondsLeft(deadline));
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return false;
    }
    if ((ready[1].revents & POLLIN) != 0) {
      Drain(std::chrono::milliseconds(0));
    }
    if ((ready[0].revents & (POLLIN | POLLHUP)) != 0) {
      char chunk[64];
      const ssize_t got = read(reports_, chunk, sizeof chunk);
      if (got > 0) {
        report_bytes_.append(chunk, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(reports_);
        reports_ = -1;
      }
    }
  }
  // Copied because the string's bytes need not be aligned for an int.
  std::memcpy(&value, report_bytes_.data(), sizeof value);
  report_bytes_.erase(0, sizeof value);
  return true;
}

std::string Printable(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    // Unsigned, so that bytes from 0x80 up do not turn negative in the range test and the digit
    // lookup.
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case '\r':
        shown += "\\r";
        break;
      case '\n':
        shown += "\\n";
        break;
      case '\a':
        shown += "\\a";
        break;
      case '\b':
        shown += "\\b";
        break;
      case '\x1b':
        shown += "\\e";
        break;
      case '\\':
        shown += "\\\\";
        break;
      case '"':
        shown += "\\\"";
        break;
      default:
        if (byte < ' ' || byte >= 0x7F) {
          constexpr std::string_view kDigits = "0123456789ABCDEF";
          // High half first: 0x9B gives digits 9 and 11, shown as \x9B.
          shown.append("\\x").append(1, kDigits[byte >> 4]).append(1, kDigits[byte & 0xF]);
        } else {
          shown += c;
        }
    }
  }
  return shown;
}

std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) {
    return "exited with status " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    return "killed by signal " + std::to_string(WTERMSIG(status));
  }
  if (WIFSTOPPED(status)) {
    return "stopped by signal " + std::to_string(WSTOPSIG(status));
  }
  if (WIFCONTINUED(status)) {
    return "continued";
  }
  // The -1 that Wait returns when no status came ends up here.
  return "status " + std::to_string(status);
}

testing::AssertionResult SameBytes(std::string_view actual, std::string_view expected) {
  const std::size_t common = std::min(actual.size(), expected.size());
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(actual.begin(), actual.begin() + static_cast<std::ptrdiff_t>(common), expected.begin()).first -
      actual.begin());
  // When one side is merely a beginning of the other, at equals the shorter size: "abc" against
  // "abcd" differs at offset 3.
  if (at == common && actual.size() == expected.size()) {
    return testing::AssertionSuccess();
  }
  constexpr std::size_t kAround = 40;
  // A difference at 100 shows 80 bytes from offset 60; one at 10 shows them from 0.
  const std::size_t from = at > kAround ? at - kAround : 0;
  return testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                     << " were expected, first differing at offset " << at << ":\n  got      \""
                                     << Printable(actual.substr(from, 2 * kAround)) << "\"\n  expected \""
                                     << Printable(expected.substr(from, 2 * kAround)) << "\" (both from offset " << from
                                     << ")";
}

std::uint32_t DrawnTestSeed() {
  const char* given = std::getenv("FOLKFORGE_TEST_SEED");
  const std::uint32_t seed =
      given != nullptr ? static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
  // The value printed is the one after the cast to 32 bits, so setting it again gives the same
  // draws.
  std::cerr << "random draws from seed " << seed << " (FOLKFORGE_TEST_SEED=" << seed << " draws them again)\n";
  return seed;
}

::testing::AssertionResult SameSettings(const termios& now, const termios& before) {
  std::ostringstream difference;
  const auto compare = [&difference](const std::string& field, unsigned long is, unsigned long was) {
    if (is != was) {
      // The stream keeps its number base between calls, so it is put back to decimal after each
      // entry.
      difference << field << " is " << std::hex << std::showbase << is << ", was " << was << std::dec << "; ";
    }
  };
  compare("c_iflag", now.c_iflag, before.c_iflag);
  compare("c_oflag", now.c_oflag, before.c_oflag);
  compare("c_lflag", now.c_lflag, before.c_lflag);
  compare("c_cflag", now.c_cflag, before.c_cflag);
  for (std::size_t k = 0; k < NCCS; ++k) {
    compare("c_cc[" + std::to_string(k) + "]", now.c_cc[k], before.c_cc[k]);
  }
  if (difference.str().empty()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << difference.str();
}

}  // namespace testing_support
