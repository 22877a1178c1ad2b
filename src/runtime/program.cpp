#include "runtime/program.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "console/terminal.h"

namespace {

constexpr int kBreakSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void Install(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTTOU);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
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
  RestoreTerminal();
  RaiseWithDefault(signal_number);
}

void StopHandler(int signal_number) {
  const int saved_errno = errno;
  RestoreTerminal();
  RaiseWithDefault(signal_number);
  // Continued.
  Install(signal_number, StopHandler);
  ResumeTerminal();
  errno = saved_errno;
}

void ContinueHandler(int /*signal_number*/) {
  const int saved_errno = errno;
  ResumeTerminal();
  errno = saved_errno;
}

}  // namespace

void StartProgram() {
  // Handlers first, so that no break can leave the terminal in the console's mode.
  for (const int signal_number : kBreakSignals) {
    Install(signal_number, BreakHandler);
  }
  // A stop for any reason hands the terminal back as it was found.
  for (const int signal_number : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    Install(signal_number, StopHandler);
  }
  Install(SIGCONT, ContinueHandler);
  // A closed output pipe is one more failed write, which the screen ignores.
  (void)signal(SIGPIPE, SIG_IGN);
  OpenConsole();
}

void EndProgram(int status) {
  RestoreTerminal();
  std::exit(status);
}
