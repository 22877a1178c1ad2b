#include "list_tools/fix_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "console/write_all.h"
#include "folkforge/version.h"
#include "list_tools/list_text.h"
#include "runtime/program.h"

namespace {

// Why a step failed, for the report; empty when it went through.
using Failure = std::string;

Failure Reason(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

// A whole file as a new name beside target: written, given target's mode and owner, synced,
// then renamed over to_name. Nothing is left of it when a step fails.
Failure WriteBeside(const std::string& target, const std::string& to_name, std::string_view bytes,
                    const struct stat& like) {
  const std::filesystem::path path(target);
  std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    return Reason("cannot write in " + ShownPath(path.parent_path().string()));
  }
  Failure failed;
  if (!WriteAll(fd, bytes)) {
    failed = Reason("cannot write " + ShownPath(pattern));
  } else if (fchown(fd, like.st_uid, like.st_gid) != 0 && errno != EPERM) {
    // Only root can give a file away (EPERM for anyone else, whose file it is already).
    failed = Reason("cannot keep the owner of " + ShownPath(target));
  } else if (fchmod(fd, like.st_mode & 07777U) != 0) {
    // After the owner: a change of owner clears the set-ID bits.
    failed = Reason("cannot set the mode of " + ShownPath(pattern));
  } else if (fsync(fd) != 0) {
    failed = Reason("cannot sync " + ShownPath(pattern));
  }
  if (close(fd) != 0 && failed.empty() && errno != EINTR) {
    failed = Reason("cannot write " + ShownPath(pattern));
  }
  if (failed.empty() && rename(pattern.c_str(), to_name.c_str()) != 0) {
    failed = Reason("cannot rename " + ShownPath(pattern) + " to " + ShownPath(to_name));
  }
  if (!failed.empty()) {
    unlink(pattern.c_str());
  }
  return failed;
}

void SyncFolder(const std::string& target) {
  const std::string folder = std::filesystem::path(target).parent_path().string();
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    (void)fsync(fd);
    close(fd);
  }
}

// Reads the file a name leads to; a failure or a file that is no list file says why.
Failure ReadRegular(const std::string& target, std::string& bytes, struct stat& info) {
  const int fd = open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return std::strerror(errno);
  }
  Failure failed;
  if (fstat(fd, &info) != 0) {
    failed = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    failed = "not a regular file";
  }
  if (const int read_error = failed.empty() ? ReadRest(fd, bytes) : 0; read_error != 0) {
    failed = std::strerror(read_error);
  }
  close(fd);
  return failed;
}

// Mends one file; appends to report what it did and what is left, to errors why it could not;
// true when it is in shape afterwards.
bool FixOne(const std::string& file, std::string& report, std::string& errors) {
  const std::string shown = ShownPath(file);
  // Through a symbolic link to the file it names: the link stays a link.
  std::array<char, PATH_MAX> resolved{};
  if (realpath(file.c_str(), resolved.data()) == nullptr) {
    errors += shown + ": " + std::strerror(errno) + "\n";
    return false;
  }
  const std::string target = resolved.data();
  std::string bytes;
  struct stat info {};
  if (const Failure failed = ReadRegular(target, bytes, info); !failed.empty()) {
    errors += shown + ": " + failed + "\n";
    return false;
  }
  const MendedList mended = MendList(bytes);
  if (!mended.refused.empty()) {
    errors += shown + ": left as it is: " + mended.refused + "\n";
    return false;
  }
  if (mended.bytes == bytes) {
    report += shown + ": in shape, not changed\n";
  } else {
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
      errors += shown + ": left as it is: " + std::strerror(errno) + "\n";
      return false;
    }
    // The old bytes first: once the new file is in place, its predecessor is there to go back to.
    const std::string backup = target + "~";
    Failure failed = WriteBeside(target, backup, bytes, info);
    if (failed.empty()) {
      failed = WriteBeside(target, target, mended.bytes, info);
    }
    if (!failed.empty()) {
      errors += shown + ": left as it is: " + failed + "\n";
      return false;
    }
    SyncFolder(target);
    report +=
        shown + ": mended, " + std::to_string(mended.entries) + " entries; the old file is " + ShownPath(backup) + "\n";
  }
  const std::vector<ListProblem> left =
      FindListProblems(mended.bytes, std::filesystem::path(target).filename().string());
  for (const ListProblem& problem : left) {
    report += "  line " + std::to_string(problem.line) + ": " + problem.text + "\n";
  }
  return left.empty();
}

}  // namespace

MendedList MendList(std::string_view bytes) {
  MendedList mended;
  std::vector<std::string_view> entries;
  bool first = true;
  // The mark is no text of an entry: dropped wherever it stands before.
  if (bytes.starts_with(kByteOrderMark)) {
    bytes.remove_prefix(kByteOrderMark.size());
  }
  for (const ListLine& line : SplitLines(bytes)) {
    const std::string_view text = TrimBlanks(line.text);
    if (text.empty()) {
      continue;
    }
    if (first && IsCountLine(text)) {
      first = false;
      continue;
    }
    first = false;
    entries.push_back(text);
  }
  if (entries.empty()) {
    mended.refused = "it holds no entries; write at least one, one per line";
    return mended;
  }
  if (entries.size() > kMaxListCount) {
    mended.refused = "it holds " + std::to_string(entries.size()) +
                     " entries, more than the 32767 a list can hold; split it or leave some out";
    return mended;
  }
  mended.entries = entries.size();
  mended.bytes = std::to_string(entries.size()) + "\r\n";
  for (const std::string_view entry : entries) {
    mended.bytes.append(entry);
    mended.bytes += "\r\n";
  }
  return mended;
}

int FixLists(const std::vector<std::string>& files) {
  // Before any file is touched: what was mended, and what is left, must reach the user.
  if (StandardOutputWasClosed()) {
    ExitForWriteError(EBADF);
  }
  // A file size limit is a failed write to report, not the end of the run.
  (void)signal(SIGXFSZ, SIG_IGN);
  bool all_in_shape = true;
  for (const std::string& file : files) {
    std::string report;
    std::string errors;
    all_in_shape = FixOne(file, report, errors) && all_in_shape;
    if (!WriteStandardOutput(report)) {
      ExitForWriteError(errno);
    }
    if (!errors.empty()) {
      (void)WriteAll(STDERR_FILENO, std::string(kProgramName) + ": " + errors);
    }
  }
  FinishStandardOutput();
  return all_in_shape ? EXIT_SUCCESS : EXIT_FAILURE;
}
