// The nine choices of the menu, every fact of each in one row, and the list files they draw from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "generator/rules.h"
#include "lists/list_names.h"

// What is added to one attribute after all the rolls.
struct RacialBonus {
  Attribute attribute;
  std::uint16_t amount;  // 0 for none
};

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
  RacialBonus bonus;
};

// The row of a menu number, or nullptr outside 1 to 9.
const Choice* FindChoice(MenuChoice number);

// The nine rows in menu order.
std::span<const Choice> AllChoices();
