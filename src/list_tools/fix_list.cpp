#include "list_tools/fix_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include "console/quote.h"
#include "console/utf8.h"
#include "console/write_all.h"
#include "folkforge/version.h"
#include "list_tools/list_text.h"
#include "lists/list_names.h"
#include "lists/list_pick.h"
#include "lists/text_file.h"
#include "runtime/program.h"

namespace {

// Why a step failed, for the report; empty when it went through.
using Failure = std::string;

std::string Shown(std::string_view path) { return Quote(path, kQuotePathColumns); }

Failure Reason(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

// The breaks that would end a fix halfway: held while files change, so that the list is old or
// new, whole, and no temporary file is left; the run then ends by the break that came.
class HeldBreaks {
 public:
  HeldBreaks() {
    sigset_t breaks;
    sigemptyset(&breaks);
    for (const int signal_number : kBreakSignals) {
      sigaddset(&breaks, signal_number);
    }
    sigprocmask(SIG_BLOCK, &breaks, &before_);
  }
  HeldBreaks(const HeldBreaks&) = delete;
  HeldBreaks& operator=(const HeldBreaks&) = delete;
  ~HeldBreaks() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_{};
};

// The extended attributes of a file (ACL entries among them), copied onto another; a name
// that the other already holds with the same value is left as it is.
Failure CopyAttributes(int from, int to, const std::string& shown) {
  const ssize_t size = flistxattr(from, nullptr, 0);
  if (size < 0) {
    return errno == ENOTSUP ? Failure{} : Reason("cannot read the extended attributes of " + shown);
  }
  std::string names(static_cast<std::size_t>(size), '\0');
  const ssize_t got = flistxattr(from, names.data(), names.size());
  if (got < 0) {
    return Reason("cannot read the extended attributes of " + shown);
  }
  names.resize(static_cast<std::size_t>(got));
  for (std::size_t at = 0; at < names.size();) {
    const std::string name = names.c_str() + at;
    at += name.size() + 1;
    std::string value(static_cast<std::size_t>(std::max<ssize_t>(fgetxattr(from, name.c_str(), nullptr, 0), 0)), '\0');
    const ssize_t length = fgetxattr(from, name.c_str(), value.data(), value.size());
    if (length < 0) {
      return Reason("cannot read its extended attribute " + Quote(name));
    }
    value.resize(static_cast<std::size_t>(length));
    std::string there(value.size() + 1, '\0');
    const ssize_t there_length = fgetxattr(to, name.c_str(), there.data(), there.size());
    if (there_length >= 0 && std::string_view(there.data(), static_cast<std::size_t>(there_length)) == value) {
      continue;
    }
    if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) {
      return Reason("its extended attribute " + Quote(name) + " cannot be kept");
    }
  }
  return {};
}

// A new file beside target holding bytes, made what target is: its owner and group (or the
// group alone, where only root could give the file away), mode, ACL entries and extended
// attributes; complete and synced. Its name in temporary, which is empty when nothing is left.
Failure WriteLike(const std::string& target, std::string_view bytes, int like_fd, const struct stat& like,
                  std::string& temporary, std::string& note) {
  const std::filesystem::path path(target);
  std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    return Reason("cannot write in " + Shown(path.parent_path().string()));
  }
  temporary = pattern;
  Failure failed;
  struct stat made {};
  if (!WriteAll(fd, bytes) || fstat(fd, &made) != 0) {
    failed = Reason("cannot write " + Shown(pattern));
  } else if ((made.st_uid != like.st_uid || made.st_gid != like.st_gid) && fchown(fd, like.st_uid, like.st_gid) != 0) {
    // Only root gives a file away; a member of the list's group can still keep the group.
    if (errno != EPERM || (made.st_gid != like.st_gid && fchown(fd, static_cast<uid_t>(-1), like.st_gid) != 0)) {
      failed = "it belongs to user " + std::to_string(like.st_uid) + " and group " + std::to_string(like.st_gid) +
               ", and a new file written by this user can keep neither; mend it as its owner";
    } else {
      note = "the mended file belongs to user " + std::to_string(made.st_uid) + ", not " + std::to_string(like.st_uid) +
             " (only root can give a file away); the group " + std::to_string(like.st_gid) + " and the mode are kept";
    }
  }
  // After the owner: a change of owner clears the set-ID bits. Then the ACL, which sets the
  // group bits from its mask as the old file has them.
  if (failed.empty() && fchmod(fd, like.st_mode & 07777U) != 0) {
    failed = Reason("cannot set the mode of " + Shown(pattern));
  }
  if (failed.empty()) {
    failed = CopyAttributes(like_fd, fd, Shown(target));
  }
  if (failed.empty() && fsync(fd) != 0) {
    failed = Reason("cannot sync " + Shown(pattern));
  }
  if (close(fd) != 0 && failed.empty() && errno != EINTR) {
    failed = Reason("cannot write " + Shown(pattern));
  }
  if (!failed.empty()) {
    unlink(pattern.c_str());
    temporary.clear();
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

// Puts the mended text in place of target and its old text as target~, or leaves all three
// files (target, target~ and any temporary) as they were.
Failure Replace(const std::string& target, const std::string& old_bytes, const std::string& new_bytes, int like_fd,
                const struct stat& like, std::string& note) {
  const std::string backup = target + "~";
  // The new text whole and synced before anything of the user's is touched.
  std::string fresh;
  Failure failed = WriteLike(target, new_bytes, like_fd, like, fresh, note);
  if (!failed.empty()) {
    return failed;
  }
  std::string kept;
  std::string ignored;
  failed = WriteLike(target, old_bytes, like_fd, like, kept, ignored);
  if (!failed.empty()) {
    unlink(fresh.c_str());
    return failed;
  }
  // The older backup stands aside under a name of its own until the end, to be put back.
  std::string older;
  struct stat backup_info {};
  if (lstat(backup.c_str(), &backup_info) == 0) {
    older = kept + ".older";
    if (link(backup.c_str(), older.c_str()) != 0) {
      failed = Reason("cannot keep the older " + Shown(backup));
      older.clear();
    }
  }
  if (failed.empty() && rename(kept.c_str(), backup.c_str()) != 0) {
    failed = Reason("cannot rename " + Shown(kept) + " to " + Shown(backup));
  } else if (failed.empty()) {
    kept.clear();
    if (rename(fresh.c_str(), target.c_str()) != 0) {
      failed = Reason("cannot rename " + Shown(fresh) + " to " + Shown(target));
      // Back as it was: the older backup again, or none.
      if (!older.empty()) {
        (void)rename(older.c_str(), backup.c_str());
        older.clear();
      } else {
        (void)unlink(backup.c_str());
      }
    } else {
      fresh.clear();
    }
  }
  for (const std::string* left : {&fresh, &kept, &older}) {
    if (!left->empty()) {
      (void)unlink(left->c_str());
    }
  }
  if (failed.empty()) {
    SyncFolder(target);
  }
  return failed;
}

// Reads the file a name leads to; a failure or a file that is no list file says why. The file
// stays open in fd for its attributes.
Failure ReadRegular(const std::string& target, std::string& bytes, struct stat& info, int& fd) {
  fd = open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return std::strerror(errno);
  }
  if (fstat(fd, &info) != 0) {
    return std::strerror(errno);
  }
  if (!S_ISREG(info.st_mode)) {
    return "not a regular file";
  }
  const int read_error = ReadRest(fd, bytes);
  if (read_error == EFBIG) {
    return "left as it is: it holds more than " + std::to_string(kMaxListBytes >> 20U) +
           " MiB, far more than a list of " + std::to_string(kMaxListCount) +
           " entries needs; is it the list it should be?";
  }
  return read_error == 0 ? Failure{} : std::strerror(read_error);
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) {
    text += (text.empty() ? "" : ", ") + part;
  }
  return text;
}

