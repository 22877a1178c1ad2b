// The run's table: the menu's rows, the sheet's attributes and extra lines, the lists they draw
// from and the fields every format walks. The built-in nine, or a setting's; made once by main
// and passed to whatever needs it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dice/roll.h"
#include "generator/rules.h"
#include "generator/sheet_fields.h"
#include "lists/list_picker.h"
#include "lists/list_source.h"

// Where a row or a line of a setting is written, for the messages that name it; 0 for the nine.
struct SourcePlace {
  std::size_t line = 0;
  std::size_t column = 0;
};

// Where a roll finds the values it names: the attributes, then the sizes and hit points, then
// the extra lines.
inline constexpr std::uint16_t kHeightSlot = kMaxAttributes;
inline constexpr std::uint16_t kWeightSlot = kHeightSlot + 1;
inline constexpr std::uint16_t kHitPointsSlot = kWeightSlot + 1;
inline constexpr std::uint16_t kFirstLineSlot = kHitPointsSlot + 1;
inline constexpr std::size_t kRollSlots = kFirstLineSlot + kMaxSheetLines;

// One sex a row may draw for a sheet, with the first names that go with it.
struct SexChoice {
  std::string sex;
  ListSource first_names;
  std::uint16_t share = 1;  // its weight in the draw (0: never)
};

// What a row draws for one of the table's extra lines.
struct RowLine {
  bool shown = false;            // the row has this line
  std::optional<DiceRoll> roll;  // a line that draws numbers
  ListSource list;               // any other
};

// Everything that one menu choice decides.
struct Choice {
  MenuChoice number = 0;  // 1 up, in menu order
  std::string word;       // the command line's name for it
  std::string label;      // the menu's, after "N. "
  std::string race;       // the sheet's RACE and SEX texts; a sex of "" has no SEX line
  std::string sex;
  ListSource last_names;
  ListSource first_names;
  std::vector<SexChoice> sexes;  // when not empty, drawn for each sheet in place of sex and first_names
  RaceProfile profile{};         // when drawn, each dice count and size range is the top of a draw from 1
  bool drawn = false;            // the D-Bee: a profile drawn anew for every sheet
  std::array<std::int16_t, kMaxAttributes> bonus{};  // added to each attribute after all rolls
  // A roll of the setting's own in place of an attribute's dice, of the sizes' ranges, and of
  // the nine's hit points, PE plus a die.
  std::array<std::optional<DiceRoll>, kMaxAttributes> rolls;
  std::optional<DiceRoll> height;  // in inches
  std::optional<DiceRoll> weight;  // in pounds
  std::optional<DiceRoll> hit_points;
  ListSource personality = LookedUp(ListId::kPersonality);
  std::array<RowLine, kMaxSheetLines> lines;  // by the table's lines
  std::uint16_t share = 1;                    // its weight when any draws (0: never)
  SourcePlace place;                          // where its word is written
};

// The most rows a table of choices has: the menu's numbers 1 to 9.
inline constexpr std::size_t kMaxChoices = 9;

// The choices' bits of a line drawn for every one of them.
inline constexpr std::uint16_t kEveryChoice = (1U << kMaxChoices) - 1;

// One extra line of a sheet, after PERSONALITY: a label, and what each row draws for it.
struct SheetLine {
  std::string label;                     // as the sheet shows it, upper case
  std::string key;                       // the data formats' name for it, lower case
  bool is_roll = false;                  // its value is a number
  std::uint16_t choices = kEveryChoice;  // bit n - 1 for each menu number n it is drawn for
  SourcePlace place;
};

// The most rows a sheet takes on the screen with the pause under it: the screen's.
inline constexpr std::size_t kMaxScreenRows = 25;

// The rows a sheet takes besides its attributes and extra lines: NAME, RACE, SEX, HEIGHT,
// WEIGHT, HITPOINTS, PERSONALITY, the empty line after it, and the pause.
inline constexpr std::size_t kFixedSheetRows = 9;

// One run's table.
struct Table {
  std::vector<std::string> attributes;  // the sheet's, in the order rolled and shown
  std::vector<Choice> rows;             // in menu order, numbered by FinishTable
  std::vector<SheetLine> lines;         // in the order drawn, after the rest of the sheet
  std::vector<HeldList> lists;          // what ListSource::kHeld names
  bool repeats = true;                  // false: no entry of a list again before all were drawn
  std::vector<std::string> title;       // the title screen's lines; empty: the program's own
  std::string heading;                  // the menu's heading; empty: the program's own
  bool asks_past_rows = false;          // a number past the last row is asked again (a short menu's)
  std::vector<SheetField> fields;       // made by FinishTable
  std::uint16_t share_total = 0;        // made by FinishTable
};

// The built-in nine rows in menu order, the eight attributes and no lines.
const Table& BuiltInTable();

// Numbers the rows 1 up and makes what follows from them: the share total and the fields.
void FinishTable(Table& table);

// The row of a menu number, or nullptr outside the table.
const Choice* FindChoice(const Table& table, MenuChoice number);

// Draws a row by its share, with one draw from the sum of the shares; share_total is not 0.
MenuChoice DrawAnyChoice(const Table& table);
