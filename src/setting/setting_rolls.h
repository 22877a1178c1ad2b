// The rolls of a setting: each compiled once for each row, against the values drawn before it
// on that row's sheets, its range checked where it is written.
#pragma once

#include <toml++/toml.h>

#include <array>
#include <string_view>
#include <vector>

#include "generator/table.h"
#include "setting/setting_lists.h"
#include "setting/setting_values.h"

// What the top level gives every row that gives none of its own.
struct SettingDefaults {
  const toml::node* roll = nullptr;        // every attribute's roll
  const toml::node* hit_points = nullptr;  // the hit points' roll
  ListSource personality = LookedUp(ListId::kPersonality);
};

// The parts of one row that its rolls are made from, as written.
struct RowRollNodes {
  const toml::table* table = nullptr;  // the row, for its place
  const toml::node* rolls = nullptr;   // { STR = "4d6kh3", ... }
  const toml::node* height = nullptr;  // a roll, when not { feet, range }
  const toml::node* weight = nullptr;  // a roll, when not { base, range }
  const toml::node* hit_points = nullptr;
  const toml::node* lines = nullptr;        // { AGE = { roll = "..." }, ... }
  std::array<bool, kMaxAttributes> dice{};  // the attributes `dice` (or `use`) gives
};

// What a [[line]] draws when a row gives nothing of its own.
struct LineDefault {
  const toml::node* roll = nullptr;
  bool has_list = false;
  ListSource list;
};

// Makes row's rolls, sizes, hit points and extra lines from nodes and the defaults, each
// checked; table's attributes and lines are read already.
void CompileRowRolls(const SettingValues& values, SettingLists& lists, const Table& table, Choice& row,
                     const RowRollNodes& nodes, const SettingDefaults& defaults,
                     const std::vector<LineDefault>& line_defaults);

// An older setting's line roll, NdS, NdS+M or NdS-M, never below 0; nullopt for any other text.
std::optional<DiceRoll> OlderLineRoll(std::string_view text);