std::string ProblemsLeft(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " problem is" : " problems are") + " left for you";
}

// A file by its device and inode: the same list however a setting or the command line names it.
using FileId = std::pair<dev_t, ino_t>;

// What FixOne needs of the setting in use.
struct FixRules {
  const FixSetting& setting;
  std::vector<FileId> plain;  // its plain lists that could be found
};

bool IsOneOfTheFourteen(std::string_view name) {
  for (std::size_t k = 0; k < kListCount; ++k) {
    if (ListFileName(static_cast<ListId>(k)) == name) {
      return true;
    }
  }
  return false;
}

// Mends one file; appends to report what it did and what is left, to errors why it could not;
// true when it is in shape afterwards.
bool FixOne(const std::string& file, const FixRules& rules, std::string& report, std::string& errors) {
  const std::string shown = Shown(file);
  // Through a symbolic link to the file it names: the link stays a link.
  std::array<char, PATH_MAX> resolved{};
  if (realpath(file.c_str(), resolved.data()) == nullptr) {
    errors += shown + ": " + std::strerror(errno) + "\n";
    return false;
  }
  const std::string target = resolved.data();
  std::string bytes;
  struct stat info {};
  int fd = -1;
  const Failure unread = ReadRegular(target, bytes, info, fd);
  struct Closer {
    int& fd;
    ~Closer() {
      if (fd >= 0) {
        close(fd);
      }
    }
  } closer{fd};
  if (!unread.empty()) {
    errors += shown + ": " + unread + "\n";
    return false;
  }
  const std::string name = std::filesystem::path(target).filename().string();
  // A setting names one of the fourteen file names only as a list in their format; any other
  // name it may read as a plain list, which a count would change.
  const bool plain =
      std::find(rules.plain.begin(), rules.plain.end(), FileId{info.st_dev, info.st_ino}) != rules.plain.end();
  if (!plain && !rules.setting.refused.empty() &&
      !IsOneOfTheFourteen(std::filesystem::path(file).filename().string())) {
    errors += shown + ": left as it is: the setting in use, " + Shown(rules.setting.path) +
              ", cannot be read, so whether it reads this file as a plain list is not known; mend the setting "
              "first (" +
              rules.setting.refused + ")\n";
    return false;
  }
  const MendedList mended = plain ? MendPlainList(bytes) : MendList(bytes);
  if (!mended.refused.empty()) {
    errors += shown + ": left as it is: " + mended.refused + "\n";
    return false;
  }
  const std::vector<ListProblem> left =
      plain ? JudgePlainList(mended.bytes, target).problems : JudgeList(mended.bytes, name, target).problems;
  const std::string kind = plain ? "a plain list of the setting, " : "";
  if (mended.bytes == bytes) {
    report += left.empty() ? shown + ": " + kind + "in shape, not changed\n"
                           : shown + ": " + kind + "left as it is, nothing to mend; " + ProblemsLeft(left.size()) +
                                 ":\n" + ProblemLines(left);
    return left.empty();
  }
  if (info.st_nlink > 1) {
    errors += shown + ": left as it is: it has " + std::to_string(info.st_nlink) +
              " names (hard links), and a mended file would be read under this one alone; mend a copy, then copy "
              "it over the list\n";
    return false;
  }
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    errors += shown + ": left as it is: " + std::strerror(errno) + "\n";
    return false;
  }
  std::string note;
  Failure failed;
  {
    const HeldBreaks held;
    failed = Replace(target, bytes, mended.bytes, fd, info, note);
  }
  if (!failed.empty()) {
    errors += shown + ": left as it is: " + failed + "\n";
    return false;
  }
  report += shown + (plain ? ": mended as a plain list of the setting (" : ": mended (") + Joined(mended.changes) +
            ")" + (left.empty() ? "" : ", but " + ProblemsLeft(left.size())) + "; the old file is " +
            Shown(target + "~") + "\n";
  if (!note.empty()) {
    report += "  note: " + note + "\n";
  }
  report += ProblemLines(left);
  return left.empty();
}

