// The choices of the menu, every fact of each in one row, and the list files they draw from:
// the built-in nine, or a setting's own rows and extra sheet lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "generator/rules.h"
#include "lists/list_names.h"

// Everything that one menu choice decides.
struct Choice {
  MenuChoice number;       // 1 to 9
  std::string_view word;   // the command line's name for it
  std::string_view label;  // the menu's, after "N. "
  std::string_view race;   // the sheet's RACE and SEX texts
  std::string_view sex;
  ListId last_name;
  ListId first_name;
  RaceProfile profile;  // when drawn, each dice count and size range is the top of a draw from 1
  bool drawn;           // the D-Bee: a profile drawn anew for every sheet
  std::array<std::uint16_t, kAttributeCount> bonus;  // added to each attribute after all rolls
  std::uint16_t share;                               // its weight when any draws (0: never)
};

// The most rows a table of choices has: the menu's numbers 1 to 9.
inline constexpr std::size_t kMaxChoices = 9;

// A roll of dice: count dice of sides sides, plus or minus modifier, never below 0.
struct Roll {
  std::uint16_t count;
  std::uint16_t sides;
  std::int16_t modifier;
};

// One extra line of a sheet, after PERSONALITY: a label and a list or a roll.
struct SheetLine {
  std::string_view label;  // as the sheet shows it, upper case
  std::string_view key;    // the data formats' name for it, lower case
  bool rolled;             // a roll, else a list
  ListId list;
  Roll roll;
  std::uint16_t choices;  // bit n - 1 for each menu number n it is drawn for
};

// The most extra lines a sheet has: with them a sheet still fills no more than one screen.
inline constexpr std::size_t kMaxSheetLines = 8;

// The built-in nine rows in menu order.
std::span<const Choice> BuiltInChoices();

// Makes rows (numbered 1 up, in order) and lines the table of this run, in place of the
// built-in nine and no lines; set once by main before anything runs.
void SetChoiceTable(std::vector<Choice> rows, std::vector<SheetLine> lines);

// The row of a menu number, or nullptr outside the table.
const Choice* FindChoice(MenuChoice number);

// This run's rows in menu order.
std::span<const Choice> AllChoices();

// This run's extra sheet lines in the order they are drawn.
std::span<const SheetLine> AllSheetLines();

// The sum of the rows' shares: what any draws from; 0 when no row may be drawn.
std::uint16_t ShareTotal();

// Draws a row by its share, with one draw from the sum of the shares; ShareTotal is not 0.
MenuChoice DrawAnyChoice();
