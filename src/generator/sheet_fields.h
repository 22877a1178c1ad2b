// The sheet's fields, one row each, that every data format walks: the built-in ones, then the
// attributes and extra lines of the run's table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generator/rules.h"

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

// Room for the values of every field a table may have: the built-in eleven and the
// personality, the attributes and the extra lines.
inline constexpr std::size_t kMaxSheetFields = 12 + kMaxAttributes + kMaxSheetLines;
using SheetValues = std::array<FieldValue, kMaxSheetFields>;

// The values of table's fields on sheet, in their order: a sheet of a run with seed, at
// position (1-based) within it. One call a sheet, so that a format's walk calls nothing.
std::span<const FieldValue> ValuesOf(const Table& table, const Sheet& sheet, std::uint16_t seed, std::uint64_t position,
                                     SheetValues& values);
