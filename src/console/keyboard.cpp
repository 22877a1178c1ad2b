#include "console/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <string_view>

#include "console/screen.h"
#include "console/terminal.h"
#include "console/terminal_text.h"
#include "console/token.h"

namespace {

constexpr std::size_t kLineCapacity = 81;
constexpr int kNone = -1;      // no byte: end of input, or nothing pending
constexpr int kTimedOut = -2;  // no byte came within the wait
constexpr int kEscapeWaitMs = 50;

constexpr int kCtrlD = 4;
constexpr int kBackspace = 8;
constexpr int kCtrlU = 21;
constexpr int kEscape = 27;
constexpr int kDelete = 127;

// The pending typed line, always ended by CR LF.
struct InputLine {
  std::array<unsigned char, 256> buffer;
  std::uint16_t position;
  std::uint16_t end;
};

// The process's one input stream: what was typed ahead stays for the next read, whoever asks.
InputLine input_line{};
bool input_ended = false;
int pending_byte = kNone;                  // a byte read while finishing a key that belongs to the next one
volatile sig_atomic_t parked_in_read = 0;  // waiting in read(2): the screen is not being changed

int ReadByte() {
  if (pending_byte != kNone) {
    const int byte = pending_byte;
    pending_byte = kNone;
    return byte;
  }
  // One byte per read: nothing is taken from standard input that the program has not used.
  while (!input_ended) {
    // From here to the end of the read a continue draws the screen at once: nothing changes
    // what it shows meanwhile. One that came while the program was writing is drawn now.
    ResumeAfterLostStop();
    parked_in_read = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (TakeRedrawRequest()) {
      parked_in_read = 0;
      RedrawScreen();
      continue;
    }
    unsigned char byte = 0;
    const ssize_t got = read(STDIN_FILENO, &byte, 1);
    parked_in_read = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (got == 1) {
      return byte;
    }
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd wait{STDIN_FILENO, POLLIN, 0};
      poll(&wait, 1, -1);
      continue;
    }
    input_ended = true;
  }
  return kNone;
}

int ReadByteWithin(int milliseconds) {
  if (pending_byte != kNone || input_ended) {
    return ReadByte();
  }
  pollfd wait{STDIN_FILENO, POLLIN, 0};
  int ready = 0;
  while ((ready = poll(&wait, 1, milliseconds)) < 0 && errno == EINTR) {
    if (TakeRedrawRequest()) {
      RedrawScreen();
    }
  }
  return ready == 0 ? kTimedOut : ReadByte();
}

// Takes the rest of a key that began with ESC; false when it was the Escape key itself.
bool TakeEscapeSequence() {
  const int next = ReadByteWithin(kEscapeWaitMs);
  if (next == '[') {
    // Parameter and intermediate bytes, then one final byte.
    int byte = 0;
    while ((byte = ReadByteWithin(kEscapeWaitMs)) >= 0x20 && byte <= 0x3F) {
    }
    return true;
  }
  if (next == 'O') {
    ReadByteWithin(kEscapeWaitMs);
    return true;
  }
  return false;
}

// Reads the continuation bytes of a UTF-8 character; a byte that does not continue it waits
// for the next read. Returns how many were stored in rest.
std::size_t TakeContinuation(int lead, std::array<unsigned char, 3>& rest) {
  const std::size_t wanted = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  std::size_t got = 0;
  while (got < wanted) {
    const int byte = ReadByteWithin(kEscapeWaitMs);
    if (byte < 0) {
      break;
    }
    if ((byte & 0xC0) != 0x80) {
      pending_byte = byte;
      break;
    }
    rest[got++] = static_cast<unsigned char>(byte);
  }
  return got;
}

void EraseLastCharacter(std::array<unsigned char, kLineCapacity>& line, std::size_t& length) {
  if (length == 0) {
    return;
  }
  const std::size_t before = length;
  do {
    --length;
  } while (length > 0 && (line[length] & 0xC0) == 0x80);
  WriteToTerminal("\b \b");
  ForgetShown(before - length);
}

// Echo goes to the terminal, and is part of the screen that a redraw shows.
void Echo(std::string_view bytes) {
  WriteToTerminal(bytes);
  RecordShown(bytes);
}

// How a line is edited: the menu's takes up to 81 characters, a note's fewer, and a note can be
// dropped with Escape.
struct LineRules {
  std::size_t capacity;
  bool escape_drops;
};

constexpr LineRules kMenuLine{kLineCapacity, false};