std::string Plural(std::size_t count, std::string_view one, std::string_view more) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : more);
}

// The marks no list's text holds, dropped from bytes, each said in changes: a byte order mark
// before the first line, and a final Ctrl-Z, the old end-of-file mark.
void DropMarks(std::string_view& bytes, std::vector<std::string>& changes) {
  if (bytes.starts_with(kByteOrderMark)) {
    bytes.remove_prefix(kByteOrderMark.size());
    changes.emplace_back("the byte order mark dropped");
  }
  if (bytes.ends_with(kCtrlZ)) {
    while (bytes.ends_with(kCtrlZ)) {
      bytes.remove_suffix(1);
    }
    changes.emplace_back("the end-of-file mark (Ctrl-Z) dropped");
  }
}

}  // namespace

MendedList MendList(std::string_view bytes) {
  MendedList mended;
  std::vector<std::string> entries;
  std::vector<std::string> changes;
  DropMarks(bytes, changes);
  bool first = true;
  bool ends = false;
  std::size_t trimmed = 0;
  std::size_t dropped = 0;
  std::size_t splits = 0;
  std::size_t zeros = 0;
  std::string count_was;
  const std::vector<ListLine> lines = SplitLines(bytes);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    ends = ends || lines[k].end != LineEnd::kCrLf;
    // A Ctrl-Z ends a line for a run: made a line end, as a run reads it.
    std::string_view rest = lines[k].text;
    for (bool more = true, whole = true; more; whole = false) {
      const std::size_t stop = rest.find(kCtrlZ);
      more = stop != std::string_view::npos;
      splits += more ? 1 : 0;
      const std::string_view piece = rest.substr(0, stop);
      rest = more ? rest.substr(stop + 1) : std::string_view{};
      std::string text(piece);
      const std::size_t before = text.size();
      std::erase(text, '\0');
      zeros += before - text.size();
      if (TrimBlanks(text).empty()) {
        dropped += whole && !more ? 1 : 0;
        continue;
      }
      if (first && IsCountLine(text)) {
        first = false;
        count_was = TrimBlanks(text);
        continue;
      }
      first = false;
      trimmed += TrimBlanks(text).size() != text.size() ? 1 : 0;
      if (text.size() >= kEntryCapacity) {
        mended.refused = "line " + std::to_string(k + 1) + " holds " + std::to_string(text.size()) + " bytes, " +
                         std::to_string(kEntryCapacity) +
                         " or more, which a run reads as more than one entry; shorten it to " +
                         std::to_string(kEntryCapacity - 1) + " bytes, then mend the list";
        return mended;
      }
      entries.emplace_back(TrimBlanks(text));
    }
  }
  if (entries.empty()) {
    mended.refused = "it holds no entries; write at least one, one per line";
    return mended;
  }
  if (entries.size() > kMaxListCount) {
    mended.refused = "it holds " + std::to_string(entries.size()) + " entries, more than the " +
                     std::to_string(kMaxListCount) + " a list can hold; split it or leave some out";
    return mended;
  }
  const std::string count = std::to_string(entries.size());
  if (ends) {
    changes.emplace_back("line ends made CR LF");
  }
  if (count_was.empty()) {
    changes.push_back("the count " + count + " added");
  } else if (count_was != count) {
    changes.push_back("the count " + Quote(count_was) + " \xE2\x86\x92 " + count);
  }
  if (dropped != 0) {
    changes.push_back(Plural(dropped, "empty or blank line", "empty or blank lines") + " dropped");
  }
  if (trimmed != 0) {
    changes.push_back("blanks trimmed on " + Plural(trimmed, "line", "lines"));
  }
  if (splits != 0) {
    changes.push_back(Plural(splits, "Ctrl-Z", "Ctrl-Zs") + " inside a line made a line end");
  }
  if (zeros != 0) {
    changes.push_back(Plural(zeros, "zero byte", "zero bytes") + " dropped");
  }
  mended.entries = entries.size();
  mended.changes = changes;
  mended.bytes = count + "\r\n";
  for (const std::string& entry : entries) {
    mended.bytes += entry;
    mended.bytes += "\r\n";
  }
  return mended;
}

