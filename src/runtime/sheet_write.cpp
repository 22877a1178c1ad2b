#include "runtime/sheet_write.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "runtime/program.h"

namespace {

// The end of the first sheet that ends after done, or done itself when a sheet ends there.
std::size_t NextEnd(std::span<const std::uint32_t> ends, std::size_t done) {
  const auto next = std::lower_bound(ends.begin(), ends.end(), done);
  return next == ends.end() ? done : *next;
}

// How many sheets end at or before done.
std::size_t WholeSheets(std::span<const std::uint32_t> ends, std::size_t done) {
  return static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), done) - ends.begin());
}

// Takes a piece of a sheet off the end of a regular file; a pipe cannot take anything back.
void CutBack(int fd, std::size_t done, std::size_t kept) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    return;
  }
  // Where the last write ended, also when the file is appended to.
  const off_t after = lseek(fd, 0, SEEK_CUR);
  if (after < 0 || static_cast<std::size_t>(after) < done) {
    return;
  }
  const off_t end = after - static_cast<off_t>(done - kept);
  while (ftruncate(fd, end) != 0 && errno == EINTR) {
  }
  (void)lseek(fd, end, SEEK_SET);
}

}  // namespace

SheetsWritten WriteSheets(int fd, std::string_view bytes, std::span<const std::uint32_t> ends) {
  HoldBreaks();
  std::size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    // After a break, only the rest of the sheet in progress.
    std::size_t until = bytes.size();
    if (HeldBreak() != 0) {
      until = NextEnd(ends, done);
      if (until == done) {
        break;
      }
    }
    const ssize_t written = write(fd, bytes.data() + done, until - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd wait{fd, POLLOUT, 0};
      (void)poll(&wait, 1, -1);
    } else {
      error = written == 0 ? ENOSPC : errno;
      break;
    }
  }
  const std::size_t sheets = WholeSheets(ends, done);
  const std::size_t kept = sheets == 0 ? 0 : ends[sheets - 1];
  if (kept != done) {
    CutBack(fd, done, kept);
  }
  ReleaseBreaks();
  errno = error;
  return SheetsWritten{sheets, error};
}
