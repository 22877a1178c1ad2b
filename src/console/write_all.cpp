#include "console/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "folkforge/version.h"

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd wait{fd, POLLOUT, 0};
      poll(&wait, 1, -1);
    } else {
      if (written == 0) {
        errno = ENOSPC;
      }
      return false;
    }
  }
  return true;
}

void ExitForWriteError(int error) {
  (void)WriteAll(STDERR_FILENO, kProgramName);
  (void)WriteAll(STDERR_FILENO, ": write error: ");
  (void)WriteAll(STDERR_FILENO, std::strerror(error));
  (void)WriteAll(STDERR_FILENO, "\n");
  _exit(EXIT_FAILURE);
}
