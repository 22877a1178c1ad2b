// The [[choice]] rows of a setting: the menu's rows, each checked at its place.
#pragma once

#include <toml++/toml.h>

#include "generator/table.h"
#include "setting/setting_lists.h"
#include "setting/setting_values.h"

// Reads the rows under node (nullptr: none given, so the built-in nine) into table.rows.
void ReadChoices(const toml::node* node, const SettingValues& values, SettingLists& lists, Table& table);
