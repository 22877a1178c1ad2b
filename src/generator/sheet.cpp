#include "generator/sheet.h"

#include <array>
#include <span>

#include "console/screen.h"
#include "generator/sheet_layout.h"

namespace {

// A roll's value as the sheet's text of it.
void SetNumberEntry(Entry& entry, std::uint16_t value) {
  std::array<char, 5> digits{};
  SetEntry(entry, DecimalDigits(value, digits));
}

// The screen: every piece goes out the moment it is known, an entry before its list is
// closed, so a list that fails to open or close leaves the sheet so far above its report.
class ScreenSheet final : public SheetMaker {
 public:
  void Pick(ListId list, Entry& entry) override { PickListEntry(list, entry, ShowSheetEntry); }
  void Reached(SheetPoint point, const Sheet& sheet) override { ShowSheetPart(point, sheet); }
};

}  // namespace

void MakeSheet(MenuChoice choice, SheetMaker& maker, Sheet& sheet) {
  const Choice* row = FindChoice(choice);
  sheet.choice = choice;
  sheet.named = row != nullptr;
  sheet.last_name.length = 0;
  sheet.first_name.length = 0;
  sheet.personality.length = 0;
  sheet.race = row != nullptr ? row->race : std::string_view();
  sheet.sex = row != nullptr ? row->sex : std::string_view();
  maker.Reached(SheetPoint::kStart, sheet);
  if (row != nullptr) {
    maker.Pick(row->last_name, sheet.last_name);
    maker.Reached(SheetPoint::kBetweenNames, sheet);
    maker.Pick(row->first_name, sheet.first_name);
  }
  maker.Reached(SheetPoint::kBeforeNumbers, sheet);
  if (row != nullptr) {
    // For a D-Bee the profile's own draws come here, after the names.
    sheet.numbers = GenerateCharacter(choice, ProfileForChoice(choice));
  }
  maker.Reached(SheetPoint::kAfterNumbers, sheet);
  sheet.hit_points = RollHitPoints(sheet.numbers.attributes[kPE]);
  maker.Reached(SheetPoint::kBeforePersonality, sheet);
  maker.Pick(ListId::kPersonality, sheet.personality);
  maker.Reached(SheetPoint::kAfterPersonality, sheet);
  const std::span<const SheetLine> lines = AllSheetLines();
  sheet.line_count = lines.size();
  constexpr std::uint16_t kEveryChoice = (1U << kMaxChoices) - 1;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const SheetLine& line = lines[k];
    SheetLineValue& value = sheet.lines[k];
    value.shown = row != nullptr ? (line.choices >> (choice - 1U) & 1U) != 0 : line.choices == kEveryChoice;
    value.value.length = 0;
    value.rolled = 0;
    if (!value.shown) {
      continue;
    }
    sheet.line_at = k;
    maker.Reached(SheetPoint::kBeforeLine, sheet);
    if (line.rolled) {
      value.rolled = RollDice(line.roll.count, line.roll.sides, line.roll.modifier);
      SetNumberEntry(value.value, value.rolled);
    } else {
      maker.Pick(line.list, value.value);
    }
    maker.Reached(SheetPoint::kAfterLine, sheet);
  }
  maker.Reached(SheetPoint::kEnd, sheet);
}

void PrintCharacterSheet(MenuChoice choice, Sheet& sheet) {
  ScreenSheet screen;
  MakeSheet(choice, screen, sheet);
}
