#include "generator/sheet.h"

#include "generator/sheet_layout.h"

namespace {

// The screen: every piece goes out the moment it is known, an entry before its list is
// closed, so a list that fails to open or close leaves the sheet so far above its report.
class ScreenSheet final : public SheetMaker {
 public:
  void Pick(ListId list, Entry& entry) override { PickListEntry(ListFileName(list), entry, ShowSheetEntry); }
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
  maker.Reached(SheetPoint::kEnd, sheet);
}

void PrintCharacterSheet(MenuChoice choice, Sheet& sheet) {
  ScreenSheet screen;
  MakeSheet(choice, screen, sheet);
}
