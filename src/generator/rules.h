// Character generation rules: race profiles, dice with the extra die, bonuses, size and hit points.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The number read at the menu: 0 quits, 1 up choose a row of the table (the nine: race and gender),
// larger ones pass through.
using MenuChoice = std::uint16_t;

// Prep mode's CHOICE any: each sheet's choice is drawn before it is made.
inline constexpr MenuChoice kAnyChoice = 0;

// The built-in nine's eight attributes, in the order they are rolled and printed.
enum Attribute : std::uint8_t { kIQ, kME, kMA, kPS, kPP, kPE, kPB, kSPD, kAttributeCount };

// The eight's names, in Attribute order: the sheet's labels and the data formats' fields.
inline constexpr std::array<std::string_view, kAttributeCount> kAttributeNames{"IQ", "ME", "MA", "PS",
                                                                               "PP", "PE", "PB", "SPD"};

// The most attributes a sheet has: a setting may name its own.
inline constexpr std::size_t kMaxAttributes = 12;

// The most extra lines a sheet has: with them a sheet still fills no more than one screen.
inline constexpr std::size_t kMaxSheetLines = 8;

// The generation parameters of one menu choice: a dice count for each attribute and the sizes.
struct RaceProfile {
  std::array<std::uint16_t, kMaxAttributes> dice;
  std::uint16_t height_base_feet;
  std::uint16_t height_range_inches;
  std::uint16_t weight_base_pounds;
  std::uint16_t weight_range_pounds;
};

// The numbers of one character.
struct CharacterRecord {
  std::array<std::uint16_t, kMaxAttributes> attributes;
  std::uint16_t height_total_inches;
  std::uint16_t height_feet;
  std::uint16_t height_inches;
  std::uint16_t weight_pounds;
};

// The profile of a row: its own, or for a drawn one (the D-Bee) one drawn anew: a draw for
// each of the attributes' dice, then the two size ranges.
RaceProfile ProfileForChoice(const RaceProfile& profile, bool drawn, std::size_t attributes);

// Adds n dice to attribute, then one more die if the total is above 5 x n.
void RollAttribute(std::uint16_t dice, std::uint16_t& attribute);

// Rolls a new character of attributes attributes by profile, each raised by its bonus after
// all rolls.
CharacterRecord GenerateCharacter(const RaceProfile& profile, std::span<const std::int16_t> bonus,
                                  std::size_t attributes);

// Adds bonus, which may be below 0, to value, which it leaves at 0 or more.
std::uint16_t WithBonus(std::uint16_t value, std::int16_t bonus);

// pe plus one fresh die.
std::uint16_t RollHitPoints(std::uint16_t pe);
