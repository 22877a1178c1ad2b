#include "generator/rules.h"

#include <cassert>

#include "generator/choices.h"
#include "runtime/failure.h"
#include "runtime/random.h"

namespace {

std::uint16_t RollDie() { return CheckedAdd(RandomBelow(6), 1); }

// Drawn from 1 to n.
std::uint16_t DrawFromOne(std::uint16_t n) { return CheckedAdd(RandomBelow(n), 1); }

}  // namespace

RaceProfile ProfileForChoice(MenuChoice choice) {
  const Choice* row = FindChoice(choice);
  assert(row != nullptr && "only choices 1 to 9 have a profile");
  if (row == nullptr) {
    return {};
  }
  if (!row->drawn) {
    return row->profile;
  }
  // The dice in attribute order, then the height range, then the weight range.
  RaceProfile profile = row->profile;
  for (auto& dice : profile.dice) {
    dice = DrawFromOne(dice);
  }
  profile.height_range_inches = DrawFromOne(profile.height_range_inches);
  profile.weight_range_pounds = DrawFromOne(profile.weight_range_pounds);
  return profile;
}

void RollAttribute(std::uint16_t dice, std::uint16_t& attribute) {
  for (std::uint16_t k = 0; k < dice; ++k) {
    attribute = CheckedAdd(attribute, RollDie());
  }
  if (attribute > CheckedMul(5, dice)) {
    attribute = CheckedAdd(attribute, RollDie());
  }
}

CharacterRecord GenerateCharacter(MenuChoice choice, const RaceProfile& profile) {
  CharacterRecord character{};
  for (std::size_t a = 0; a < kAttributeCount; ++a) {
    RollAttribute(profile.dice[a], character.attributes[a]);
  }
  // After all rolls, so a bonus never counts toward the extra die.
  if (const Choice* row = FindChoice(choice); row != nullptr) {
    for (std::size_t a = 0; a < kAttributeCount; ++a) {
      character.attributes[a] = CheckedAdd(character.attributes[a], row->bonus[a]);
    }
  }
  character.height_total_inches =
      CheckedAdd(CheckedMul(12, profile.height_base_feet), RandomBelow(profile.height_range_inches));
  character.height_feet = static_cast<std::uint16_t>(character.height_total_inches / 12);
  character.height_inches = static_cast<std::uint16_t>(character.height_total_inches % 12);
  character.weight_pounds = CheckedAdd(profile.weight_base_pounds, RandomBelow(profile.weight_range_pounds));
  return character;
}

std::uint16_t RollHitPoints(std::uint16_t pe) {
  const std::uint16_t draw = RandomBelow(6);
  return CheckedAdd(CheckedAdd(pe, draw), 1);
}

std::uint16_t RollDice(std::uint16_t count, std::uint16_t sides, std::int16_t modifier) {
  std::uint16_t total = 0;
  for (std::uint16_t k = 0; k < count; ++k) {
    total = CheckedAdd(total, DrawFromOne(sides));
  }
  if (modifier >= 0) {
    return CheckedAdd(total, static_cast<std::uint16_t>(modifier));
  }
  const auto less = static_cast<std::uint16_t>(-modifier);
  return total > less ? static_cast<std::uint16_t>(total - less) : 0;
}
