#include "prep/output.h"

#include <unistd.h>

#include <cassert>
#include <cerrno>

#include "console/write_all.h"
#include "runtime/program.h"
#include "runtime/sheet_write.h"

namespace {

void WriteOut(std::string_view bytes, std::span<const std::uint32_t> ends) {
  if (StandardOutputWasClosed()) {
    ExitForWriteError(EBADF);
  }
  if (const SheetsWritten written = WriteSheets(STDOUT_FILENO, bytes, ends); written.error != 0) {
    ExitForWriteError(written.error);
  }
}

}  // namespace

// Left unfilled: a page of it is touched only when output reaches it.
PrepOutput::PrepOutput() : gathered_(std::make_unique_for_overwrite<Gathered>()) {}

std::span<char> PrepOutput::Room(std::size_t bytes) {
  if (gathered_->bytes.size() - length_ < bytes || piece_count_ == gathered_->piece_ends.size()) {
    Flush();
  }
  return std::span<char>(gathered_->bytes).subspan(length_);
}

void PrepOutput::Keep(std::size_t bytes) {
  assert(bytes <= gathered_->bytes.size() - length_ && piece_count_ < gathered_->piece_ends.size());
  length_ += bytes;
  gathered_->piece_ends[piece_count_++] = static_cast<std::uint32_t>(length_);
}

void PrepOutput::Flush() {
  if (length_ == 0) {
    return;
  }
  const std::string_view bytes(gathered_->bytes.data(), length_);
  const std::span<const std::uint32_t> ends(gathered_->piece_ends.data(), piece_count_);
  length_ = 0;
  piece_count_ = 0;
  WriteOut(bytes, ends);
}

void PrepOutput::Finish() {
  Flush();
  // A file system may report a lost write only when the file is closed.
  FinishStandardOutput();
}
