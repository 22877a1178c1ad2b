// The [[choice]] rows of a setting: the menu's rows, each checked at its place.
#pragma once

#include <toml++/toml.h>

#include <vector>

#include "generator/table.h"
#include "setting/setting_lists.h"
#include "setting/setting_rolls.h"
#include "setting/setting_values.h"

// Reads the rows under node (nullptr: none given, so the built-in nine) into table.rows, each
// with the parts its rolls are made from once the lines are read. defaults are the top level's.
std::vector<RowRollNodes> ReadChoices(const toml::node* node, const SettingValues& values, SettingLists& lists,
                                      const SettingDefaults& defaults, Table& table);
