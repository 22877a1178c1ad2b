// Name and personality lists: one entry drawn at random from a list file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lists/list_names.h"

// The longest entry a list line gives.
inline constexpr std::size_t kEntryCapacity = 80;

// One drawn entry: the text of its list line, up to its first zero character.
struct Entry {
  std::array<char, kEntryCapacity> bytes;
  std::size_t length;

  [[nodiscard]] std::string_view View() const { return {bytes.data(), length}; }
};

// The text of a list line: up to its first zero character, at most kEntryCapacity.
std::string_view EntryText(std::string_view line);

// Sets entry to the text of line.
void SetEntry(Entry& entry, std::string_view line);

// The one draw of a pick from a list of count entries: the line to take, 1 to count, or 0 when
// the count (below 1) allows no valid draw, which still takes its one draw and gives an empty entry.
std::uint16_t DrawListLine(std::int16_t count);

// Draws one entry of the named list file, opened afresh, into entry; drawn, when given, is
// called with it before the file is closed, so that a close that fails finds it shown.
void PickListEntry(std::string_view name, Entry& entry, void (*drawn)(const Entry&) = nullptr);

// Draws one entry of a list by its id: one of the fourteen files, opened afresh, or a list
// held in memory; with no repeats, the list's next line. drawn as above.
void PickListEntry(ListId list, Entry& entry, void (*drawn)(const Entry&) = nullptr);
