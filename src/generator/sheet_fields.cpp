/*
 * Lists a table's fields in a fixed order and, for each sheet, fills an array with their values in
 * the same order, so that a field and its value share an index. The two functions spell that order
 * out separately: a field added, moved or dropped in one must change in the other too. Texts are
 * passed on as views, so what they refer to must outlive the use of the values.
 */
#include "generator/sheet_fields.h"

#include <cassert>

#include "generator/sheet.h"
#include "generator/table.h"

std::vector<SheetField> SheetFields(const Table& table) {
  std::vector<SheetField> fields{
      {"seed", FieldSource::kSeed, 0},
      {"sheet", FieldSource::kPosition, 0},
      {"choice", FieldSource::kChoice, 0},
      {"last_name", FieldSource::kLastName, 0},
      {"first_name", FieldSource::kFirstName, 0},
      {"race", FieldSource::kRace, 0},
      {"sex", FieldSource::kSex, 0},
      {"height_feet", FieldSource::kHeightFeet, 0},
      {"height_inches", FieldSource::kHeightInches, 0},
      {"weight_lbs", FieldSource::kWeight, 0},
      {"hit_points", FieldSource::kHitPoints, 0},
  };
  // The attributes are named as the sheet labels them.
  for (std::size_t a = 0; a < table.attributes.size(); ++a) {
    fields.push_back({table.attributes[a], FieldSource::kAttribute, a});
  }
  fields.push_back({"personality", FieldSource::kPersonality, 0});
  for (std::size_t k = 0; k < table.lines.size(); ++k) {
    fields.push_back({table.lines[k].key, FieldSource::kLine, k});
  }
  return fields;
}

std::span<const FieldValue> ValuesOf(const Table& table, const Sheet& sheet, std::uint16_t seed, std::uint64_t position,
                                     SheetValues& values) {
  // put indexes values unchecked, so the room must cover the whole table: six attributes and two
  // lines take 12 + 6 + 2 = 20 values.
  assert(table.fields.size() <= values.size());
  // Straight through in SheetFields' order, with no branch on each field's source: a format
  // walks the values of every sheet it writes. Debug builds check each against its field.
  std::size_t k = 0;
  const auto put = [&](FieldSource source, const FieldValue& value, std::size_t index = 0) {
    // k counts over all fields, index only within the attributes or the lines: with six
    // attributes, the first line has k 18 and index 0.
    assert(table.fields[k].source == source && table.fields[k].index == index);
    (void)source;
    (void)index;
    values[k++] = value;
  };
  const auto number = [](std::uint64_t value) { return FieldValue{FieldValue::Kind::kNumber, value, false, {}}; };
  const auto text = [](std::string_view value) { return FieldValue{FieldValue::Kind::kText, 0, false, value}; };
  const CharacterRecord& n = sheet.numbers;
  put(FieldSource::kSeed, number(seed));
  put(FieldSource::kPosition, number(position));
  put(FieldSource::kChoice, number(sheet.choice));
  put(FieldSource::kLastName, text(sheet.last_name.View()));
  put(FieldSource::kFirstName, text(sheet.first_name.View()));
  put(FieldSource::kRace, text(sheet.race));
  put(FieldSource::kSex, text(sheet.sex));
  put(FieldSource::kHeightFeet, number(n.height_feet));
  put(FieldSource::kHeightInches, number(n.height_inches));
  put(FieldSource::kWeight, number(n.weight_pounds));
  put(FieldSource::kHitPoints, number(sheet.hit_points));
  for (std::size_t a = 0; a < table.attributes.size(); ++a) {
    put(FieldSource::kAttribute, number(n.attributes[a]), a);
  }
  put(FieldSource::kPersonality, text(sheet.personality.View()));
  for (std::size_t line = 0; line < table.lines.size(); ++line) {
    const SheetLineValue& value = sheet.lines[line];
    // A line not shown still takes its place, or the values after it would slide under the wrong
    // keys.
    if (!value.shown) {
      put(FieldSource::kLine, FieldValue{FieldValue::Kind::kNothing, 0, false, {}}, line);
    } else if (!value.is_number) {
      put(FieldSource::kLine, text(value.value.View()), line);
    } else {
      // Widened before the sign is taken off, since -2147483648 has no positive counterpart in 32
      // bits; -5 becomes magnitude 5 with negative set.
      const std::int64_t signed_value = value.number;
      put(FieldSource::kLine,
          FieldValue{FieldValue::Kind::kNumber,
                     static_cast<std::uint64_t>(signed_value < 0 ? -signed_value : signed_value),
                     signed_value < 0,
                     {}},
          line);
    }
  }
  assert(k == table.fields.size());
  // The span points into the caller's values and covers only the k filled here.
  return {values.data(), k};
}
