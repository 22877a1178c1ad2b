// Name and personality lists: one entry drawn at random from a list file and written out.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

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

// Draws one entry of the named list file, opened afresh, and writes it with no line end;
// entry, when given, receives it too.
void PickListEntry(std::string_view name, Entry* entry = nullptr);
