/*
 * Holds the run's menu rows and extra sheet lines, and answers lookups and weighted draws from
 * them. The table starts as a copy of the built-in nine; SetChoiceTable replaces rows, lines and
 * share sum together, and has to come before any lookup, because row pointers and spans handed out
 * earlier point into the vectors it replaces. A menu number is a row's position plus one, which
 * both SetChoiceTable and FindChoice rely on.
 */
#include "generator/choices.h"

#include <cassert>

#include "runtime/random.h"

namespace {

// Eight dice counts in attribute order, then base feet, range in inches, base pounds and range in
// pounds. A range of n adds 0 to n - 1, so a human is 60 to 77 inches tall and weighs 120 to 209
// pounds.
constexpr RaceProfile kHuman{{3, 3, 3, 3, 3, 3, 3, 3}, 5, 18, 120, 90};
constexpr RaceProfile kElf{{3, 3, 2, 3, 4, 3, 5, 3}, 6, 6, 150, 80};
constexpr RaceProfile kDwarf{{3, 3, 2, 4, 3, 4, 2, 2}, 3, 14, 150, 50};
constexpr RaceProfile kWolfen{{3, 3, 2, 4, 3, 3, 3, 4}, 7, 24, 350, 150};
// Drawn: 1 to 4 dice for each attribute, a height range of 1 to 48 and a weight range of 1 to 140.
constexpr RaceProfile kDBee{{4, 4, 4, 4, 4, 4, 4, 4}, 4, 48, 100, 140};

using Bonus = std::array<std::uint16_t, kAttributeCount>;
constexpr Bonus kNoBonus{};
constexpr Bonus kIQPlusOne{1, 0, 0, 0, 0, 0, 0, 0};
constexpr Bonus kPSPlusTwo{0, 0, 0, 2, 0, 0, 0, 0};
constexpr Bonus kPSPlusOne{0, 0, 0, 1, 0, 0, 0, 0};

using enum ListId;

constexpr std::array<Choice, 9> kChoices{{
    {1, "male-human", "Male Human", "Human", "Male", kLastName, kGuyName, kHuman, false, kNoBonus, 1},
    {2, "female-human", "Female Human", "Human", "Female", kLastName, kGirlName, kHuman, false, kNoBonus, 1},
    {3, "male-elf", "Male Elf", "Elven", "Male", kElfLast, kElfGuy, kElf, false, kIQPlusOne, 1},
    {4, "female-elf", "Female Elf", "Elven", "Female", kElfLast, kElfGirl, kElf, false, kIQPlusOne, 1},
    {5, "male-dwarf", "Male Dwarf", "Dwarven", "Male", kDwarfLast, kDwarfGuy, kDwarf, false, kPSPlusTwo, 1},
    {6, "female-dwarf", "Female Dwarf", "Dwarven", "Female", kDwarfLast, kDwarfGirl, kDwarf, false, kPSPlusTwo, 1},
    {7, "male-wolfen", "Male Wolfen", "Wolven", "Male", kWolfLast, kWolfGuy, kWolfen, false, kPSPlusOne, 1},
    {8, "female-wolfen", "Female Wolfen", "Wolven", "Female", kWolfLast, kWolfGirl, kWolfen, false, kPSPlusOne, 1},
    {9, "d-bee", "Random D-Bee", "Unknown (Random D-Bee)", "Who knows? You decide", kDBeeNames, kDBeeNames, kDBee, true,
     kNoBonus, 1},
}};

// Configuration, not state: set once by main before anything runs, then only read; the
// built-in nine until then. Never destroyed: nothing runs at exit.
struct Table {
  std::vector<Choice> rows{kChoices.begin(), kChoices.end()};
  std::vector<SheetLine> lines;
  // Each built-in row has a share of 1, so the sum is the row count, 9.
  std::uint16_t share_total = kChoices.size();
};
Table& table = *new Table;

}  // namespace

std::span<const Choice> BuiltInChoices() { return kChoices; }

void SetChoiceTable(std::vector<Choice> rows, std::vector<SheetLine> lines) {
  assert(!rows.empty() && rows.size() <= kMaxChoices && lines.size() <= kMaxSheetLines);
  table.rows = std::move(rows);
  table.lines = std::move(lines);
  table.share_total = 0;
  for (std::size_t k = 0; k < table.rows.size(); ++k) {
    // Replaces whatever number the row came with, so that FindChoice can index by number - 1.
    table.rows[k].number = static_cast<MenuChoice>(k + 1);
    table.share_total = static_cast<std::uint16_t>(table.share_total + table.rows[k].share);
  }
}

const Choice* FindChoice(MenuChoice number) {
  return number >= 1 && number <= table.rows.size() ? &table.rows[number - 1U] : nullptr;
}

std::span<const Choice> AllChoices() { return table.rows; }

std::span<const SheetLine> AllSheetLines() { return table.lines; }

std::uint16_t ShareTotal() { return table.share_total; }

// Takes each row's share off the draw until the rest falls inside one. With shares 2, 0 and 3,
// draws 0 and 1 give row 1 and draws 2 to 4 give row 3; a share of 0 can't match, as no unsigned
// value is below 0.
MenuChoice DrawAnyChoice() {
  assert(table.share_total != 0);
  std::uint16_t drawn = RandomBelow(table.share_total);
  for (const Choice& row : table.rows) {
    if (drawn < row.share) {
      return row.number;
    }
    drawn = static_cast<std::uint16_t>(drawn - row.share);
  }
  return table.rows.back().number;  // not reached: the draw is below the sum
}
