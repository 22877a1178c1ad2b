#include "console/terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "console/write_all.h"

namespace {

// The process's one terminal, restored by the signal handlers: hence state they can reach.
int display = -1;  // the controlling terminal, for clears, echo and beeps
bool can_clear = false;
volatile sig_atomic_t keyboard_is_terminal = 0;
termios saved_mode{};
termios console_mode{};
volatile sig_atomic_t mode_applied = 0;  // the console's mode is on the terminal now
volatile sig_atomic_t stopped_from_background = 0;
volatile sig_atomic_t redraw_wanted = 0;
volatile sig_atomic_t stop_given_way = 0;  // a stop's handler gave way to it, and no continue came yet
volatile sig_atomic_t ending = 0;          // the program is on its way out: no continue sets the mode again

// Blocks SIGTTOU so that a background process is not stopped by its own tcsetattr.
void SetKeyboardMode(const termios& mode) {
  sigset_t block;
  sigset_t previous;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &previous);
  while (tcsetattr(STDIN_FILENO, TCSANOW, &mode) < 0 && errno == EINTR) {
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

void OpenConsole() {
  display = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  // As terminal programs decide it: no name, or the name of a terminal that only prints.
  const char* term = std::getenv("TERM");
  can_clear = display >= 0 && term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;

  if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &saved_mode) < 0) {
    return;
  }
  console_mode = saved_mode;
  // Keys one at a time, no echo, no flow control; ISIG stays so Ctrl-C still breaks.
  console_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  console_mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  // CR LF reach the terminal as written.
  console_mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  console_mode.c_cc[VMIN] = 1;
  console_mode.c_cc[VTIME] = 0;
  keyboard_is_terminal = 1;  // only now may a signal handler set the mode
  // A program started in the background leaves the terminal to the shell until it is brought
  // to the foreground; its first read stops it, and the continue sets the mode.
  ResumeTerminal();
}

bool KeyboardIsTerminal() { return keyboard_is_terminal != 0; }

void WriteToTerminal(std::string_view bytes) {
  if (display >= 0) {
    (void)WriteAll(display, bytes);
  }
}

void ClearDisplay(std::string_view sequence) {
  if (display >= 0) {
    (void)WriteAll(display, can_clear ? sequence : std::string_view("\r\n"));
  }
}

void RestoreTerminal() {
  if (mode_applied != 0) {
    mode_applied = 0;
    SetKeyboardMode(saved_mode);
  }
}

void RestoreTerminalForGood() {
  ending = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  RestoreTerminal();
}

void ResumeTerminal() {
  if (ending == 0 && keyboard_is_terminal != 0 && tcgetpgrp(STDIN_FILENO) == getpgrp()) {
    mode_applied = 1;
    // TCSANOW, not TCSAFLUSH: keys typed ahead are the user's and stay.
    SetKeyboardMode(console_mode);
  }
}

void NoteStop(bool from_background) {
  stopped_from_background = from_background ? 1 : 0;
  stop_given_way = 1;
}

void ResumeAfterLostStop() {
  if (stop_given_way != 0) {
    stop_given_way = 0;
    ResumeTerminal();
  }
}

void NoteContinue(pid_t sender) {
  // A continue from elsewhere, the terminal never handed over, leaves the screen as it stands;
  // so does one after the terminal stopped a program started in the background.
  // The shell is the parent, or the session's leader when a script started the program.
  if (stopped_from_background == 0 && sender > 0 && (sender == getppid() || sender == getsid(0))) {
    redraw_wanted = 1;
  }
  stopped_from_background = 0;
  stop_given_way = 0;
}

bool TakeRedrawRequest() {
  if (redraw_wanted == 0) {
    return false;
  }
  redraw_wanted = 0;
  return true;
}
