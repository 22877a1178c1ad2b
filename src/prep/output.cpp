#include "prep/output.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "console/write_all.h"

namespace {

// Standard output's own buffer, one per process; a list's first read flushes it from below
// the sheet. Large enough that writing costs little next to the bytes themselves.
std::array<char, std::size_t{128} * 1024> gathered;
std::size_t gathered_length = 0;

void WriteOut(std::string_view bytes) {
  if (!WriteAll(STDOUT_FILENO, bytes)) {
    ExitForWriteError(errno);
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
    ExitForWriteError(errno);
  }
}
