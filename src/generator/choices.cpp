#include "generator/choices.h"

#include <array>

namespace {

constexpr RaceProfile kHuman{{3, 3, 3, 3, 3, 3, 3, 3}, 5, 18, 120, 90};
constexpr RaceProfile kElf{{3, 3, 2, 3, 4, 3, 5, 3}, 6, 6, 150, 80};
constexpr RaceProfile kDwarf{{3, 3, 2, 4, 3, 4, 2, 2}, 3, 14, 150, 50};
constexpr RaceProfile kWolfen{{3, 3, 2, 4, 3, 3, 3, 4}, 7, 24, 350, 150};
// Drawn: 1 to 4 dice for each attribute, a height range of 1 to 48 and a weight range of 1 to 140.
constexpr RaceProfile kDBee{{4, 4, 4, 4, 4, 4, 4, 4}, 4, 48, 100, 140};

constexpr RacialBonus kNoBonus{kIQ, 0};

using enum ListId;

constexpr std::array<Choice, 9> kChoices{{
    {1, "male-human", "Male Human", "Human", "Male", kLastName, kGuyName, kHuman, false, kNoBonus},
    {2, "female-human", "Female Human", "Human", "Female", kLastName, kGirlName, kHuman, false, kNoBonus},
    {3, "male-elf", "Male Elf", "Elven", "Male", kElfLast, kElfGuy, kElf, false, {kIQ, 1}},
    {4, "female-elf", "Female Elf", "Elven", "Female", kElfLast, kElfGirl, kElf, false, {kIQ, 1}},
    {5, "male-dwarf", "Male Dwarf", "Dwarven", "Male", kDwarfLast, kDwarfGuy, kDwarf, false, {kPS, 2}},
    {6, "female-dwarf", "Female Dwarf", "Dwarven", "Female", kDwarfLast, kDwarfGirl, kDwarf, false, {kPS, 2}},
    {7, "male-wolfen", "Male Wolfen", "Wolven", "Male", kWolfLast, kWolfGuy, kWolfen, false, {kPS, 1}},
    {8, "female-wolfen", "Female Wolfen", "Wolven", "Female", kWolfLast, kWolfGirl, kWolfen, false, {kPS, 1}},
    {9, "d-bee", "Random D-Bee", "Unknown (Random D-Bee)", "Who knows? You decide", kDBeeNames, kDBeeNames, kDBee, true,
     kNoBonus},
}};

}  // namespace

const Choice* FindChoice(MenuChoice number) {
  return number >= 1 && number <= kChoices.size() ? &kChoices[number - 1U] : nullptr;
}

std::span<const Choice> AllChoices() { return kChoices; }
