// Where list files are looked for: the current folder, the user's and the system's data
// folders, then the installed lists; or one folder the user names.
#pragma once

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

// True when a list that failed to open in folder with open_error counts as not there, so the
// lookup goes on: the file is missing, or the folder cannot be searched (it denies entry or is
// no folder). A file that is there but refuses is not passed over.
bool ListIsNotThere(const std::string& folder, int open_error);

// True when the path of name in folder is short enough to open; a run passes a folder over
// for a list whose path would be too long.
bool ListPathFits(std::string_view folder, std::string_view name);