// The terminal's line editor; false when input ended before the line had a character, or
// Escape dropped it.
bool TypeLine(std::array<unsigned char, kLineCapacity>& line, std::size_t& length, LineRules rules = kMenuLine) {
  length = 0;
  for (;;) {
    const int byte = ReadByte();
    if (byte == kNone) {
      return length > 0;
    }
    if (byte == '\r' || byte == '\n') {
      return true;
    }
    if (byte == kCtrlD) {
      if (length == 0) {
        return false;
      }
      continue;
    }
    if (byte == kBackspace || byte == kDelete) {
      EraseLastCharacter(line, length);
      continue;
    }
    if (byte == kCtrlU) {
      while (length > 0) {
        EraseLastCharacter(line, length);
      }
      continue;
    }
    if (byte == kEscape) {
      // Cursor and function keys have no place in a line.
      if (!TakeEscapeSequence() && rules.escape_drops) {
        length = 0;
        return false;
      }
      continue;
    }
    if (byte < ' ' && byte != '\t') {
      continue;
    }
    std::array<unsigned char, 3> rest{};
    const std::size_t extra = TakeContinuation(byte, rest);
    if (length + 1 + extra > rules.capacity) {
      WriteToTerminal("\a");
      continue;
    }
    const std::size_t start = length;
    line[length++] = static_cast<unsigned char>(byte);
    for (std::size_t k = 0; k < extra; ++k) {
      line[length++] = rest[k];
    }
    // A tab is echoed as one space so that Backspace erases exactly what it showed.
    Echo(byte == '\t' ? std::string_view(" ")
                      : std::string_view(reinterpret_cast<const char*>(&line[start]), length - start));
  }
}

// A line from a pipe or file: up to LF, the characters past capacity dropped.
bool TakeLine(std::array<unsigned char, kLineCapacity>& line, std::size_t& length,
              std::size_t capacity = kLineCapacity) {
  length = 0;
  bool any = false;
  for (;;) {
    const int byte = ReadByte();
    if (byte == kNone) {
      return any;
    }
    any = true;
    if (byte == '\n') {
      return true;
    }
    if (length < capacity) {
      line[length++] = static_cast<unsigned char>(byte);
    }
  }
}

// Refills the pending line; false when input ended before a character came.
bool ReadLine() {
  if (!OutputLineOpen()) {
    WriteText("?");
  }
  std::array<unsigned char, kLineCapacity> line{};
  std::size_t length = 0;
  const bool got = KeyboardIsTerminal() ? TypeLine(line, length) : TakeLine(line, length);
  for (std::size_t k = 0; k < length; ++k) {
    input_line.buffer[k] = line[k];
  }
  input_line.buffer[length] = '\r';
  input_line.buffer[length + 1] = '\n';
  input_line.position = 0;
  input_line.end = static_cast<std::uint16_t>(length + 2);
  WriteNewline();
  return got;
}

}  // namespace

std::int16_t ReadInteger() {
  std::array<char, kTokenCapacity> token{};
  for (;;) {
    if (input_line.position == input_line.end && !ReadLine()) {
      return 0;
    }
    auto& [buffer, position, end] = input_line;
    while (position < end && IsSeparator(buffer[position])) {
      ++position;
    }
    std::size_t length = 0;
    while (position < end && !IsSeparator(buffer[position]) && length < token.size()) {
      token[length++] = static_cast<char>(buffer[position++]);
    }
    if (length > 0) {
      return ParseInteger(std::string_view(token.data(), length));
    }
  }
}

std::uint8_t ReadKey() {
  const int byte = ReadByte();
  if (byte == kNone) {
    return 0;
  }
  if (KeyboardIsTerminal()) {
    if (byte == kEscape) {
      return TakeEscapeSequence() ? 0 : kEscape;
    }
    std::array<unsigned char, 3> rest{};
    TakeContinuation(byte, rest);
  }
  return byte == 224 ? 0 : static_cast<std::uint8_t>(byte);
}

void RedrawIfParked() {
  if (parked_in_read != 0 && TakeRedrawRequest()) {
    RedrawScreen();
  }
}

std::size_t ReadNote(std::span<char> note) {
  std::array<unsigned char, kLineCapacity> line{};
  std::size_t length = 0;
  const std::size_t capacity = std::min(note.size(), kLineCapacity);
  const bool kept =
      KeyboardIsTerminal() ? TypeLine(line, length, LineRules{capacity, true}) : TakeLine(line, length, capacity);
  WriteNewline();
  if (!kept) {
    return 0;
  }
  // A line typed in a file with CR LF ends; a tab, shown as a space, is kept as one.
  if (!KeyboardIsTerminal() && length > 0 && line[length - 1] == '\r') {
    --length;
  }
  for (std::size_t k = 0; k < length; ++k) {
    note[k] = line[k] == '\t' ? ' ' : static_cast<char>(line[k]);
  }
  // No control of a note reaches the screen or the log.
  return TerminalSafeText(std::string_view(note.data(), length), note);
}
