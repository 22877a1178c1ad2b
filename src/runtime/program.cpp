#include "runtime/program.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "console/keyboard.h"
#include "console/terminal.h"
#include "console/write_all.h"
#include "folkforge/version.h"

namespace {

// A fact of the process's descriptors, found once before anything is opened and only read
// after: the output that is /dev/null now was closed, which prep mode still owns up to.
bool standard_output_was_closed = false;
// While a sheet is being written a break only notes itself here; a second one does not wait.
volatile sig_atomic_t breaks_held = 0;
volatile sig_atomic_t held_break = 0;

// A stop for any reason hands the terminal back as it was found.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// The action's handler set, the rest as Install gives it.
void InstallAction(int signal_number, struct sigaction& action) {
  // One handler at a time: a break, a stop or a continue that comes while one runs waits until
  // it returns, so that none runs inside another (nor a stop's inside itself, over and over).
  // SIGTTOU also keeps a background process from being stopped by its own tcsetattr.
  sigemptyset(&action.sa_mask);
  for (const int other : kBreakSignals) {
    sigaddset(&action.sa_mask, other);
  }
  for (const int other : kStopSignals) {
    sigaddset(&action.sa_mask, other);
  }
  sigaddset(&action.sa_mask, SIGCONT);
  sigaction(signal_number, &action, nullptr);
}

void Install(int signal_number, void (*handler)(int), int flags = SA_RESTART) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  InstallAction(signal_number, action);
}

// Raises the signal again with its default action, so the shell sees how the program ended.
void RaiseWithDefault(int signal_number) {
  (void)signal(signal_number, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  (void)raise(signal_number);
}

// Ends the program at once: no farewell, no dump, nothing written.
void BreakHandler(int signal_number) {
  if (breaks_held != 0 && held_break == 0) {
    held_break = signal_number;
    return;
  }
  RestoreTerminalForGood();
  RaiseWithDefault(signal_number);
}

// A crash at the table still gives the terminal back, then ends as it would have, dump and all.
void CrashHandler(int signal_number) {
  RestoreTerminalForGood();
  RaiseWithDefault(signal_number);
}

// The signals a fault of the program's own ends it by; their handler runs on a stack of its own,
// so that an overflowed one still restores the terminal.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kCrashStackBytes = std::size_t{64} * 1024;
std::array<char, kCrashStackBytes> crash_stack;

void InstallCrashHandlers() {
  stack_t alternate{};
  alternate.ss_sp = crash_stack.data();
  alternate.ss_size = crash_stack.size();
  (void)sigaltstack(&alternate, nullptr);
  for (const int signal_number : kCrashSignals) {
    Install(signal_number, CrashHandler, SA_ONSTACK);
  }
}

void StopHandler(int signal_number);

// Stops and continues are not restarted: the keyboard's read returns, and draws the screen
// again if it is to be.
void InstallStopHandlers() {
  for (const int signal_number : kStopSignals) {
    Install(signal_number, StopHandler, 0);
  }
}

// Gives the terminal back and leaves the stop to its default action, which comes once the
// handler has returned (the signal is held until then): the handler is never on the stack
// while the program is stopped, and so never inside itself. The continue handler takes the
// stops over again; a stop the kernel drops has the keyboard's next read set the key mode again.
// A continue that came meanwhile has already cancelled the stop.
void StopHandler(int signal_number) {
  const int saved_errno = errno;
  NoteStop(signal_number != SIGTSTP);
  RestoreTerminal();
  sigset_t pending;
  if (sigpending(&pending) != 0 || sigismember(&pending, SIGCONT) != 1) {
    (void)signal(signal_number, SIG_DFL);
    (void)raise(signal_number);
  }
  errno = saved_errno;
}

void ContinueHandler(int /*signal_number*/, siginfo_t* info, void* /*context*/) {
  const int saved_errno = errno;
  InstallStopHandlers();
  ResumeTerminal();
  NoteContinue(info != nullptr && info->si_code == SI_USER ? info->si_pid : 0);
  RedrawIfParked();
  errno = saved_errno;
}

// A file that reaches the size limit fails the write (EFBIG), which is owned up to as a full
// disk is, instead of killing the program in the middle of a sheet.
void IgnoreFileSizeLimitSignal() { (void)signal(SIGXFSZ, SIG_IGN); }

}  // namespace

void OpenStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
      continue;
    }
    // The lowest free descriptor is this one, since the ones below it are open.
    const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      (void)dup2(null, fd);
      (void)close(null);
    }
    if (fd == STDOUT_FILENO) {
      standard_output_was_closed = true;
    }
  }
}

bool StandardOutputWasClosed() { return standard_output_was_closed; }

bool WriteStandardOutput(std::string_view text) {
  if (standard_output_was_closed && !text.empty()) {
    errno = EBADF;
    return false;
  }
  return WriteAll(STDOUT_FILENO, text);
}

void FinishStandardOutput() {
  if (close(STDOUT_FILENO) != 0 && errno != EBADF && errno != EINTR) {
    ExitForWriteError(errno);
  }
}

void InstallDataBreakHandlers() {
  IgnoreFileSizeLimitSignal();
  // Not restarted: a write that has put nothing out yet gives way to a break at once.
  for (const int signal_number : kBreakSignals) {
    Install(signal_number, BreakHandler, 0);
  }
}

void HoldBreaks() {
  held_break = 0;
  breaks_held = 1;
}

int HeldBreak() { return held_break; }

void ReleaseBreaks() {
  breaks_held = 0;
  if (const int signal_number = held_break; signal_number != 0) {
    BreakHandler(signal_number);
  }
}

void StartProgram() {
  // Handlers first, so that no break can leave the terminal in the console's mode.
  for (const int signal_number : kBreakSignals) {
    Install(signal_number, BreakHandler);
  }
  InstallStopHandlers();
  InstallCrashHandlers();
  struct sigaction on_continue {};
  on_continue.sa_sigaction = ContinueHandler;
  on_continue.sa_flags = SA_SIGINFO;
  InstallAction(SIGCONT, on_continue);
  IgnoreFileSizeLimitSignal();
  // A closed output pipe is one more failed write, which the screen ignores.
  (void)signal(SIGPIPE, SIG_IGN);
  OpenConsole();
}

void EndProgram(int status) {
  RestoreTerminalForGood();
  std::exit(status);
}

void ExitForWriteError(int error) {
  RestoreTerminalForGood();
  (void)WriteAll(STDERR_FILENO, kProgramName);
  (void)WriteAll(STDERR_FILENO, ": write error: ");
  (void)WriteAll(STDERR_FILENO, std::strerror(error));
  (void)WriteAll(STDERR_FILENO, "\n");
  _exit(EXIT_FAILURE);
}
