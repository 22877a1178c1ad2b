#include "runtime/sheet_write.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/write_all.h"
#include "runtime/program.h"

namespace {

// What a write of sheets is to put out: its size, and where each sheet ends.
struct Sheets {
  std::size_t size;
  std::span<const std::uint32_t> ends;
};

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
  // After a break, only the rest of the sheet in progress.
  const Sheets sheets_out{bytes.size(), ends};
  const WriteEnd end = [](const void* context, std::size_t done) {
    const auto& out = *static_cast<const Sheets*>(context);
    return HeldBreak() != 0 ? NextEnd(out.ends, done) : out.size;
  };
  const Written written = WriteOut(fd, bytes, -1, end, &sheets_out);
  const std::size_t sheets = WholeSheets(ends, written.done);
  const std::size_t kept = sheets == 0 ? 0 : ends[sheets - 1];
  if (kept != written.done) {
    CutBack(fd, written.done, kept);
  }
  ReleaseBreaks();
  errno = written.error;
  return SheetsWritten{sheets, written.error};
}
