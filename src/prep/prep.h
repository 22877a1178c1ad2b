// Prep mode: many sheets at once, straight to standard output, with no dialogue at all.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "generator/rules.h"
#include "generator/sheet_format.h"

// What a prep run makes.
struct PrepRun {
  std::optional<std::uint16_t> seed;  // else the system's random source's
  std::vector<MenuChoice> choices;    // the table's menu numbers or kAnyChoice, each made count times in a row
  std::uint32_t count = 1;
  const SheetFormat* format = SheetFormats().data();
  bool no_repeats = false;  // no entry of a list again before all were drawn
};

struct Table;

// Writes the run's sheets to standard output; returns the exit status. A list that cannot
// be opened ends the run as on the screen, its report on standard error.
int RunPrep(const Table& table, const PrepRun& run);