MendedList MendPlainList(std::string_view bytes) {
  MendedList mended;
  std::vector<std::string>& changes = mended.changes;
  // A plain list's reader would take a final Ctrl-Z for an entry.
  DropMarks(bytes, changes);
  const std::vector<ListLine> lines = SplitLines(bytes);
  // The reader ends a line at LF alone: a lone CR would join two lines an editor shows apart.
  const LineEnd wanted = !lines.empty() && lines.front().end == LineEnd::kLf ? LineEnd::kLf : LineEnd::kCrLf;
  std::size_t ends = 0;
  std::size_t trimmed = 0;
  std::size_t zeros = 0;
  std::vector<std::string> texts;
  for (const ListLine& line : lines) {
    std::string text(line.text);
    const std::size_t before = text.size();
    std::erase(text, '\0');
    zeros += before - text.size();
    const std::size_t kept = text.find_last_not_of(" \t") + 1;
    trimmed += kept != text.size() ? 1 : 0;
    text.resize(kept);
    ends += line.end != LineEnd::kNone && line.end != wanted ? 1 : 0;
    texts.push_back(std::move(text));
  }
  const auto holds_entry = [](std::string_view text) {
    const std::string_view entry = TrimBlanks(text);
    return !entry.empty() && !entry.starts_with('#');
  };
  // A count line that an older --fix-list added: only the count of the entries after it.
  const auto first = std::find_if(texts.begin(), texts.end(), holds_entry);
  if (first != texts.end()) {
    const auto after = static_cast<std::size_t>(std::count_if(first + 1, texts.end(), holds_entry));
    if (after > 0 && TrimBlanks(*first) == std::to_string(after)) {
      changes.push_back("the count line " + Quoted(TrimBlanks(*first)) + " dropped");
      texts.erase(first);
    }
  }
  if (ends != 0) {
    changes.emplace_back(wanted == LineEnd::kLf ? "line ends made LF" : "line ends made CR LF");
  }
  if (trimmed != 0) {
    changes.push_back("blanks trimmed at the end of " + Plural(trimmed, "line", "lines"));
  }
  if (zeros != 0) {
    changes.push_back(Plural(zeros, "zero byte", "zero bytes") + " dropped");
  }
  const std::string_view end = wanted == LineEnd::kLf ? "\n" : "\r\n";
  const bool last_ended = !lines.empty() && lines.back().end != LineEnd::kNone;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    mended.bytes += texts[k];
    if (k + 1 < texts.size() || last_ended) {
      mended.bytes += end;
    }
  }
  mended.entries = static_cast<std::size_t>(std::count_if(texts.begin(), texts.end(), holds_entry));
  return mended;
}

int FixLists(const std::vector<std::string>& files, const FixSetting& setting) {
  // Before any file is touched: what was mended, and what is left, must reach the user.
  if (StandardOutputWasClosed()) {
    ExitForWriteError(EBADF);
  }
  // A file size limit is a failed write to report, not the end of the run.
  (void)signal(SIGXFSZ, SIG_IGN);
  FixRules rules{setting, {}};
  for (const std::string& path : setting.plain) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
      rules.plain.emplace_back(info.st_dev, info.st_ino);
    }
  }
  bool all_in_shape = true;
  for (const std::string& file : files) {
    std::string report;
    std::string errors;
    try {
      all_in_shape = FixOne(file, rules, report, errors) && all_in_shape;
    } catch (const std::bad_alloc&) {
      errors += Shown(file) + ": left as it is: too large to mend in the memory this run may use\n";
      all_in_shape = false;
    }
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
