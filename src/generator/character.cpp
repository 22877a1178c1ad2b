#include "generator/character.h"

#include "runtime/failure.h"
#include "runtime/random.h"

namespace {

// A roll's value as a sheet number: its range was checked to lie in 0 to 9,999.
std::uint16_t SheetNumber(const DiceRoll& roll, const RollValues& values) {
  return static_cast<std::uint16_t>(RollValue(roll, values));
}

}  // namespace

void RollCharacter(const Table& table, const Choice& row, CharacterRecord& numbers, RollValues& values) {
  const std::size_t attributes = table.attributes.size();
  const RaceProfile profile = ProfileForChoice(row.profile, row.drawn, attributes);
  numbers = CharacterRecord{};
  // Each attribute shows its bonus to the rolls after it; the bonus itself draws nothing, so
  // adding it at once makes the same numbers as adding it after all rolls.
  for (std::size_t a = 0; a < attributes; ++a) {
    std::uint16_t value = 0;
    if (row.rolls[a]) {
      value = SheetNumber(*row.rolls[a], values);
    } else {
      RollAttribute(profile.dice[a], value);
    }
    numbers.attributes[a] = WithBonus(value, row.bonus[a]);
    values[a] = numbers.attributes[a];
  }
  numbers.height_total_inches =
      row.height ? SheetNumber(*row.height, values)
                 : CheckedAdd(CheckedMul(12, profile.height_base_feet), RandomBelow(profile.height_range_inches));
  numbers.height_feet = static_cast<std::uint16_t>(numbers.height_total_inches / 12);
  numbers.height_inches = static_cast<std::uint16_t>(numbers.height_total_inches % 12);
  values[kHeightSlot] = numbers.height_total_inches;
  numbers.weight_pounds = row.weight ? SheetNumber(*row.weight, values)
                                     : CheckedAdd(profile.weight_base_pounds, RandomBelow(profile.weight_range_pounds));
  values[kWeightSlot] = numbers.weight_pounds;
}

std::uint16_t RollSheetHitPoints(const Choice* row, const CharacterRecord& numbers, const RollValues& values) {
  if (row != nullptr && row->hit_points) {
    return SheetNumber(*row->hit_points, values);
  }
  return RollHitPoints(numbers.attributes[kPE]);
}
