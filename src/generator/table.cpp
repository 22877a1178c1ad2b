/*
 * Builds the nine-row menu table on first use, and finds a table's row by number or draws one by
 * weight. Row numbers, the share total and the fields are derived from the rest of a table, so
 * FinishTable has to run once that is set and again after it changes. FindChoice relies on row k
 * carrying number k + 1, and DrawAnyChoice on share_total being the exact sum of the shares.
 */
#include "generator/table.h"

#include <cassert>

#include "runtime/random.h"

namespace {

constexpr RaceProfile kHuman{{3, 3, 3, 3, 3, 3, 3, 3}, 5, 18, 120, 90};
constexpr RaceProfile kElf{{3, 3, 2, 3, 4, 3, 5, 3}, 6, 6, 150, 80};
constexpr RaceProfile kDwarf{{3, 3, 2, 4, 3, 4, 2, 2}, 3, 14, 150, 50};
constexpr RaceProfile kWolfen{{3, 3, 2, 4, 3, 3, 3, 4}, 7, 24, 350, 150};
// Drawn: 1 to 4 dice for each attribute, a height range of 1 to 48 and a weight range of 1 to 140.
constexpr RaceProfile kDBee{{4, 4, 4, 4, 4, 4, 4, 4}, 4, 48, 100, 140};

using Bonus = std::array<std::int16_t, kMaxAttributes>;
constexpr Bonus kNoBonus{};
// Matched to attributes by position: a new order of attributes needs the same new order here and
// in the profiles' dice.
constexpr Bonus kIQPlusOne{1, 0, 0, 0, 0, 0, 0, 0};
constexpr Bonus kPSPlusTwo{0, 0, 0, 2, 0, 0, 0, 0};
constexpr Bonus kPSPlusOne{0, 0, 0, 1, 0, 0, 0, 0};

// One built-in row, its lists by the lookup.
Choice Row(const char* word, const char* label, const char* race, const char* sex, ListId last, ListId first,
           const RaceProfile& profile, bool drawn, const Bonus& bonus) {
  // What is not set below keeps its default, such as a share of 1, so the nine rows sum to 9.
  Choice row;
  row.word = word;
  row.label = label;
  row.race = race;
  row.sex = sex;
  row.last_names = LookedUp(last);
  row.first_names = LookedUp(first);
  row.profile = profile;
  row.drawn = drawn;
  row.bonus = bonus;
  return row;
}

Table MakeBuiltInTable() {
  using enum ListId;
  Table table;
  table.attributes.assign(kAttributeNames.begin(), kAttributeNames.end());
  table.rows = {
      Row("male-human", "Male Human", "Human", "Male", kLastName, kGuyName, kHuman, false, kNoBonus),
      Row("female-human", "Female Human", "Human", "Female", kLastName, kGirlName, kHuman, false, kNoBonus),
      Row("male-elf", "Male Elf", "Elven", "Male", kElfLast, kElfGuy, kElf, false, kIQPlusOne),
      Row("female-elf", "Female Elf", "Elven", "Female", kElfLast, kElfGirl, kElf, false, kIQPlusOne),
      Row("male-dwarf", "Male Dwarf", "Dwarven", "Male", kDwarfLast, kDwarfGuy, kDwarf, false, kPSPlusTwo),
      Row("female-dwarf", "Female Dwarf", "Dwarven", "Female", kDwarfLast, kDwarfGirl, kDwarf, false, kPSPlusTwo),
      Row("male-wolfen", "Male Wolfen", "Wolven", "Male", kWolfLast, kWolfGuy, kWolfen, false, kPSPlusOne),
      Row("female-wolfen", "Female Wolfen", "Wolven", "Female", kWolfLast, kWolfGirl, kWolfen, false, kPSPlusOne),
      Row("d-bee", "Random D-Bee", "Unknown (Random D-Bee)", "Who knows? You decide", kDBeeNames, kDBeeNames, kDBee,
          true, kNoBonus),
  };
  FinishTable(table);
  return table;
}

}  // namespace

const Table& BuiltInTable() {
  // Never destroyed: nothing runs at exit.
  static const Table& table = *new Table(MakeBuiltInTable());
  return table;
}

void FinishTable(Table& table) {
  assert(!table.rows.empty() && table.rows.size() <= kMaxChoices && table.lines.size() <= kMaxSheetLines);
  // Starts from zero so that a second call, on a copied and edited table, does not add to the old
  // sum.
  table.share_total = 0;
  for (std::size_t k = 0; k < table.rows.size(); ++k) {
    table.rows[k].number = static_cast<MenuChoice>(k + 1);
    // The sum is kept in 16 bits, so the shares together must not pass 65535.
    table.share_total = static_cast<std::uint16_t>(table.share_total + table.rows[k].share);
  }
  table.fields = SheetFields(table);
}

const Choice* FindChoice(const Table& table, MenuChoice number) {
  // Number 0 is turned away before the subtraction. The pointer leads into table.rows and holds
  // only until that vector changes.
  return number >= 1 && number <= table.rows.size() ? &table.rows[number - 1U] : nullptr;
}

MenuChoice DrawAnyChoice(const Table& table) {
  assert(table.share_total != 0);
  std::uint16_t drawn = RandomBelow(table.share_total);
  for (const Choice& row : table.rows) {
    if (drawn < row.share) {
      return row.number;
    }
    // With shares 7, 0 and 3, a draw of 8 passes the first row and becomes 1, passes the second,
    // since nothing is below 0, and stops at the third.
    drawn = static_cast<std::uint16_t>(drawn - row.share);
  }
  return table.rows.back().number;  // not reached: the draw is below the sum
}
