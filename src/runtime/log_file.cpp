#include "runtime/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "console/write_all.h"

namespace {

constexpr int kAppendFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY;
constexpr mode_t kNewFileMode = 0666;  // less the umask

struct Log {
  std::string path;
  int fd = -1;
  bool open = false;
  bool headed = false;
  std::array<char, 64> heading{};
  std::size_t heading_length = 0;
  unsigned long lost = 0;
  int lost_reason = 0;
};

Log log;

// "# folkforge 1.0, YYYY-MM-DD HH:MM", the local time at start-up, and an empty line; the
// seed joins it later.
void FormHeading() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::size_t length = std::strftime(log.heading.data(), log.heading.size(), "# folkforge 1.0, %Y-%m-%d %H:%M\n\n", &local);
  log.heading_length = length;
}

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

void Lose(int reason) {
  ++log.lost;
  log.lost_reason = reason;
}

bool WriteWhole(std::string_view bytes) {
  if (!WriteAll(log.fd, bytes)) {
    Lose(errno);
    return false;
  }
  return true;
}

}  // namespace

std::string OpenLog(const std::string& path) {
  log.path = path;
  struct stat named {};
  // A FIFO is refused before opening it could wait for a reader.
  if (stat(path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode)) {
    return "is a FIFO or socket, not a file";
  }
  int fd = open(path.c_str(), kAppendFlags | O_NONBLOCK);
  if (fd < 0 && errno == ENOENT) {
    // Created only to be sure it can be; a run that shows no sheet leaves nothing behind.
    fd = open(path.c_str(), kAppendFlags | O_CREAT | O_EXCL, kNewFileMode);
    if (fd >= 0) {
      close(fd);
      unlink(path.c_str());
    } else if (errno == EEXIST && (fd = open(path.c_str(), kAppendFlags | O_CREAT, kNewFileMode)) >= 0) {
      // A link to a file not made yet: the file it names goes again, the link stays.
      std::array<char, PATH_MAX> made{};
      const std::string fd_path = "/proc/self/fd/" + std::to_string(fd);
      const ssize_t length = readlink(fd_path.c_str(), made.data(), made.size() - 1);
      close(fd);
      if (length > 0) {
        unlink(made.data());
      }
    } else {
      return std::strerror(errno);
    }
    fd = -1;
  } else if (fd < 0) {
    return std::strerror(errno);
  } else if (std::string refused = Refusal(fd); !refused.empty()) {
    close(fd);
    return refused;
  }
  log.fd = fd;
  log.open = true;
  FormHeading();
  return {};
}

void SetLogSeed(std::uint16_t seed) {
  constexpr std::string_view kEnd = "\n\n";
  const std::string_view heading(log.heading.data(), log.heading_length);
  if (!log.open || !heading.ends_with(kEnd) || heading.find(", seed ") != std::string_view::npos) {
    return;
  }
  const std::string named = ", seed " + std::to_string(seed) + std::string(kEnd);
  if (log.heading_length - kEnd.size() + named.size() > log.heading.size()) {
    return;
  }
  std::memcpy(log.heading.data() + log.heading_length - kEnd.size(), named.data(), named.size());
  log.heading_length += named.size() - kEnd.size();
}

bool LogIsOpen() { return log.open; }

void AppendToLog(std::string_view sheet) {
  if (!log.open) {
    return;
  }
  if (log.fd < 0) {
    log.fd = open(log.path.c_str(), kAppendFlags | O_CREAT, kNewFileMode);
    if (log.fd < 0) {
      Lose(errno);
      return;
    }
  }
  // The heading goes with the first sheet kept, in the same write.
  std::array<char, 8192> bytes{};
  std::size_t length = 0;
  if (!log.headed) {
    std::memcpy(bytes.data(), log.heading.data(), log.heading_length);
    length = log.heading_length;
  }
  if (length + sheet.size() > bytes.size()) {
    Lose(ENOBUFS);
    return;
  }
  std::memcpy(bytes.data() + length, sheet.data(), sheet.size());
  length += sheet.size();
  if (WriteWhole(std::string_view(bytes.data(), length))) {
    log.headed = true;
  }
}

int FinishLog() {
  if (!log.open) {
    return 0;
  }
  if (log.fd >= 0 && close(log.fd) != 0 && errno != EINTR && log.lost == 0) {
    // The last sheets may have been lost on the way to the disk; they cannot be told apart.
    Lose(errno);
  }
  log.fd = -1;
  if (log.lost == 0) {
    return 0;
  }
  std::string report = "folkforge: --log: " + log.path + ": " + std::strerror(log.lost_reason) + ", " +
                       std::to_string(log.lost) + (log.lost == 1 ? " sheet" : " sheets") + " not kept\n";
  (void)WriteAll(STDERR_FILENO, report);
  return 1;
}
