#include "console/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "console/screen.h"
#include "console/terminal.h"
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
int pending_byte = kNone;  // a byte read while finishing a key that belongs to the next one

int ReadByte() {
  if (pending_byte != kNone) {
    const int byte = pending_byte;
    pending_byte = kNone;
    return byte;
  }
  // One byte per read: nothing is taken from standard input that the program has not used.
  while (!input_ended) {
    unsigned char byte = 0;
    const ssize_t got = read(STDIN_FILENO, &byte, 1);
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
  do {
    --length;
  } while (length > 0 && (line[length] & 0xC0) == 0x80);
  WriteToTerminal("\b \b");
}

// The terminal's line editor; false when input ended before the line had a character.
bool TypeLine(std::array<unsigned char, kLineCapacity>& line, std::size_t& length) {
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
      TakeEscapeSequence();  // cursor and function keys have no place in a line
      continue;
    }
    if (byte < ' ' && byte != '\t') {
      continue;
    }
    std::array<unsigned char, 3> rest{};
    const std::size_t extra = TakeContinuation(byte, rest);
    if (length + 1 + extra > kLineCapacity) {
      WriteToTerminal("\a");
      continue;
    }
    const std::size_t start = length;
    line[length++] = static_cast<unsigned char>(byte);
    for (std::size_t k = 0; k < extra; ++k) {
      line[length++] = rest[k];
    }
    // A tab is echoed as one space so that Backspace erases exactly what it showed.
    WriteToTerminal(byte == '\t' ? std::string_view(" ")
                                 : std::string_view(reinterpret_cast<const char*>(&line[start]), length - start));
  }
}

// A line from a pipe or file: up to LF, the characters after the 81st dropped.
bool TakeLine(std::array<unsigned char, kLineCapacity>& line, std::size_t& length) {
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
    if (length < kLineCapacity) {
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
