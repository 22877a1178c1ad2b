#include "generator/rules.h"

#include "runtime/failure.h"
#include "runtime/random.h"

namespace {

// Drawn from 1 to n. A draw below n plus one is at most n: the sum never needs the check.
std::uint16_t DrawFromOne(std::uint16_t n) { return static_cast<std::uint16_t>(RandomBelow(n) + 1); }

std::uint16_t RollDie() { return DrawFromOne(6); }

}  // namespace

RaceProfile ProfileForChoice(const RaceProfile& row_profile, bool drawn, std::size_t attributes) {
  if (!drawn) {
    return row_profile;
  }
  // The dice in attribute order, then the height range, then the weight range.
  RaceProfile profile = row_profile;
  for (std::size_t a = 0; a < attributes; ++a) {
    profile.dice[a] = DrawFromOne(profile.dice[a]);
  }
  profile.height_range_inches = DrawFromOne(profile.height_range_inches);
  profile.weight_range_pounds = DrawFromOne(profile.weight_range_pounds);
  return profile;
}

void RollAttribute(std::uint16_t dice, std::uint16_t& attribute) {
  // So few dice that neither their sum nor the extra die can pass 16 bits, nearly every
  // attribute's: drawn in one call, none of the sums checked.
  constexpr std::uint16_t kFewDice = 1000;
  if (dice <= kFewDice && attribute <= 0xFFFF - 6 * (kFewDice + 1)) {
    attribute = static_cast<std::uint16_t>(attribute + SumBelow(6, dice) + dice);
    if (attribute > 5 * dice) {
      attribute = static_cast<std::uint16_t>(attribute + RollDie());
    }
    return;
  }
  for (std::uint16_t k = 0; k < dice; ++k) {
    attribute = CheckedAdd(attribute, RollDie());
  }
  if (attribute > CheckedMul(5, dice)) {
    attribute = CheckedAdd(attribute, RollDie());
  }
}

CharacterRecord GenerateCharacter(const RaceProfile& profile, std::span<const std::int16_t> bonus,
                                  std::size_t attributes) {
  CharacterRecord character{};
  for (std::size_t a = 0; a < attributes; ++a) {
    RollAttribute(profile.dice[a], character.attributes[a]);
  }
  // After all rolls, so a bonus never counts toward the extra die.
  for (std::size_t a = 0; a < attributes && a < bonus.size(); ++a) {
    character.attributes[a] = WithBonus(character.attributes[a], bonus[a]);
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

std::uint16_t WithBonus(std::uint16_t value, std::int16_t bonus) {
  if (bonus == 0) {
    return value;  // nearly every attribute's: nothing to check
  }
  if (bonus > 0) {
    return CheckedAdd(value, static_cast<std::uint16_t>(bonus));
  }
  return CheckedSub(value, static_cast<std::uint16_t>(-bonus));
}
