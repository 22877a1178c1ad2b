// Where list files are looked for: the current folder, the user's and the system's data
// folders, then the installed lists; or one folder the user names.
#pragma once

#include <climits>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Looks for lists in these folders, in order, instead of the current folder alone; an empty
// folder name means the current folder.
void SetListFolders(std::vector<std::string> in_order);

// The folders of a run without --lists: the current folder, $XDG_DATA_HOME (or
// ~/.local/share), each of $XDG_DATA_DIRS (or /usr/local/share/:/usr/share/), each with
// /folkforge, then the installed lists' folders that exist. Relative XDG folders are left out.
std::vector<std::string> DefaultListFolders();

// The folders lists are looked for in now.
const std::vector<std::string>& ListFolders();

// What the lookup found of a list: the first folder that decides, and the list opened there.
struct ListLookup {
  int file = -1;           // open read-only and not blocking; -1 when it could not be opened
  int error = 0;           // why the open failed: ENOENT when no folder has the list
  std::size_t folder = 0;  // in ListFolders(); ListFolders().size() when none has it
};

// Looks name up in the folders in order, as every pick and every check does: a folder whose
// path for it would be too long, that does not have it, or that cannot be searched is passed
// over; the first other one decides, even when its file refuses. From folder from on: the copies
// behind the one a run reads are found by the same walk. path receives the path last tried,
// zero-terminated. Allocates nothing.
ListLookup LookUpList(std::string_view name, std::span<char, PATH_MAX> path, std::size_t from = 0);
