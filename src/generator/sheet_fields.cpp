#include "generator/sheet_fields.h"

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

FieldValue ValueOf(const SheetField& field, const Sheet& sheet, std::uint16_t seed, std::uint64_t position) {
  const CharacterRecord& n = sheet.numbers;
  const auto number = [](std::uint64_t value) { return FieldValue{FieldValue::Kind::kNumber, value, false, {}}; };
  const auto text = [](std::string_view value) { return FieldValue{FieldValue::Kind::kText, 0, false, value}; };
  switch (field.source) {
    case FieldSource::kSeed:
      return number(seed);
    case FieldSource::kPosition:
      return number(position);
    case FieldSource::kChoice:
      return number(sheet.choice);
    case FieldSource::kLastName:
      return text(sheet.last_name.View());
    case FieldSource::kFirstName:
      return text(sheet.first_name.View());
    case FieldSource::kRace:
      return text(sheet.race);
    case FieldSource::kSex:
      return text(sheet.sex);
    case FieldSource::kHeightFeet:
      return number(n.height_feet);
    case FieldSource::kHeightInches:
      return number(n.height_inches);
    case FieldSource::kWeight:
      return number(n.weight_pounds);
    case FieldSource::kHitPoints:
      return number(sheet.hit_points);
    case FieldSource::kAttribute:
      return number(n.attributes[field.index]);
    case FieldSource::kPersonality:
      return text(sheet.personality.View());
    case FieldSource::kLine: {
      const SheetLineValue& line = sheet.lines[field.index];
      if (!line.shown) {
        return FieldValue{FieldValue::Kind::kNothing, 0, false, {}};
      }
      if (!line.is_number) {
        return text(line.value.View());
      }
      const std::int64_t value = line.number;
      return FieldValue{
          FieldValue::Kind::kNumber, static_cast<std::uint64_t>(value < 0 ? -value : value), value < 0, {}};
    }
  }
  return number(0);
}
