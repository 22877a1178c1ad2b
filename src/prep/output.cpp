#include "prep/output.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Large enough that writing costs little next to the bytes themselves.
std::array<char, std::size_t{128} * 1024> gathered;
std::size_t gathered_length = 0;

void WriteStandardError(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

[[noreturn]] void WriteError(int error) {
  WriteStandardError("folkforge: write error: ");
  WriteStandardError(std::strerror(error));
  WriteStandardError("\n");
  _exit(EXIT_FAILURE);
}

void WriteOut(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd wait{STDOUT_FILENO, POLLOUT, 0};
      poll(&wait, 1, -1);
    } else {
      WriteError(written < 0 ? errno : ENOSPC);
    }
  }
}

}  // namespace

void PutOutput(std::string_view bytes) {
  if (gathered.size() - gathered_length < bytes.size()) {
    FlushOutput();
  }
  if (bytes.size() > gathered.size()) {
    WriteOut(bytes);
    return;
  }
  std::memcpy(gathered.data() + gathered_length, bytes.data(), bytes.size());
  gathered_length += bytes.size();
}

std::span<char> OutputRoom(std::size_t bytes) {
  if (gathered.size() - gathered_length < bytes) {
    FlushOutput();
  }
  return std::span<char>(gathered).subspan(gathered_length);
}

void KeepOutput(std::size_t bytes) { gathered_length += bytes; }

void FlushOutput() {
  const std::string_view bytes(gathered.data(), gathered_length);
  gathered_length = 0;
  WriteOut(bytes);
}

void FinishOutput() {
  FlushOutput();
  // A file system may report a lost write only when the file is closed.
  if (close(STDOUT_FILENO) != 0 && errno != EBADF && errno != EINTR) {
    WriteError(errno);
  }
}
