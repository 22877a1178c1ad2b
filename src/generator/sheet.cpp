#include "generator/sheet.h"

#include <array>
#include <string_view>

#include "console/screen.h"
#include "generator/lists.h"

namespace {

struct SheetRow {
  std::string_view last_name_file;
  std::string_view first_name_file;
  std::string_view race;
  std::string_view sex;
};

// Indexed by choice; choice 0 never reaches the sheet.
constexpr std::array<SheetRow, 10> kRows{{
    {},
    {"lastname.lst", "guyname.lst", "Human", "Male"},
    {"lastname.lst", "girlname.lst", "Human", "Female"},
    {"elflast.lst", "elfguy.lst", "Elven", "Male"},
    {"elflast.lst", "elfgirl.lst", "Elven", "Female"},
    {"dwrflast.lst", "dwrfguy.lst", "Dwarven", "Male"},
    {"dwrflast.lst", "dwrfgirl.lst", "Dwarven", "Female"},
    {"wolflast.lst", "wolfguy.lst", "Wolven", "Male"},
    {"wolflast.lst", "wolfgirl.lst", "Wolven", "Female"},
    {"dbnames.lst", "dbnames.lst", "Unknown (Random D-Bee)", "Who knows? You decide"},
}};

constexpr std::string_view kPersonalityFile = "persnlty.lst";

constexpr std::array<std::string_view, kAttributeCount> kAttributeLabels{
    "IQ: ", "ME: ", "MA: ", "PS: ", "PP: ", "PE: ", "PB: ", "SPD: "};

void WriteLine(std::string_view label, std::uint16_t value, std::int16_t width) {
  WriteText(label);
  WriteNumber(value, width);
  WriteNewline();
}

// The screen: every piece goes out the moment it is known, so a list that fails to open
// leaves the sheet so far standing above its report.
class ScreenSheet final : public SheetMaker {
 public:
  void Pick(std::string_view list, Entry& entry) override { PickListEntry(list, &entry); }

  void Reached(SheetPoint point, const Sheet& sheet) override {
    const CharacterRecord& numbers = sheet.numbers;
    switch (point) {
      case SheetPoint::kStart:
        WriteText("NAME: ");
        break;
      case SheetPoint::kBetweenNames:
        WriteText(", ");
        break;
      case SheetPoint::kBeforeNumbers:
        WriteNewline();
        WriteText("RACE: ");
        WriteText(sheet.race);
        WriteNewline();
        WriteText("SEX: ");
        WriteText(sheet.sex);
        break;
      case SheetPoint::kAfterNumbers:
        WriteNewline();
        WriteText("HEIGHT: ");
        WriteNumber(numbers.height_feet, 1);
        WriteText(" feet, ");
        WriteNumber(numbers.height_inches, 2);
        WriteText(" inches");
        WriteNewline();
        WriteText("WEIGHT: ");
        WriteNumber(numbers.weight_pounds, 3);
        WriteText(" lbs");
        WriteNewline();
        break;
      case SheetPoint::kBeforePersonality:
        WriteLine("HITPOINTS: ", sheet.hit_points, 2);
        for (std::size_t a = 0; a < kAttributeCount; ++a) {
          WriteLine(kAttributeLabels[a], numbers.attributes[a], 2);
        }
        WriteText("PERSONALITY: ");
        break;
      case SheetPoint::kEnd:
        WriteNewline();
        WriteNewline();
        break;
    }
  }
};

Sheet shown{};

}  // namespace

void MakeSheet(MenuChoice choice, SheetMaker& maker, Sheet& sheet) {
  const bool named = choice >= 1 && choice < kRows.size();
  const SheetRow row = named ? kRows[choice] : SheetRow{};
  sheet.choice = choice;
  sheet.named = named;
  sheet.last_name.length = 0;
  sheet.first_name.length = 0;
  sheet.personality.length = 0;
  sheet.race = row.race;
  sheet.sex = row.sex;
  maker.Reached(SheetPoint::kStart, sheet);
  if (named) {
    maker.Pick(row.last_name_file, sheet.last_name);
    maker.Reached(SheetPoint::kBetweenNames, sheet);
    maker.Pick(row.first_name_file, sheet.first_name);
  }
  maker.Reached(SheetPoint::kBeforeNumbers, sheet);
  if (named) {
    // For a D-Bee the profile's own draws come here, after the names.
    GenerateCharacter(choice, ProfileForChoice(choice));
  }
  sheet.numbers = CurrentCharacter();
  maker.Reached(SheetPoint::kAfterNumbers, sheet);
  sheet.hit_points = RollHitPoints();
  maker.Reached(SheetPoint::kBeforePersonality, sheet);
  maker.Pick(kPersonalityFile, sheet.personality);
  maker.Reached(SheetPoint::kEnd, sheet);
}

const Sheet& PrintCharacterSheet(MenuChoice choice) {
  ScreenSheet screen;
  MakeSheet(choice, screen, shown);
  return shown;
}
