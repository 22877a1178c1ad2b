// Character sheet: one character on the freshly cleared screen, in its fixed layout.
#pragma once

#include "generator/rules.h"

// Prints the sheet for a choice; choices beyond 9 show the previous character's numbers.
void PrintCharacterSheet(MenuChoice choice);
