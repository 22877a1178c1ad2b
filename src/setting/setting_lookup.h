// The fourteen lists a setting draws from through the lookup: which they are, and whether the
// lookup finds each when the run starts.
#pragma once

#include <string>
#include <vector>

#include "generator/table.h"
#include "lists/list_names.h"
#include "setting/setting.h"

// The fourteen the table draws from through the lookup, in their own order: its rows' lists, and
// the personality list of the sheet for a number past a full menu.
std::vector<ListId> LookedUpLists(const Table& table);

// "" when the lookup, in the list folders of now, finds each list that the setting's table draws
// from through it, and each opens; else "PATH: what draws from it: why it cannot", the first
// such list by the table's order. Called when the run starts, before anything is drawn.
std::string FindLookedUpLists(const Setting& setting);
