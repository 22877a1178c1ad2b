#include "list_tools/check_lists.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "console/quote.h"
#include "console/write_all.h"
#include "generator/sheet_layout.h"
#include "generator/table.h"
#include "list_tools/check_setting.h"
#include "list_tools/list_text.h"
#include "lists/list_draw.h"
#include "lists/list_folders.h"
#include "lists/list_pick.h"
#include "lists/text_file.h"
#include "runtime/failure.h"
#include "runtime/program.h"

namespace {

// One list as the lookup finds it.
struct FoundList {
  std::string_view name;
  std::string path;   // empty when it is nowhere
  std::string bytes;  // of a regular file that could be read
  bool readable = false;
  std::vector<std::string> hidden;  // later folders' copies it stands in front of
  std::vector<ListProblem> problems;
  ListJudgement judged;
};

std::string Shown(std::string_view path) { return Quote(path, kQuotePathColumns); }

std::string PathIn(const std::string& folder, std::string_view name) {
  return folder.empty() ? "./" + std::string(name) : folder + "/" + std::string(name);
}

std::string_view KindOf(mode_t mode) {
  if (S_ISDIR(mode)) {
    return "a folder";
  }
  if (S_ISFIFO(mode)) {
    return "a FIFO";
  }
  if (S_ISCHR(mode) || S_ISBLK(mode)) {
    return "a device";
  }
  if (S_ISSOCK(mode)) {
    return "a socket";
  }
  return "not a regular file";
}

// Reads the list the lookup opened, and closes it.
void ReadFound(int fd, FoundList& list) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    list.problems.push_back({0, "is " + std::string(KindOf(info.st_mode)) +
                                    ", not a list file (a run stops with status " + std::to_string(kFileOpenFailed) +
                                    "); put a list file in its place"});
    close(fd);
    return;
  }
  const int read_error = ReadRest(fd, list.bytes);
  if (read_error == EFBIG) {
    list.problems.push_back({0, "holds more than " + std::to_string(kMaxListBytes >> 20U) +
                                    " MiB, far more than a list of " + std::to_string(kMaxListCount) +
                                    " entries needs, and is not checked; is it the list it should be?"});
    list.bytes.clear();
  } else if (read_error != 0) {
    list.problems.push_back(
        {0, std::string("cannot be read: ") + std::strerror(read_error) + "; make it readable, or replace it"});
  }
  close(fd);
  list.readable = read_error == 0;
}

// Reads what the program would open, the way it looks: the first folder that has the name
// wins, and one that has it but refuses ends the search as it ends a run.
FoundList Locate(std::string_view name) {
  FoundList list;
  list.name = name;
  const std::vector<std::string>& folders = ListFolders();
  std::array<char, PATH_MAX> buffer{};
  const ListLookup found = LookUpList(name, buffer);
  if (found.folder == folders.size()) {
    // With --lists, that one folder is the lookup.
    const std::string where = folders.size() == 1 && !folders[0].empty() ? Shown(folders[0])
                              : folders.size() == 1
                                  ? std::string("the current folder")
                                  : std::string("one of the list folders (folkforge --help names them)");
    list.problems.push_back({0, "missing: a run that needs it stops with status " + std::to_string(kFileOpenFailed) +
                                    "; put a " + std::string(name) + " in " + where});
    return list;
  }
  list.path = PathIn(folders[found.folder], name);
  if (found.file < 0) {
    list.problems.push_back({0, std::string("cannot be read: ") + std::strerror(found.error) +
                                    " (a run stops with status " + std::to_string(kFileOpenFailed) +
                                    "); make it readable, or remove it"});
  } else {
    ReadFound(found.file, list);
  }
  // The copies behind it, by the same walk from the next folder on.
  for (ListLookup behind = LookUpList(name, buffer, found.folder + 1); behind.folder < folders.size();
       behind = LookUpList(name, buffer, behind.folder + 1)) {
    if (behind.file >= 0) {
      close(behind.file);
    }
    list.hidden.push_back(PathIn(folders[behind.folder], name));
  }
  return list;
}

// An entry a draw can give: its line and the columns it takes.
struct Measured {
  std::size_t line = 0;
  std::size_t columns = 0;
  std::string_view text;
};

// Every entry of a list that a draw gives whole, by the columns it takes.
std::vector<Measured> MeasuredEntries(const FoundList& list) {
  std::vector<Measured> measured;
  if (!list.readable) {
    return measured;
  }
  for (const DrawnEntry& entry : list.judged.whole) {
    measured.push_back({entry.line, ScreenColumns(entry.text), entry.text});
  }
  return measured;
}

// The widest entry; line 0 when there is none.
Measured Widest(const std::vector<Measured>& entries) {
  Measured widest;
  for (const Measured& entry : entries) {
    if (entry.columns > widest.columns) {
      widest = entry;
    }
  }
  return widest;
}

