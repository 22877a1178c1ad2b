/*
 * Collects the lists a table draws from through the lookup and tries to find and open each of
 * them. Uses walks the rows in order and keeps each list once, with the first thing that draws
 * from it. LookedUpLists sorts that result, while FindLookedUpLists keeps its order, so that a
 * refusal names the first failing list by the table.
 */
#include "setting/setting_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string_view>

#include "console/quote.h"
#include "lists/list_folders.h"

namespace {

// One of the fourteen, with what draws from it first, as a refusal names it.
struct LookedUpUse {
  ListId list;
  std::string by;
};

// Each of the fourteen the table draws from, once, by its first use in the table's order.
std::vector<LookedUpUse> Uses(const Table& table) {
  std::vector<LookedUpUse> uses;
  // The text comes as a callable, so it is built only when a list is kept. The first use wins: if
  // rows 1 and 3 share a list, a refusal names choice 1.
  const auto add = [&uses](const ListSource& source, const auto& by) {
    if (source.kind != ListSource::Kind::kLookUp ||
        std::any_of(uses.begin(), uses.end(), [&](const LookedUpUse& use) { return use.list == source.built_in; })) {
      return;
    }
    uses.push_back({source.built_in, by()});
  };
  for (std::size_t k = 0; k < table.rows.size(); ++k) {
    const Choice& row = table.rows[k];
    const std::string of = " of choice " + std::to_string(k + 1) + " (" + row.word + ")";
    const auto key = [&of](std::string_view name) { return [&of, name] { return Quoted(name) + of; }; };
    add(row.last_names, key("last_names"));
    // A row with sexes takes its first names from them. A used row can still hold the built-in
    // choice's first_names beside its sexes, and that list must not count.
    if (row.sexes.empty()) {
      add(row.first_names, key("first_names"));
    }
    for (const SexChoice& sex : row.sexes) {
      add(sex.first_names, key("first_names"));
    }
    add(row.personality, [] { return std::string("the personality list"); });
    for (std::size_t line = 0; line < table.lines.size(); ++line) {
      if (row.lines[line].shown && !table.lines[line].is_roll) {
        add(row.lines[line].list, [&] { return "the line " + table.lines[line].label + of; });
      }
    }
  }
  // A sheet for a number past a full menu is the nine's, with their personality list.
  if (!table.asks_past_rows) {
    add(LookedUp(ListId::kPersonality), [] { return std::string("the personality list"); });
  }
  return uses;
}

std::string Shown(std::string_view path) { return Quote(path, kQuotePathColumns); }

// Why the list the lookup opened is no list a pick can read, or "".
std::string NotAList(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    return std::strerror(errno);
  }
  if (S_ISDIR(info.st_mode)) {
    return "is a folder, not a list file";
  }
  return S_ISREG(info.st_mode) ? std::string() : "is not a regular file";
}

}  // namespace

std::vector<ListId> LookedUpLists(const Table& table) {
  std::vector<ListId> lists;
  for (const LookedUpUse& use : Uses(table)) {
    lists.push_back(use.list);
  }
  // Sorting by ListId makes the result the same whatever the order of the rows.
  std::sort(lists.begin(), lists.end());
  return lists;
}

std::string FindLookedUpLists(const Setting& setting) {
  const std::vector<std::string>& folders = ListFolders();
  for (const LookedUpUse& use : Uses(setting.table)) {
    const std::string_view name = ListFileName(use.list);
    std::array<char, PATH_MAX> path{};
    const ListLookup found = LookUpList(name, path);
    std::string refused = Shown(setting.path) + ": " + use.by + ": ";
    // A folder index one past the last means that no folder has the file. An empty folder name is
    // shown as ".".
    if (found.folder == folders.size()) {
      refused += std::string(name) + " is in none of the list folders (looked for in ";
      for (std::size_t k = 0; k < folders.size(); ++k) {
        refused += (k == 0 ? "" : ", ") + (folders[k].empty() ? std::string(".") : Shown(folders[k]));
      }
      return refused + ")";
    }
    refused += Shown(path.data()) + ": ";
    // Here a folder was found but no descriptor came back, so the reason is the error kept in the
    // lookup's result.
    if (found.file < 0) {
      return refused + std::strerror(found.error);
    }
    const std::string not_a_list = NotAList(found.file);
    // The descriptor served only to learn what kind of file it is, so it is closed before either
    // outcome.
    close(found.file);
    if (!not_a_list.empty()) {
      return refused + not_a_list;
    }
  }
  return {};
}
