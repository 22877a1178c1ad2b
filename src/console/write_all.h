// Whole writes to a descriptor: for the terminal, the error messages, the log and prep
// mode's output, never for the screen's own text, which is written once and not retried.
#pragma once

#include <string_view>

// Writes all of bytes, going on after a signal, a short write or a full non-blocking
// descriptor; false on a failure, errno telling why (ENOSPC when nothing could be written).
bool WriteAll(int fd, std::string_view bytes);

// Ends the run for output that was lost: "folkforge: write error: REASON" on standard error,
// exit status 1.
[[noreturn]] void ExitForWriteError(int error);
