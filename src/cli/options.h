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

// What the command line asks for.
struct Options {
  std::optional<std::uint16_t> seed;                  // --seed: instead of the clock or the system's random source
  std::optional<std::string> lists;                   // --lists: the one folder every list is read from
  std::vector<std::uint16_t> choices;                 // prep mode when not empty: menu numbers 1 to 9, kAnyChoice
  std::uint32_t count = 1;                            // --count: each choice this many times in a row
  const SheetFormat* format = SheetFormats().data();  // --format: one of SheetFormats()
  std::optional<std::string> log;                     // --log: the file every shown sheet is appended to
  bool check_lists = false;                           // --check-lists: report on the lists, then exit
  std::vector<std::string> fix_lists;                 // --fix-list: list files to mend, then exit
};

// The menu number of a command-line choice ("3" or "male-elf"), or 0 for none.
std::uint16_t ParseChoice(std::string_view text);

// Parses the command line. Writes the help or the version and exits 0 when asked; writes a
// usage error and exits 2 on anything it cannot take. Nothing else is written.
Options ParseCommandLine(int argc, char** argv);

// Ends the run with a usage error: "folkforge: MESSAGE", the pointer to --help, status 2.
[[noreturn]] void UsageError(std::string_view message);
