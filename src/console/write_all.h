// Whole writes to a descriptor: for the terminal, the error messages, the log and prep
// mode's output, never for the screen's own text, which is written once and not retried.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

// Where a write of bytes stopped: how many are out, and why the rest are not (0 when all are).
struct Written {
  std::size_t done;
  int error;
};

// Where a write is to end now that done bytes are out: the whole size, or less once it is to
// stop early; asked before each write, with the context it was given.
using WriteEnd = std::size_t (*)(const void* context, std::size_t done);

// The one write loop: writes bytes at the descriptor's position, or at offset when it is 0 or
// more, going on after a signal, a short write or a full non-blocking descriptor, up to where
// end says (all of them without one). ENOSPC when a write takes nothing.
Written WriteOut(int fd, std::string_view bytes, off_t offset = -1, WriteEnd end = nullptr,
                 const void* context = nullptr);

// Writes all of bytes; false on a failure, errno telling why (ENOSPC when nothing could be
// written).
bool WriteAll(int fd, std::string_view bytes);
