// A setting of the game master's own: found, read from its TOML file with every check, and
// made this run's table of choices, extra lines and lists.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "generator/choices.h"
#include "lists/read_list.h"

// The setting file of a run that names none: folkforge.toml in the current folder, else
// folkforge/folkforge.toml in $XDG_CONFIG_HOME (or ~/.config); nothing when neither is there.
std::optional<std::string> FindSettingFile();

// How a list a setting names is read.
enum class ListKind : std::uint8_t {
  kLookUp,   // one of the fourteen file names, bare: through the lookup, each pick afresh
  kCounted,  // one of the fourteen file names with a folder: that file, in their format
  kPlain,    // any other file: one entry a line
};

// One list a setting names, as it was read.
struct SettingList {
  ListKind kind;
  ListId built_in;    // kLookUp: which of the fourteen
  std::string path;   // where it is read from, the setting's folder joined (kLookUp: the bare name)
  std::string bytes;  // kCounted and kPlain: the file as read, for --check-lists
  ReadList read;      // kCounted and kPlain: the list drawn from
};

// One row of a setting, its texts kept here; lists by their place in Setting::lists.
struct SettingRow {
  std::string word;
  std::string label;
  std::string race;
  std::string sex;
  std::size_t last_names;
  std::size_t first_names;
  RaceProfile profile;
  bool drawn;
  std::array<std::uint16_t, kAttributeCount> bonus;
  std::uint16_t share;
};

// One extra sheet line of a setting.
struct SettingLine {
  std::string label;  // upper case
  std::string key;    // lower case
  bool rolled;
  std::size_t list;  // when not rolled
  Roll roll;
  std::uint16_t choices;  // bit n - 1 for each menu number n
};

// A setting as read and checked.
struct Setting {
  std::string path;  // as found or named
  std::string name;
  bool repeats = true;
  std::vector<SettingRow> rows;
  std::vector<SettingLine> lines;
  std::vector<SettingList> lists;
};

// Reads and checks the setting file at path into setting. Returns "" when it can be used, else
// "PATH:LINE:COLUMN: what is wrong" (LINE and COLUMN left out where no place in a file is meant).
// With lists_checked, what is wrong inside a plain list is left for --check-lists to report.
std::string ReadSetting(const std::string& path, Setting& setting, bool lists_checked = false);

// Makes setting, which lives as long as the run, this run's table of choices, lines and lists,
// and when it says so draws without repeats. Called once by main before anything runs.
void UseSetting(const Setting& setting);

// The built-in nine as a complete setting file with comments, with no `use`: read back, it
// makes exactly the built-in program's sheets.
std::string PrintedSetting();

// The setting of this run: the file named, else the one FindSettingFile finds; none when
// none is asked for or found. Read, checked and used; returns "" or why it is refused.
std::string SetUpSetting(const std::optional<std::string>& named, bool none, bool lists_checked = false);

// The setting this run uses, or nullptr when it uses none.
const Setting* SettingInUse();

// The setting's path as a heading shows it: under $HOME from "~/", cut when it is very long,
// and its name in parentheses when it has one.
std::string SettingHeadingName(const Setting& setting);
