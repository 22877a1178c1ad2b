// A sheet's layout, made in one place: its lines, labels and number widths, for the screen and
// for the text format and the log, each with its own line ends. Another text-like format is
// one more sink in sheet_layout.cpp.
#pragma once

#include <cstddef>
#include <span>

#include "generator/sheet.h"

// Writes to the screen at once what the sheet adds at point, with CR LF line ends.
void ShowSheetPart(SheetPoint point, const Sheet& sheet);

// Writes a drawn entry to the screen: the layout's part for each of the sheet's three picks.
void ShowSheetEntry(const Entry& entry);

// The whole sheet with LF line ends, into out, which holds at least kMaxSheetBytes; returns
// the bytes written.
std::size_t SheetText(const Sheet& sheet, std::span<char> out);

// The columns the NAME line takes besides its two entries.
std::size_t NameLineOwnColumns();

// The columns the PERSONALITY line takes besides its entry.
std::size_t PersonalityLineOwnColumns();
