// A row's numbers for one sheet: each attribute by the nine's rule or by a roll of its own,
// the sizes, the hit points, in the one order of their draws.
#pragma once

#include <array>
#include <cstdint>

#include "generator/rules.h"
#include "generator/table.h"

// The values a row's rolls may name, by their slots.
using RollValues = std::array<std::int32_t, kRollSlots>;

// Rolls the attributes, height and weight of row, one of table's, into numbers and values:
// for a drawn row its profile's own draws first.
void RollCharacter(const Table& table, const Choice& row, CharacterRecord& numbers, RollValues& values);

// The hit points of a sheet of row (nullptr for a choice past the table) with numbers: the
// row's roll, or the nine's PE plus a die.
std::uint16_t RollSheetHitPoints(const Choice* row, const CharacterRecord& numbers, const RollValues& values);
