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

constexpr std::array<std::string_view, kAttributeCount> kAttributeLabels{
    "IQ: ", "ME: ", "MA: ", "PS: ", "PP: ", "PE: ", "PB: ", "SPD: "};

void WriteLine(std::string_view label, std::uint16_t value, std::int16_t width) {
  WriteText(label);
  WriteNumber(value, width);
  WriteNewline();
}

}  // namespace

void PrintCharacterSheet(MenuChoice choice) {
  const bool has_row = choice >= 1 && choice < kRows.size();
  const SheetRow row = has_row ? kRows[choice] : SheetRow{};
  WriteText("NAME: ");
  if (has_row) {
    PickListEntry(row.last_name_file);
    WriteText(", ");
    PickListEntry(row.first_name_file);
  }
  WriteNewline();
  WriteText("RACE: ");
  WriteText(row.race);
  WriteNewline();
  WriteText("SEX: ");
  WriteText(row.sex);
  if (has_row) {
    GenerateCharacter(choice, ProfileForChoice(choice));
  }
  WriteNewline();

  const CharacterRecord& character = CurrentCharacter();
  WriteText("HEIGHT: ");
  WriteNumber(character.height_feet, 1);
  WriteText(" feet, ");
  WriteNumber(character.height_inches, 2);
  WriteText(" inches");
  WriteNewline();
  WriteText("WEIGHT: ");
  WriteNumber(character.weight_pounds, 3);
  WriteText(" lbs");
  WriteNewline();
  WriteLine("HITPOINTS: ", RollHitPoints(), 2);
  for (std::size_t a = 0; a < kAttributeCount; ++a) {
    WriteLine(kAttributeLabels[a], character.attributes[a], 2);
  }
  WriteText("PERSONALITY: ");
  PickListEntry("persnlty.lst");
  WriteNewline();
  WriteNewline();
}
