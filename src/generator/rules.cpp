#include "generator/rules.h"

#include "runtime/failure.h"
#include "runtime/random.h"

namespace {

constexpr RaceProfile kHuman{{3, 3, 3, 3, 3, 3, 3, 3}, 5, 18, 120, 90};
constexpr RaceProfile kElf{{3, 3, 2, 3, 4, 3, 5, 3}, 6, 6, 150, 80};
constexpr RaceProfile kDwarf{{3, 3, 2, 4, 3, 4, 2, 2}, 3, 14, 150, 50};
constexpr RaceProfile kWolfen{{3, 3, 2, 4, 3, 3, 3, 4}, 7, 24, 350, 150};
constexpr std::uint16_t kDBeeHeightBaseFeet = 4;
constexpr std::uint16_t kDBeeWeightBasePounds = 100;

CharacterRecord character{};

std::uint16_t RollDie() { return CheckedAdd(RandomBelow(6), 1); }

// Drawn from 1 to n.
std::uint16_t DrawFromOne(std::uint16_t n) { return CheckedAdd(RandomBelow(n), 1); }

}  // namespace

RaceProfile ProfileForChoice(MenuChoice choice) {
  switch (choice) {
    case 1:
    case 2:
      return kHuman;
    case 3:
    case 4:
      return kElf;
    case 5:
    case 6:
      return kDwarf;
    case 7:
    case 8:
      return kWolfen;
    default: {
      RaceProfile profile{};
      for (auto& dice : profile.dice) {
        dice = DrawFromOne(4);
      }
      profile.height_base_feet = kDBeeHeightBaseFeet;
      profile.height_range_inches = DrawFromOne(48);
      profile.weight_base_pounds = kDBeeWeightBasePounds;
      profile.weight_range_pounds = DrawFromOne(140);
      return profile;
    }
  }
}

void RollAttribute(std::uint16_t dice, std::uint16_t& attribute) {
  for (std::uint16_t k = 0; k < dice; ++k) {
    attribute = CheckedAdd(attribute, RollDie());
  }
  if (attribute > CheckedMul(5, dice)) {
    attribute = CheckedAdd(attribute, RollDie());
  }
}

void GenerateCharacter(MenuChoice choice, const RaceProfile& profile) {
  character.attributes.fill(0);
  for (std::size_t a = 0; a < kAttributeCount; ++a) {
    RollAttribute(profile.dice[a], character.attributes[a]);
  }
  // After all rolls, so a bonus never counts toward the extra die.
  switch (choice) {
    case 3:
    case 4:
      character.attributes[kIQ] = CheckedAdd(character.attributes[kIQ], 1);
      break;
    case 5:
    case 6:
      character.attributes[kPS] = CheckedAdd(character.attributes[kPS], 2);
      break;
    case 7:
    case 8:
      character.attributes[kPS] = CheckedAdd(character.attributes[kPS], 1);
      break;
    default:
      break;
  }
  character.height_total_inches =
      CheckedAdd(CheckedMul(12, profile.height_base_feet), RandomBelow(profile.height_range_inches));
  character.height_feet = static_cast<std::uint16_t>(character.height_total_inches / 12);
  character.height_inches = static_cast<std::uint16_t>(character.height_total_inches % 12);
  character.weight_pounds = CheckedAdd(profile.weight_base_pounds, RandomBelow(profile.weight_range_pounds));
}

const CharacterRecord& CurrentCharacter() { return character; }

std::uint16_t RollHitPoints() {
  const std::uint16_t draw = RandomBelow(6);
  return CheckedAdd(CheckedAdd(character.attributes[kPE], draw), 1);
}
