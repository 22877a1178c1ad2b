// Lists read once per prep run, entry by entry by the reader's own rules, so that a pick
// from memory gives exactly what a pick from the file would.
#pragma once

#include <string_view>

#include "generator/lists.h"

// Draws one entry of the named list, reading the list on its first use (before_reading, when
// given, is called just before): the same one draw, and the same entry, as a pick from the file.
void PickReadEntry(std::string_view name, Entry& entry, void (*before_reading)() = nullptr);

// Forgets every list read, so the next pick reads its list again.
void ForgetReadLists();
