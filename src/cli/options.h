// The command line: options and choices, the help and version texts, usage errors.
//
//   folkforge [OPTION]...              the interactive program
//   folkforge [OPTION]... CHOICE...    prep mode: sheets straight to standard output
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/rules.h"
#include "generator/sheet_format.h"

struct Table;

// What the command line asks for.
struct Options {
  std::optional<std::uint16_t> seed;                  // --seed: instead of the clock or the system's random source
  std::optional<std::string> lists;                   // --lists: the one folder every list is read from
  std::vector<std::string> choice_words;              // the CHOICEs as given, for ResolveChoices
  std::vector<std::uint16_t> choices;                 // prep mode when not empty: menu numbers, kAnyChoice
  std::uint32_t count = 1;                            // --count: each choice this many times in a row
  const SheetFormat* format = SheetFormats().data();  // --format: one of SheetFormats()
  std::optional<std::string> log;                     // --log: the file every shown sheet is appended to
  bool check_lists = false;                           // --check-lists: report on the lists, then exit
  std::vector<std::string> fix_lists;                 // --fix-list: list files to mend, then exit
  std::optional<std::string> setting;                 // --setting: the setting file instead of the one found
  bool no_setting = false;                            // --no-setting: the built-in nine, whatever is found
  bool no_repeats = false;                            // --no-repeats: no entry of a list again until all were
  bool help = false;                                  // --help: answered by ShowHelp once the table is known
  bool count_given = false;                           // --count was given
  bool format_given = false;                          // --format was given
};

// What the help says of the run's setting.
struct HelpSetting {
  const std::string* path = nullptr;  // the setting in use, or nullptr
  std::string refused;                // why the setting found cannot be used, or ""
};

// The menu number of a command-line choice of table ("3" or "male-elf"), or 0 for none.
std::uint16_t ParseChoice(const Table& table, std::string_view text);

// Parses the command line, and only that: reads no file and sets nothing of the run. Writes the
// version or the printed setting and exits 0 when asked; stops at --help, leaving it to
// ShowHelp; writes a usage error and exits 2 on anything it cannot take.
Options ParseCommandLine(int argc, char** argv);

// Writes the help of a run of table, whose setting is as said, and exits 0.
[[noreturn]] void ShowHelp(const Options& options, const Table& table, const HelpSetting& setting);

// Ends the run for a setting that cannot be used: "folkforge: PATH:LINE:COLUMN: what is
// wrong", status 2.
[[noreturn]] void SettingError(std::string_view refused);

// Makes options' CHOICE words the table's menu numbers, then checks what depends on them;
// a usage error for anything it cannot take.
void ResolveChoices(Options& options, const Table& table);

// Ends the run with a usage error: "folkforge: MESSAGE", the pointer to --help, status 2.
[[noreturn]] void UsageError(std::string_view message);
