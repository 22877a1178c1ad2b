// The run's table: the menu's rows, the sheet's attributes and extra lines, the lists they draw
// from and the fields every format walks. The built-in nine, or a setting's; made once by main
// and passed to whatever needs it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "generator/rules.h"
#include "generator/sheet_fields.h"
#include "lists/list_picker.h"
#include "lists/list_source.h"

// Where a row or a line of a setting is written, for the messages that name it; 0 for the nine.
struct SourcePlace {
  std::size_t line = 0;
  std::size_t column = 0;
};

// Everything that one menu choice decides.
struct Choice {
  MenuChoice number = 0;  // 1 up, in menu order
  std::string word;       // the command line's name for it
  std::string label;      // the menu's, after "N. "
  std::string race;       // the sheet's RACE and SEX texts
  std::string sex;
  ListSource last_names;
  ListSource first_names;
  RaceProfile profile{};  // when drawn, each dice count and size range is the top of a draw from 1
  bool drawn = false;     // the D-Bee: a profile drawn anew for every sheet
  std::array<std::uint16_t, kMaxAttributes> bonus{};  // added to each attribute after all rolls
  std::uint16_t share = 1;                            // its weight when any draws (0: never)
  SourcePlace place;
};

// The most rows a table of choices has: the menu's numbers 1 to 9.
inline constexpr std::size_t kMaxChoices = 9;

// The choices' bits of a line drawn for every one of them.
inline constexpr std::uint16_t kEveryChoice = (1U << kMaxChoices) - 1;

// A roll of dice: count dice of sides sides, plus or minus modifier, never below 0.
struct LineRoll {
  std::uint16_t count = 0;
  std::uint16_t sides = 0;
  std::int16_t modifier = 0;
};

// One extra line of a sheet, after PERSONALITY: a label and a list or a roll.
struct SheetLine {
  std::string label;  // as the sheet shows it, upper case
  std::string key;    // the data formats' name for it, lower case
  bool is_roll = false;
  ListSource list;  // when not a roll
  LineRoll roll;
  std::uint16_t choices = kEveryChoice;  // bit n - 1 for each menu number n it is drawn for
  SourcePlace place;
};

// The most extra lines a sheet has: with them a sheet still fills no more than one screen.
inline constexpr std::size_t kMaxSheetLines = 8;

// One run's table.
struct Table {
  std::vector<std::string> attributes;  // the sheet's, in the order rolled and shown
  std::vector<Choice> rows;             // in menu order, numbered by FinishTable
  std::vector<SheetLine> lines;         // in the order drawn, after the rest of the sheet
  std::vector<HeldList> lists;          // what ListSource::kHeld names
  bool repeats = true;                  // false: no entry of a list again before all were drawn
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
