// The [[line]] entries of a setting: extra sheet lines, each checked at its place.
#pragma once

#include <toml++/toml.h>

#include <vector>

#include "generator/table.h"
#include "setting/setting_lists.h"
#include "setting/setting_rolls.h"
#include "setting/setting_values.h"

// Reads the lines under node (nullptr: none) into table.lines, with what each draws when a row
// gives nothing of its own; table.rows are read already, and rows their nodes.
std::vector<LineDefault> ReadSheetLines(const toml::node* node, const SettingValues& values, SettingLists& lists,
                                        const std::vector<RowRollNodes>& rows, Table& table);
