#include "runtime/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <optional>
#include <span>

#include "console/quote.h"
#include "console/write_all.h"
#include "folkforge/version.h"
#include "runtime/program.h"
#include "runtime/sheet_write.h"

namespace {

constexpr int kAppendFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY;
constexpr mode_t kNewFileMode = 0666;  // less the umask
// A heading and a sheet with its note, whole: the sheet's room and a little more.
constexpr std::size_t kMaxAppendBytes = kMaxSheetBytes + 1024;

// "# folkforge 1.0, YYYY-MM-DD HH:MM, seed N" with the local time the run started, then
// ", setting PATH" for a run with one, and an empty line, into out; returns its length.
std::size_t FormHeading(std::time_t started, std::optional<std::uint16_t> seed, std::string_view setting,
                        std::span<char> out) {
  std::tm local{};
  localtime_r(&started, &local);
  std::array<char, 32> when{};
  const std::size_t when_length = std::strftime(when.data(), when.size(), "%Y-%m-%d %H:%M", &local);
  std::string heading = "# " + std::string(kProgramName) + " " + std::string(kProgramVersion) + ", " +
                        std::string(when.data(), when_length);
  if (seed) {
    heading += ", seed " + std::to_string(*seed);
  }
  if (!setting.empty()) {
    heading += ", setting " + std::string(setting);
  }
  heading += "\n\n";
  const std::size_t length = std::min(heading.size(), out.size());
  std::memcpy(out.data(), heading.data(), length);
  return length;
}

// Holds the other runs on this log off for one append and its cut-back: a cut after a short
// write must never take a piece of a sheet that another run appended in between. Advisory,
// and so skipped on a file system without it. Taken before breaks are held, so that a break
// that comes while another run holds it still ends the program at once.
class AppendLock {
 public:
  explicit AppendLock(int fd) : fd_(fd) {
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~AppendLock() { (void)flock(fd_, LOCK_UN); }
  AppendLock(const AppendLock&) = delete;
  AppendLock& operator=(const AppendLock&) = delete;
  AppendLock(AppendLock&&) = delete;
  AppendLock& operator=(AppendLock&&) = delete;

 private:
  int fd_;
};

// Opened without waiting on a FIFO with no reader, then refused if it is one or a terminal.
std::string Refusal(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    return std::strerror(errno);
  }
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
    return "is a FIFO or socket, not a file";
  }
  if (S_ISDIR(info.st_mode)) {
    return std::strerror(EISDIR);
  }
  if (isatty(fd) != 0) {
    return "is a terminal, not a file";
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    return std::strerror(errno);
  }
  return {};
}

// The folder a new file of that name goes in: the link's target's, for a link to no file yet.
std::string FolderOfNewFile(const std::string& path) {
  std::string name = path;
  struct stat link {};
  if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    std::array<char, PATH_MAX> target{};
    const ssize_t length = readlink(path.c_str(), target.data(), target.size() - 1);
    if (length > 0) {
      const std::string pointed(target.data(), static_cast<std::size_t>(length));
      const std::size_t slash = path.rfind('/');
      name = pointed.front() == '/' || slash == std::string::npos ? pointed : path.substr(0, slash + 1) + pointed;
    }
  }
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : name.substr(0, slash);
}

// Whether fd is the regular file standard output writes to: the screen's writes would land
// among the sheets and over them.
bool IsStandardOutput(int fd) {
  struct stat log {};
  struct stat out {};
  return fstat(fd, &log) == 0 && fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(log.st_mode) && log.st_dev == out.st_dev &&
         log.st_ino == out.st_ino;
}

// Why a file of that name could not be made, found out without making it.
std::string RefusalToCreate(const std::string& path) {
  if (path.empty()) {
    return std::strerror(ENOENT);
  }
  if (path.back() == '/') {
    return std::strerror(EISDIR);
  }
  const std::string folder = FolderOfNewFile(path);
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) {
    return std::strerror(errno);
  }
  if (!S_ISDIR(info.st_mode)) {
    return std::strerror(ENOTDIR);
  }
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return std::strerror(errno);
  }
  return {};
}

// Writes bytes, a note and its sheet's end, over that sheet's empty line, the log's last byte
// before end, in one write at its place: the log never holds the sheet without its end, at any
// moment, a kill's too. A write cut short (a full disk) is taken back; a break waits until it is
// done. Returns why the note was not kept, 0 when it was.
int WriteOverEnd(int fd, off_t end, std::string_view bytes) {
  // A device (the null one) has nothing to write over: the note goes as it comes.
  if (struct stat info{}; fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || end < 1) {
    return WriteAll(fd, bytes) ? 0 : errno;
  }
  HoldBreaks();
  // Linux puts a pwrite to a descriptor opened to append at the end, whatever its offset.
  const int flags = fcntl(fd, F_GETFL);
  int error = flags < 0 || fcntl(fd, F_SETFL, flags & ~O_APPEND) != 0 ? errno : 0;
  if (error == 0) {
    const Written written = WriteOut(fd, bytes, end - 1);
    error = written.error;
    if (error != 0 && written.done > 0) {
      while (ftruncate(fd, end) != 0 && errno == EINTR) {
      }
      (void)WriteOut(fd, "\n", end - 1);
    }
    (void)fcntl(fd, F_SETFL, flags);
  }
  ReleaseBreaks();
  return error;
}

}  // namespace

void NightLog::Lose(int reason) {
  ++lost_;
  lost_reason_ = reason;
}

