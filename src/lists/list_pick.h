// Name and personality lists: one entry drawn at random from a list file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// How many lines a pick from a list of count entries can draw: count, or none when the count
// (below 1) allows no valid draw.
std::uint16_t DrawableLines(std::int16_t count);

// The one draw of a pick from a list of count entries: the line to take, 1 to count, or 0 when
// the count (below 1) allows no valid draw, which still takes its one draw and gives an empty entry.
std::uint16_t DrawListLine(std::int16_t count);

// What a run reads from a list: the count as a pick takes it, and what each draw gives.
struct ListReading {
  std::int16_t count = 0;
  std::string token;            // the text the count was read from
  std::size_t token_start = 0;  // where it begins in the bytes; their size when there is none
  std::size_t count_stop = 0;   // just past what reading the count took
  // For each draw 1 to the count, the entry it gives and where its text begins in the bytes.
  std::vector<std::string> entries;
  std::vector<std::size_t> entry_starts;
};

// A list's bytes read as a pick reads them, every draw the count allows; the list tools'
// judgement of a list is this reading.
ListReading ReadListAsARun(std::string_view bytes);

// Draws one entry of the named list file, opened afresh, into entry; drawn, when given, is
// called with it before the file is closed, so that a close that fails finds it shown.
void PickListEntry(std::string_view name, Entry& entry, void (*drawn)(const Entry&) = nullptr);
