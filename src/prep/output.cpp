#include "prep/output.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "console/write_all.h"
#include "runtime/program.h"
#include "runtime/sheet_write.h"

namespace {

// Standard output's own buffer, one per process; a list's first read flushes it from below
// the sheet. Large enough that writing costs little next to the bytes themselves.
std::array<char, std::size_t{128} * 1024> gathered;
std::size_t gathered_length = 0;
// Where each piece gathered ends (the preamble, then each sheet): output is cut back to one.
std::array<std::uint32_t, 4096> piece_ends{};
std::size_t piece_count = 0;

void WriteOut(std::string_view bytes, std::span<const std::uint32_t> ends) {
  if (StandardOutputWasClosed()) {
    ExitForWriteError(EBADF);
  }
  if (const SheetsWritten written = WriteSheets(STDOUT_FILENO, bytes, ends); written.error != 0) {
    ExitForWriteError(written.error);
  }
}

void EndPiece() { piece_ends[piece_count++] = static_cast<std::uint32_t>(gathered_length); }

}  // namespace

void PutOutput(std::string_view bytes) {
  if (gathered.size() - gathered_length < bytes.size() || piece_count == piece_ends.size()) {
    FlushOutput();
  }
  if (bytes.size() > gathered.size()) {
    const std::array<std::uint32_t, 1> end{static_cast<std::uint32_t>(bytes.size())};
    WriteOut(bytes, end);
    return;
  }
  std::memcpy(gathered.data() + gathered_length, bytes.data(), bytes.size());
  gathered_length += bytes.size();
  EndPiece();
}

std::span<char> OutputRoom(std::size_t bytes) {
  if (gathered.size() - gathered_length < bytes || piece_count == piece_ends.size()) {
    FlushOutput();
  }
  return std::span<char>(gathered).subspan(gathered_length);
}

void KeepOutput(std::size_t bytes) {
  gathered_length += bytes;
  EndPiece();
}

void FlushOutput() {
  if (gathered_length == 0) {
    return;
  }
  const std::string_view bytes(gathered.data(), gathered_length);
  const std::span<const std::uint32_t> ends(piece_ends.data(), piece_count);
  gathered_length = 0;
  piece_count = 0;
  WriteOut(bytes, ends);
}

void FinishOutput() {
  FlushOutput();
  // A file system may report a lost write only when the file is closed.
  if (close(STDOUT_FILENO) != 0 && errno != EBADF && errno != EINTR) {
    ExitForWriteError(errno);
  }
}