// One write, so that runs appending at once keep their sheets whole; a piece left by a full
// disk is cut back. The caller holds the other runs off.
bool NightLog::WriteWhole(std::string_view bytes) {
  const std::array<std::uint32_t, 1> end{static_cast<std::uint32_t>(bytes.size())};
  if (const SheetsWritten written = WriteSheets(fd_, bytes, end); written.sheets == 0) {
    Lose(written.error);
    return false;
  }
  return true;
}

std::size_t NightLog::Compose(std::span<char> out, bool headed, std::initializer_list<std::string_view> parts) const {
  std::size_t length = headed ? FormHeading(started_, seed_, setting_, out) : 0;
  for (const std::string_view part : parts) {
    if (part.size() > out.size() - length) {
      return 0;
    }
    std::memcpy(out.data() + length, part.data(), part.size());
    length += part.size();
  }
  return length;
}

// Whether this run's last sheet is still the log's last, so that the next stands under its
// heading too; another run may have appended since.
bool NightLog::EndsWithOwnSheet() const {
  struct stat info {};
  return own_end_ >= 0 && fstat(fd_, &info) == 0 && info.st_size == own_end_;
}

std::string NightLog::Open(const std::string& path) {
  path_ = path;
  struct stat named {};
  // A FIFO is refused before opening it could wait for a reader.
  if (stat(path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode)) {
    return "is a FIFO or socket, not a file";
  }
  int fd = open(path.c_str(), kAppendFlags | O_NONBLOCK);
  if (fd < 0 && errno == ENOENT) {
    // Not made until the first sheet comes, so that a run that shows none leaves nothing, and
    // never made and taken away again, which could lose the sheets of a run started meanwhile.
    if (std::string refused = RefusalToCreate(path); !refused.empty()) {
      return refused;
    }
    fd = -1;
  } else if (fd < 0) {
    return std::strerror(errno);
  } else if (std::string refused = Refusal(fd); !refused.empty()) {
    close(fd);
    return refused;
  } else if (IsStandardOutput(fd)) {
    close(fd);
    return "is standard output too: the screen would write over the sheets";
  }
  fd_ = fd;
  open_ = true;
  started_ = std::time(nullptr);
  return {};
}

void NightLog::SetSeed(std::uint16_t seed) { seed_ = seed; }

void NightLog::SetSetting(std::string shown) { setting_ = std::move(shown); }

void NightLog::Append(std::string_view sheet) {
  if (!open_) {
    return;
  }
  if (fd_ < 0) {
    fd_ = open(path_.c_str(), kAppendFlags | O_CREAT, kNewFileMode);
    if (fd_ < 0) {
      Lose(errno);
      return;
    }
  }
  // The heading goes in the same write as the sheet after it: the first this run keeps, and
  // any after another run's. The lock holds the others off from the look to the write.
  const AppendLock lock(fd_);
  std::array<char, kMaxAppendBytes> bytes{};
  const std::size_t length = Compose(bytes, !EndsWithOwnSheet(), {sheet});
  if (length == 0) {
    Lose(ENOBUFS);
    return;
  }
  last_kept_ = WriteWhole(std::string_view(bytes.data(), length));
  if (last_kept_) {
    // Where an append leaves the file's offset: the end of this sheet.
    own_end_ = lseek(fd_, 0, SEEK_CUR);
  }
}

void NightLog::AddNote(std::string_view sheet, std::string_view note) {
  if (!open_) {
    return;
  }
  std::array<char, kMaxAppendBytes> bytes{};
  constexpr std::string_view kLabel = "NOTE: ";
  // A sheet ends with an empty line; the note goes before it.
  sheet.remove_suffix(sheet.empty() ? 0 : 1);
  if (!last_kept_) {
    ++lost_notes_;  // for the reason its sheet was lost
    return;
  }
  const AppendLock lock(fd_);
  const bool at_end = EndsWithOwnSheet();
  constexpr std::string_view kEnd = "\n\n";
  // Another run has appended since: the sheet again, under its run's heading.
  const std::size_t length =
      at_end ? Compose(bytes, false, {kLabel, note, kEnd}) : Compose(bytes, true, {sheet, kLabel, note, kEnd});
  if (length == 0) {
    ++lost_notes_;
    lost_reason_ = ENOBUFS;
    return;
  }
  const std::string_view out(bytes.data(), length);
  const std::array<std::uint32_t, 1> whole{static_cast<std::uint32_t>(length)};
  if (const int error = at_end ? WriteOverEnd(fd_, own_end_, out) : WriteSheets(fd_, out, whole).error; error != 0) {
    ++lost_notes_;
    lost_reason_ = error;
    return;
  }
  // A write at an offset leaves the file's where the last append did.
  own_end_ = at_end ? own_end_ + static_cast<off_t>(length) - 1 : lseek(fd_, 0, SEEK_CUR);
}

int NightLog::Finish() {
  if (!open_) {
    return 0;
  }
  if (fd_ >= 0 && close(fd_) != 0 && errno != EINTR && lost_ == 0) {
    // The last sheets may have been lost on the way to the disk; they cannot be told apart.
    Lose(errno);
  }
  fd_ = -1;
  if (lost_ == 0 && lost_notes_ == 0) {
    return 0;
  }
  std::string report = std::string(kProgramName) + ": --log: " + Quote(path_, kQuotePathColumns) + ": " +
                       std::strerror(lost_reason_) + ", ";
  if (lost_ != 0) {
    report += std::to_string(lost_) + (lost_ == 1 ? " sheet" : " sheets") + (lost_notes_ != 0 ? " and " : "");
  }
  if (lost_notes_ != 0) {
    report += std::to_string(lost_notes_) + (lost_notes_ == 1 ? " note" : " notes");
  }
  report += " not kept\n";
  (void)WriteAll(STDERR_FILENO, report);
  return 1;
}
