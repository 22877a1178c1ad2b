// A list held whole in memory: a count and its entries' text, read once, drawn from many times.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "lists/pick_rule.h"
#include "lists/text_file.h"

// One list as read: the count a draw is made from and the entries' text.
struct ReadList {
  std::int16_t count = 0;
  std::vector<char> bytes;            // the entries, one after another, then slack of kEntryCapacity
  std::vector<std::uint32_t> starts;  // where each entry begins, and one past the last
};

// Reads an open list file by the reader's own rules: its count, then that many lines.
ReadList ReadCountedList(TextFile file);

// A list of the given entries, each at most kEntryCapacity bytes, at most kMaxListCount of them.
ReadList ListOfEntries(const std::vector<std::string_view>& entries);

// Sets entry to entry line (1 to the list's entries) of list, or to empty text for line 0 or a
// line past its entries.
void TakeEntry(const ReadList& list, std::uint16_t line, Entry& entry);
