// The pick rule: a drawn entry, and the one draw that chooses its line from a list's count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The longest entry a list line gives.
inline constexpr std::size_t kEntryCapacity = 80;

// The most entries a list's count can give: the largest signed 16-bit count.
inline constexpr std::uint32_t kMaxListCount = 32767;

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
