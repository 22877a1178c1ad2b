// Where list files are looked for: the current folder, the user's and the system's data
// folders, then the installed lists; or one folder the user names.
#pragma once

#include <string>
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

// True when the folder itself (or one on the way to it) cannot be entered, rather than a file in
// it refusing to be read: the lookup then goes on to the next folder.
bool FolderDeniesEntry(const std::string& folder);
