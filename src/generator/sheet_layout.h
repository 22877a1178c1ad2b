// A sheet's layout, made in one place: its lines, labels and number widths, for the screen and
// for the text format and the log, each with its own line ends. Another text-like format is
// one more sink in sheet_layout.cpp.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "generator/sheet.h"

// Writes to the screen at once what the sheet of table adds at point, with CR LF line ends.
void ShowSheetPart(const Table& table, SheetPoint point, const Sheet& sheet);

// Writes a drawn entry to the screen: the layout's part for each of the sheet's three picks.
void ShowSheetEntry(const Entry& entry);

// The whole sheet with LF line ends, into out, which holds at least kMaxSheetBytes; returns
// the bytes written.
std::size_t SheetText(const Table& table, const Sheet& sheet, std::span<char> out);

// The sheet's own labels, such as "NAME" and "HITPOINTS", attributes apart: no extra line may
// take one.
std::span<const std::string_view> SheetLabels();

// The columns the NAME line takes besides its two entries.
std::size_t NameLineOwnColumns();

// The columns the PERSONALITY line takes besides its entry.
std::size_t PersonalityLineOwnColumns();
