// Character sheet: one character made by its draws in their fixed order, and shown on the
// freshly cleared screen as it is made.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "generator/character.h"
#include "generator/rules.h"
#include "generator/table.h"
#include "lists/list_source.h"
#include "lists/pick_rule.h"

// One extra line as drawn: whether this sheet has it, and its value as text (a roll's too).
struct SheetLineValue {
  bool shown;
  bool is_number;  // a roll's: the data formats write number, not the text
  Entry value;
  std::int32_t number;
};

// One made character, everything a sheet shows.
struct Sheet {
  MenuChoice choice;
  bool named;  // a row of the table: names, race and sex, freshly rolled numbers
  Entry last_name;
  Entry first_name;
  std::string_view race;
  std::string_view sex;
  CharacterRecord numbers;  // for other choices, the previous character's
  std::uint16_t hit_points;
  Entry personality;
  std::array<SheetLineValue, kMaxSheetLines> lines;  // in the table's order
  std::size_t line_count;                            // the table's extra lines
  std::size_t line_at;                               // the one being made, at its points
  std::array<std::int32_t, kRollSlots> values;       // what a roll may name, by slot
};

// The points of making a sheet at which the screen shows what it has so far.
enum class SheetPoint : std::uint8_t {
  kStart,              // before the last name
  kBetweenNames,       // after the last name, before the first name
  kBeforeNumbers,      // names done; race and sex known
  kAfterNumbers,       // size and attributes rolled
  kBeforePersonality,  // hit points rolled
  kAfterPersonality,   // the personality drawn
  kBeforeLine,         // an extra line of this sheet about to be drawn: line_at
  kAfterLine,          // that line drawn
  kEnd,
};

// Where a sheet's entries come from, and who watches it being made.
class SheetMaker {
 public:
  SheetMaker() = default;
  SheetMaker(const SheetMaker&) = delete;
  SheetMaker& operator=(const SheetMaker&) = delete;
  virtual ~SheetMaker() = default;

  // Draws one entry of the list: the one draw of a pick.
  virtual void Pick(const ListSource& list, Entry& entry) = 0;

  // The sheet as far as it goes at point; called only for a maker that watches.
  virtual void Reached(SheetPoint /*point*/, const Sheet& /*sheet*/) {}

  // Whether Reached is called at all: a maker that only draws is called at no point.
  [[nodiscard]] bool Watches() const { return watches_; }

 protected:
  // A maker that watches the sheet being made, such as the screen.
  explicit SheetMaker(bool watches) : watches_(watches) {}
  SheetMaker(SheetMaker&&) = default;
  SheetMaker& operator=(SheetMaker&&) = default;

 private:
  bool watches_ = false;
};

// Makes the sheet for a choice of table over the previous one: every draw of it, in the one
// order that every way of showing a sheet shares, the extra lines last. Choices beyond the
// table keep the previous numbers, and have only the lines that are drawn for every choice.
void MakeSheet(const Table& table, MenuChoice choice, SheetMaker& maker, Sheet& sheet);

// Prints the sheet for a choice of table over the previous one as it is made, picking with
// picker; choices beyond the table show the previous character's numbers.
void PrintCharacterSheet(const Table& table, MenuChoice choice, ListPicker& picker, Sheet& sheet);
