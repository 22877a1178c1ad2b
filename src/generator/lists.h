// Name and personality lists: one entry drawn at random from a list file and written out.
#pragma once

#include <string_view>

// Draws one entry of the named list file and writes it with no line end.
void PickListEntry(std::string_view name);
