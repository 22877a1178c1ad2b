#include "lists/list_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "folkforge/version.h"

namespace {

// Configuration, not state: set once by main before anything runs, then only read. A list is
// opened by its file name alone, deep below the code that knows the folders, so they are
// kept here rather than passed down. The current folder alone until then. Never destroyed:
// nothing runs at exit.
std::vector<std::string>& folders = *new std::vector<std::string>{""};

// "dir/" is "dir": a name joined to it, or a report naming it, shows no "dir//".
std::string_view WithoutTrailingSlashes(std::string_view folder) {
  while (folder.size() > 1 && folder.back() == '/') {
    folder.remove_suffix(1);
  }
  return folder;
}

void AddFolder(std::vector<std::string>& to, std::string folder) {
  for (const std::string& known : to) {
    if (known == folder) {
      return;
    }
  }
  to.push_back(std::move(folder));
}

// Only absolute folders count: a relative one would depend on where the program was started.
void AddDataFolder(std::vector<std::string>& to, std::string_view base) {
  if (base.empty() || base.front() != '/') {
    return;
  }
  base = WithoutTrailingSlashes(base);
  AddFolder(to, std::string(base == "/" ? "" : base) + "/" + std::string(kProgramName));
}

// The installed lists' folders count only where they are: a build-tree program has no configured
// install, and a copied program no lists beside it. A folder that is there but cannot be looked
// into stays, so that its lists are reported rather than passed over.
void AddInstalledFolder(std::vector<std::string>& to, std::string folder) {
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    return;
  }
  AddFolder(to, std::move(folder));
}

// True when a list that failed to open in folder with open_error counts as not there, so the
// lookup goes on: the file is missing, or the folder cannot be searched (it denies entry or is
// no folder).
bool ListIsNotThere(const std::string& folder, int open_error) {
  if (open_error == ENOENT || (open_error == ENOTDIR && !folder.empty())) {
    return true;
  }
  // EACCES from the folder itself (or one on the way to it), not from the file in it.
  return open_error == EACCES && faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), X_OK, AT_EACCESS) != 0;
}

std::string ProgramFolder() {
  std::array<char, PATH_MAX> path{};
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
    return {};
  }
  return std::filesystem::path(std::string(path.data(), static_cast<std::size_t>(length))).parent_path().string();
}

}  // namespace

void SetListFolders(std::vector<std::string> in_order) {
  for (std::string& folder : in_order) {
    folder = WithoutTrailingSlashes(folder);
  }
  folders = std::move(in_order);
}

std::vector<std::string> DefaultListFolders() {
  std::vector<std::string> found{""};
  // A relative setting is no setting, so the default stands in for it.
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && *data_home == '/') {
    AddDataFolder(found, data_home);
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    AddDataFolder(found, std::string(home) + "/.local/share");
  }
  const char* data_dirs = std::getenv("XDG_DATA_DIRS");
  std::string_view dirs = data_dirs != nullptr && *data_dirs != '\0' ? data_dirs : "/usr/local/share/:/usr/share/";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    AddDataFolder(found, dirs.substr(0, colon));
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
  }
  AddInstalledFolder(found, std::string(kInstalledListsFolder));
  if (const std::string program = ProgramFolder(); !program.empty()) {
    AddInstalledFolder(found, (std::filesystem::path(program) / kListsBesideProgram).lexically_normal().string());
  }
  return found;
}

const std::vector<std::string>& ListFolders() { return folders; }

ListLookup LookUpList(std::string_view name, std::span<char, PATH_MAX> path, std::size_t from) {
  for (std::size_t k = from; k < folders.size(); ++k) {
    const std::string& folder = folders[k];
    // Room for the '/' and the closing zero.
    if (folder.size() + 1 + name.size() >= path.size()) {
      continue;
    }
    std::size_t length = 0;
    if (!folder.empty()) {
      std::copy(folder.begin(), folder.end(), path.begin());
      length = folder.size();
      path[length++] = '/';
    }
    std::copy(name.begin(), name.end(), path.begin() + static_cast<std::ptrdiff_t>(length));
    path[length + name.size()] = '\0';
    // Read-only: nothing is ever written to a list file. Not waiting: a FIFO would block.
    int file = -1;
    while ((file = open(path.data(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) < 0 && errno == EINTR) {
    }
    if (file >= 0) {
      return {file, 0, k};
    }
    // Only a file that is not there, or a folder that cannot be searched, sends the search on;
    // a file that is there but refuses is the user's to know about.
    if (const int error = errno; !ListIsNotThere(folder, error)) {
      return {-1, error, k};
    }
  }
  return {-1, ENOENT, folders.size()};
}
