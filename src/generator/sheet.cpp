#include "generator/sheet.h"

#include <array>

#include "console/screen.h"
#include "generator/sheet_layout.h"

namespace {

// A roll's value as the sheet's text of it.
void SetNumberEntry(Entry& entry, std::int32_t value) {
  std::array<char, 5> digits{};
  const auto magnitude = static_cast<std::uint16_t>(value < 0 ? -value : value);
  const std::string_view text = DecimalDigits(magnitude, digits);
  entry.length = 0;
  if (value < 0) {
    entry.bytes[entry.length++] = '-';
  }
  for (const char ch : text) {
    entry.bytes[entry.length++] = ch;
  }
}

// The screen: every piece goes out the moment it is known, an entry before its list is
// closed, so a list that fails to open or close leaves the sheet so far above its report.
class ScreenSheet final : public SheetMaker {
 public:
  ScreenSheet(const Table& table, ListPicker& picker) : table_(table), picker_(picker) {}

  void Pick(const ListSource& list, Entry& entry) override { picker_.Pick(list, entry, ShowSheetEntry); }
  void Reached(SheetPoint point, const Sheet& sheet) override { ShowSheetPart(table_, point, sheet); }

 private:
  const Table& table_;
  ListPicker& picker_;
};

}  // namespace

void MakeSheet(const Table& table, MenuChoice choice, SheetMaker& maker, Sheet& sheet) {
  const Choice* row = FindChoice(table, choice);
  const std::size_t attributes = table.attributes.size();
  sheet.choice = choice;
  sheet.named = row != nullptr;
  sheet.last_name.length = 0;
  sheet.first_name.length = 0;
  sheet.personality.length = 0;
  sheet.race = row != nullptr ? std::string_view(row->race) : std::string_view();
  sheet.sex = row != nullptr ? std::string_view(row->sex) : std::string_view();
  maker.Reached(SheetPoint::kStart, sheet);
  if (row != nullptr) {
    maker.Pick(row->last_names, sheet.last_name);
    maker.Reached(SheetPoint::kBetweenNames, sheet);
    maker.Pick(row->first_names, sheet.first_name);
  }
  maker.Reached(SheetPoint::kBeforeNumbers, sheet);
  if (row != nullptr) {
    // For a drawn row the profile's own draws come here, after the names.
    sheet.numbers = GenerateCharacter(ProfileForChoice(row->profile, row->drawn, attributes), row->bonus, attributes);
  }
  maker.Reached(SheetPoint::kAfterNumbers, sheet);
  sheet.hit_points = RollHitPoints(sheet.numbers.attributes[kPE]);
  maker.Reached(SheetPoint::kBeforePersonality, sheet);
  maker.Pick(LookedUp(ListId::kPersonality), sheet.personality);
  maker.Reached(SheetPoint::kAfterPersonality, sheet);
  sheet.line_count = table.lines.size();
  for (std::size_t k = 0; k < table.lines.size(); ++k) {
    const SheetLine& line = table.lines[k];
    SheetLineValue& value = sheet.lines[k];
    value.shown = row != nullptr ? (line.choices >> (choice - 1U) & 1U) != 0 : line.choices == kEveryChoice;
    value.value.length = 0;
    value.number = 0;
    value.is_number = line.is_roll;
    if (!value.shown) {
      continue;
    }
    sheet.line_at = k;
    maker.Reached(SheetPoint::kBeforeLine, sheet);
    if (line.is_roll) {
      value.number = RollDice(line.roll.count, line.roll.sides, line.roll.modifier);
      SetNumberEntry(value.value, value.number);
    } else {
      maker.Pick(line.list, value.value);
    }
    maker.Reached(SheetPoint::kAfterLine, sheet);
  }
  maker.Reached(SheetPoint::kEnd, sheet);
}

void PrintCharacterSheet(const Table& table, MenuChoice choice, ListPicker& picker, Sheet& sheet) {
  ScreenSheet screen(table, picker);
  MakeSheet(table, choice, screen, sheet);
}
