// Lists read once per prep run, entry by entry by the reader's own rules, so that a pick
// from memory gives exactly what a pick from the file would.
#pragma once

#include <string_view>

#include "generator/lists.h"

// True when the named list has already been read in this run.
bool ListIsRead(std::string_view name);

// Draws one entry of the named list, reading the list on its first use: the same one draw,
// and the same entry, as a pick from the file.
void PickReadEntry(std::string_view name, Entry& entry);

// Forgets every list read, so the next pick reads its list again.
void ForgetReadLists();
