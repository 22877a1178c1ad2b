#include "runtime/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "console/token.h"
#include "runtime/failure.h"

namespace {

constexpr std::size_t kNameCapacity = 64;
constexpr unsigned char kCtrlZ = 26;

// At most one file is open at a time, so one block buffer serves. Reading in blocks gives
// every operation exactly the characters a byte-at-a-time reader would, since nothing else
// moves the file position.
struct ReadBuffer {
  TextFile file = -1;
  bool end = false;
  std::size_t position = 0;
  std::size_t length = 0;
  std::array<unsigned char, std::size_t{64} * 1024> bytes{};
};

ReadBuffer buffer;

void StartBuffer(TextFile file) {
  buffer.file = file;
  buffer.end = false;
  buffer.position = 0;
  buffer.length = 0;
}

// False at the end of the file. A failed read is taken as the end: callers only ever
// expect reading to go on, and empty text is what they get past the end.
bool FillBuffer(TextFile file) {
  if (buffer.file != file) {
    StartBuffer(file);
  }
  if (buffer.position < buffer.length) {
    return true;
  }
  while (!buffer.end) {
    const ssize_t got = read(file, buffer.bytes.data(), buffer.bytes.size());
    if (got > 0) {
      buffer.position = 0;
      buffer.length = static_cast<std::size_t>(got);
      return true;
    }
    if (got < 0 && errno == EINTR) {
      continue;
    }
    buffer.end = true;
  }
  return false;
}

std::uint16_t HostOpenCode(int error) {
  switch (error) {
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    default:
      return 5;  // access denied, and every other refusal
  }
}

// The first CR, LF or Ctrl-Z among the n bytes at p, or n.
std::size_t FindLineStop(const unsigned char* p, std::size_t n) {
  const void* cr = std::memchr(p, '\r', n);
  std::size_t stop = cr == nullptr ? n : static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - p);
  for (const unsigned char ch : {static_cast<unsigned char>('\n'), kCtrlZ}) {
    const void* hit = std::memchr(p, ch, stop);
    if (hit != nullptr) {
      stop = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - p);
    }
  }
  return stop;
}

}  // namespace

TextFile OpenTextFile(std::string_view name) {
  name = name.substr(0, std::min(name.find('\0'), kNameCapacity));
  std::array<char, kNameCapacity + 1> path{};
  std::copy(name.begin(), name.end(), path.begin());
  // Read-only: nothing is ever written to a list file.
  int file = -1;
  while ((file = open(path.data(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) < 0 && errno == EINTR) {
  }
  if (file < 0) {
    ReportFileFailure(FileOperation::kOpen, name, HostOpenCode(errno));
  }
  StartBuffer(file);
  return file;
}

FileChar ReadFileChar(TextFile file) {
  if (!FillBuffer(file)) {
    return FileChar{kCtrlZ, true};
  }
  return FileChar{buffer.bytes[buffer.position++], false};
}

void ReadFileToken(TextFile file, std::span<char> token) {
  FileChar next{};
  do {
    next = ReadFileChar(file);
  } while (!next.end && IsSeparator(next.ch));
  std::size_t length = 0;
  if (!next.end && !token.empty()) {
    token[length++] = static_cast<char>(next.ch);
    // A full token stops reading: the character after it stays for the next operation.
    while (length < token.size()) {
      next = ReadFileChar(file);
      if (next.end || IsSeparator(next.ch)) {
        break;
      }
      token[length++] = static_cast<char>(next.ch);
    }
  }
  if (length < token.size()) {
    token[length] = '\0';
  }
}

std::int16_t ReadFileInteger(TextFile file) {
  std::array<char, kTokenCapacity> token{};
  ReadFileToken(file, token);
  return ParseInteger(std::string_view(token.data(), token.size()));
}

void ReadFileLine(TextFile file, std::span<char> line) {
  std::size_t length = 0;
  while (length < line.size()) {
    if (!FillBuffer(file)) {
      line[length] = '\0';
      return;
    }
    const unsigned char* start = buffer.bytes.data() + buffer.position;
    const std::size_t room = std::min(buffer.length - buffer.position, line.size() - length);
    const std::size_t text = FindLineStop(start, room);
    std::memcpy(line.data() + length, start, text);
    length += text;
    buffer.position += text;
    if (text == room) {
      continue;
    }
    buffer.position++;  // the stop byte is consumed
    if (start[text] != '\n') {
      line[length] = '\0';
      return;
    }
  }
}

void CloseTextFile(TextFile file) {
  if (buffer.file == file) {
    StartBuffer(-1);
  }
  // The descriptor is gone after EINTR on this system; only a real refusal is a failure.
  if (close(file) < 0 && errno != EINTR) {
    ReportFileFailure(FileOperation::kClose, {}, errno == EBADF ? 6 : 5);
  }
}
