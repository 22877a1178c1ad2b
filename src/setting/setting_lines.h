// The [[line]] entries of a setting: extra sheet lines, each checked at its place.
#pragma once

#include <toml++/toml.h>

#include "generator/table.h"
#include "setting/setting_lists.h"
#include "setting/setting_values.h"

// Reads the lines under node (nullptr: none) into table.lines; table.rows are read already.
void ReadSheetLines(const toml::node* node, const SettingValues& values, SettingLists& lists, Table& table);