// The NAME line is the sheet's longest. Every name that, drawn with the other list's widest,
// makes it too wide is named, as the longer part of that pair: the one to shorten.
void NamePairProblems(const Table& table, std::map<std::string_view, FoundList*>& by_name) {
  std::map<std::string_view, std::vector<Measured>> entries;
  for (const auto& [name, list] : by_name) {
    entries[name] = MeasuredEntries(*list);
  }
  std::map<std::pair<std::string_view, std::size_t>, bool> reported;
  for (const Choice& choice : table.rows) {
    // A setting's own lists are checked with the setting.
    if (choice.last_names.kind != ListSource::Kind::kLookUp || choice.first_names.kind != ListSource::Kind::kLookUp) {
      continue;
    }
    const std::array<std::string_view, 2> parts = {ListFileName(choice.last_names.built_in),
                                                   ListFileName(choice.first_names.built_in)};
    for (std::size_t side = 0; side < parts.size(); ++side) {
      const std::string_view other_list = parts[1 - side];
      const Measured other = Widest(entries.at(other_list));
      if (other.line == 0) {
        continue;
      }
      FoundList& blamed = *by_name.at(parts[side]);
      for (const Measured& own : entries.at(parts[side])) {
        const std::size_t columns = NameLineOwnColumns() + own.columns + other.columns;
        // Of an even pair, the last name is the one named.
        const bool longer = side == 0 ? own.columns >= other.columns : own.columns > other.columns;
        if (columns <= kSheetColumns || !longer ||
            !reported.emplace(std::make_pair(blamed.name, own.line), true).second) {
          continue;
        }
        blamed.problems.push_back({own.line, "with " + Quoted(other.text) + " of " + std::string(other_list) +
                                                 " (line " + std::to_string(other.line) + "), the NAME line takes " +
                                                 std::to_string(columns) + " columns, more than the " +
                                                 std::to_string(kSheetColumns) +
                                                 " of a sheet line; shorten the name to " +
                                                 std::to_string(own.columns - (columns - kSheetColumns)) + " columns"});
      }
    }
  }
}

// The lists' names, in the report's order.
std::string NamesOf(const std::vector<FoundList>& lists) {
  std::string names;
  for (const FoundList& list : lists) {
    names += (names.empty() ? "" : ", ") + std::string(list.name);
  }
  return names;
}

// The names of the fourteen not among used.
std::string UnusedNames(const std::vector<ListId>& used) {
  std::string names;
  for (std::size_t k = 0; k < kListCount; ++k) {
    const auto id = static_cast<ListId>(k);
    if (std::find(used.begin(), used.end(), id) == used.end()) {
      names += (names.empty() ? "" : ", ") + std::string(ListFileName(id));
    }
  }
  return names;
}

}  // namespace

int CheckLists(const Table& table, const CheckedSetting* setting) {
  std::vector<FoundList> lists;
  std::string report;
  for (std::size_t k = 0; k < kListCount; ++k) {
    const auto id = static_cast<ListId>(k);
    if (setting == nullptr ||
        std::find(setting->looked_up.begin(), setting->looked_up.end(), id) != setting->looked_up.end()) {
      lists.push_back(Locate(ListFileName(id)));
    }
  }
  // A setting's run reads only these of the fourteen: the rest are no problem of its.
  if (setting != nullptr) {
    report += "built-in lists the setting draws from: " + (lists.empty() ? std::string("none") : NamesOf(lists)) + "\n";
  }
  std::map<std::string_view, FoundList*> by_name;
  for (FoundList& list : lists) {
    by_name[list.name] = &list;
    if (!list.readable) {
      continue;
    }
    try {
      list.judged = JudgeList(list.bytes, list.name, list.path);
      list.problems.insert(list.problems.end(), list.judged.problems.begin(), list.judged.problems.end());
    } catch (const std::bad_alloc&) {
      list.judged = {};
      list.problems.push_back({0, "too large to check in the memory this run may use; is it the list it should be?"});
    }
  }
  NamePairProblems(table, by_name);
  std::size_t with_problems = 0;
  for (FoundList& list : lists) {
    std::stable_sort(list.problems.begin(), list.problems.end(),
                     [](const ListProblem& a, const ListProblem& b) { return a.line < b.line; });
    report += std::string(list.name) + ": ";
    if (list.path.empty()) {
      report += "missing\n";
    } else if (list.readable) {
      const std::size_t entries = list.judged.entries;
      report += Shown(list.path) + ", " + std::to_string(entries) + (entries == 1 ? " entry\n" : " entries\n");
    } else {
      report += Shown(list.path) + "\n";
    }
    for (const std::string& hidden : list.hidden) {
      report += "  note: stands in front of " + Shown(hidden) + ", which this run does not read\n";
    }
    report += ProblemLines(list.problems);
    with_problems += list.problems.empty() ? 0 : 1;
  }
  std::size_t checked = lists.size();
  if (setting != nullptr) {
    if (const std::string unused = UnusedNames(setting->looked_up); !unused.empty()) {
      report += "not used by the setting, so not checked: " + unused + "\n";
    }
    report += SettingReport(table, *setting, checked, with_problems);
  }
  report += with_problems == 0 ? "All " + std::to_string(checked) + " lists are in shape.\n"
            : with_problems == 1
                ? "1 of the " + std::to_string(checked) + " lists has problems.\n"
                : std::to_string(with_problems) + " of the " + std::to_string(checked) + " lists have problems.\n";
  // The report is the whole point: one that cannot be written, to a standard output closed at
  // start too, is a failure rather than a quiet exit.
  if (!WriteStandardOutput(report)) {
    ExitForWriteError(errno);
  }
  FinishStandardOutput();
  return with_problems == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
