// The sheet's fields, one row each, that every data format walks: the built-in ones, then the
// attributes and extra lines of the run's table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Sheet;
struct Table;

// Where a field's value comes from.
enum class FieldSource : std::uint8_t {
  kSeed,
  kPosition,
  kChoice,
  kLastName,
  kFirstName,
  kRace,
  kSex,
  kHeightFeet,
  kHeightInches,
  kWeight,
  kHitPoints,
  kAttribute,  // the table's attribute at index
  kPersonality,
  kLine,  // the table's extra line at index
};

// One field: its JSON key and CSV column, and where its value comes from.
struct SheetField {
  std::string key;
  FieldSource source;
  std::size_t index;  // kAttribute and kLine
};

// What a field holds on one sheet: a text, a number, or nothing (a line the sheet has not).
struct FieldValue {
  enum class Kind : std::uint8_t { kText, kNumber, kNothing };
  Kind kind;
  std::uint64_t magnitude;  // a number's, its sign apart: a sheet's position may pass 2^63
  bool negative;
  std::string_view text;
};

// The fields of a sheet of table, in order: the built-in ones with the attributes in the
// table's order before the personality, then the extra lines.
std::vector<SheetField> SheetFields(const Table& table);

// The value of field on sheet, a sheet of a run with seed, at position (1-based) within it.
FieldValue ValueOf(const SheetField& field, const Sheet& sheet, std::uint16_t seed, std::uint64_t position);
