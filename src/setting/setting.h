// A setting of the game master's own: found, read from its TOML file with every check, and
// made the run's table of choices, extra lines and lists.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "generator/table.h"
#include "lists/list_names.h"
#include "lists/list_naming.h"

// The setting file of a run that names none: folkforge.toml in the current folder, else
// folkforge/folkforge.toml in $XDG_CONFIG_HOME (or ~/.config); nothing when neither is there.
std::optional<std::string> FindSettingFile();

// A setting as read and checked.
struct Setting {
  std::string path;  // as found or named
  std::string name;
  Table table;                    // the run's table it makes
  std::vector<ListFile> files;    // only when read for --check-lists
  std::vector<ListId> looked_up;  // the fourteen it draws from through the lookup, in order
};

// Reads and checks the setting file at path into setting. Returns "" when it can be used, else
// "PATH:LINE:COLUMN: what is wrong" (LINE and COLUMN left out where no place in a file is meant).
// For the check, what is wrong inside a plain list, and a list file that cannot be read, are
// left for --check-lists to report, and the lists' bytes are kept for it.
std::string ReadSetting(const std::string& path, Setting& setting, bool for_the_check = false);

// The built-in nine as a complete setting file with comments, with no `use`: read back, it
// makes exactly the built-in program's sheets.
std::string PrintedSetting();

// The setting's path as a heading shows it: under $HOME from "~/", cut when it is very long,
// and its name in parentheses when it has one.
std::string SettingHeadingName(const Setting& setting);
