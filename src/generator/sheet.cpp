#include "generator/sheet.h"

#include <array>

#include "console/screen.h"
#include "generator/sheet_layout.h"
#include "runtime/random.h"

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
  ScreenSheet(const Table& table, ListPicker& picker) : SheetMaker(true), table_(table), picker_(picker) {}

  void Pick(const ListSource& list, Entry& entry) override { picker_.Pick(list, entry, ShowSheetEntry); }
  void Reached(SheetPoint point, const Sheet& sheet) override { ShowSheetPart(table_, point, sheet); }

 private:
  const Table& table_;
  ListPicker& picker_;
};

}  // namespace

namespace {

// The sex of a row with sexes, by one draw over their shares; the first when none has one.
const SexChoice& DrawSex(const Choice& row) {
  std::uint32_t total = 0;
  for (const SexChoice& sex : row.sexes) {
    total += sex.share;
  }
  std::uint16_t drawn = RandomBelow(static_cast<std::uint16_t>(total));
  for (const SexChoice& sex : row.sexes) {
    if (drawn < sex.share) {
      return sex;
    }
    drawn = static_cast<std::uint16_t>(drawn - sex.share);
  }
  return row.sexes.front();  // not reached: the draw is below the sum
}

// The sheet so far at point, for a maker that watches; prep mode's, which only draws, is
// called at none of the points.
void Reach(SheetMaker& maker, SheetPoint point, const Sheet& sheet) {
  if (maker.Watches()) {
    maker.Reached(point, sheet);
  }
}

// The extra lines: a row's own value for each, or for a choice past the table the first row's
// of the lines drawn for every choice.
void MakeLines(const Table& table, const Choice* row, SheetMaker& maker, Sheet& sheet) {
  sheet.line_count = table.lines.size();
  for (std::size_t k = 0; k < table.lines.size(); ++k) {
    const RowLine& source = row != nullptr ? row->lines[k] : table.rows.front().lines[k];
    SheetLineValue& value = sheet.lines[k];
    value.shown = source.shown && (row != nullptr || table.lines[k].choices == kEveryChoice);
    value.value.length = 0;
    value.number = 0;
    value.is_number = table.lines[k].is_roll;
    if (!value.shown) {
      continue;
    }
    sheet.line_at = k;
    Reach(maker, SheetPoint::kBeforeLine, sheet);
    if (table.lines[k].is_roll) {
      value.number = RollValue(*source.roll, sheet.values);
      sheet.values[kFirstLineSlot + k] = value.number;
      SetNumberEntry(value.value, value.number);
    } else {
      maker.Pick(source.list, value.value);
    }
    Reach(maker, SheetPoint::kAfterLine, sheet);
  }
}

}  // namespace

void MakeSheet(const Table& table, MenuChoice choice, SheetMaker& maker, Sheet& sheet) {
  const Choice* row = FindChoice(table, choice);
  sheet.choice = choice;
  sheet.named = row != nullptr;
  sheet.last_name.length = 0;
  sheet.first_name.length = 0;
  sheet.personality.length = 0;
  sheet.race = row != nullptr ? std::string_view(row->race) : std::string_view();
  sheet.sex = row != nullptr ? std::string_view(row->sex) : std::string_view();
  const ListSource* first_names = row != nullptr ? &row->first_names : nullptr;
  if (row != nullptr && !row->sexes.empty()) {
    const SexChoice& sex = DrawSex(*row);
    sheet.sex = sex.sex;
    first_names = &sex.first_names;
  }
  Reach(maker, SheetPoint::kStart, sheet);
  if (row != nullptr) {
    maker.Pick(row->last_names, sheet.last_name);
    Reach(maker, SheetPoint::kBetweenNames, sheet);
    maker.Pick(*first_names, sheet.first_name);
  }
  Reach(maker, SheetPoint::kBeforeNumbers, sheet);
  if (row != nullptr) {
    // For a drawn row the profile's own draws come here, after the names.
    RollCharacter(table, *row, sheet.numbers, sheet.values);
  }
  Reach(maker, SheetPoint::kAfterNumbers, sheet);
  sheet.hit_points = RollSheetHitPoints(row, sheet.numbers, sheet.values);
  sheet.values[kHitPointsSlot] = sheet.hit_points;
  Reach(maker, SheetPoint::kBeforePersonality, sheet);
  maker.Pick(row != nullptr ? row->personality : LookedUp(ListId::kPersonality), sheet.personality);
  Reach(maker, SheetPoint::kAfterPersonality, sheet);
  MakeLines(table, row, maker, sheet);
  Reach(maker, SheetPoint::kEnd, sheet);
}

void PrintCharacterSheet(const Table& table, MenuChoice choice, ListPicker& picker, Sheet& sheet) {
  ScreenSheet screen(table, picker);
  MakeSheet(table, choice, screen, sheet);
}
