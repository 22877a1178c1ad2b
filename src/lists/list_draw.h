// The one draw of every pick, with or without repeats, and the lists a setting holds in memory,
// each named by a ListId from kListCount on.
#pragma once

#include <cstdint>

#include "lists/list_names.h"
#include "lists/pick_rule.h"
#include "lists/read_list.h"

// From now on no entry of a list is drawn again before every entry of it has been; set once
// by main before anything is drawn.
void SetNoRepeats(bool on);

// The line to take of list, which has count entries: DrawListLine's one draw, or with no
// repeats that same one draw taking the next line of the list's own shuffled order.
std::uint16_t DrawLine(ListId list, std::int16_t count);

// Keeps list for the whole run; returns the id it is picked by.
ListId AddOwnList(ReadList list);

// True for an id that AddOwnList gave.
bool IsOwnList(ListId list);

// A list that AddOwnList keeps.
const ReadList& OwnList(ListId list);

// Draws one entry of a list held in memory.
void PickOwnList(ListId list, Entry& entry);
