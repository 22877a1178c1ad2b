/*
 * Gets bytes out through a descriptor with one loop that repeats until the wanted end is reached
 * or an error other than an interruption or a full descriptor stops it.
 */
#include "console/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

Written WriteOut(int fd, std::string_view bytes, off_t offset, WriteEnd end, const void* context) {
  std::size_t done = 0;
  for (;;) {
    const std::size_t until = end != nullptr ? end(context, done) : bytes.size();
    // An end callback may name a point already passed; without >= the unsigned until - done below
    // would wrap.
    if (done >= until) {
      return Written{done, 0};
    }
    const ssize_t written = offset < 0
                                ? write(fd, bytes.data() + done, until - done)
                                : pwrite(fd, bytes.data() + done, until - done, offset + static_cast<off_t>(done));
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Waits without a time limit instead of spinning; whatever poll returns, the write is tried
      // again.
      pollfd wait{fd, POLLOUT, 0};
      (void)poll(&wait, 1, -1);
    } else {
      return Written{done, written == 0 ? ENOSPC : errno};
    }
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  const Written written = WriteOut(fd, bytes);
  errno = written.error;
  return written.error == 0;
}
