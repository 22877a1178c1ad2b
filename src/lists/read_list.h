// A list held whole in memory: a count and its entries' text, read once, drawn from many times.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lists/pick_rule.h"
#include "lists/text_file.h"

// The entries' bytes, held once, and where each entry lies in them.
struct ListText;

// One list as read: the count a draw is made from and its entries' text, which every copy
// shares (copying a list copies no text).
struct ReadList {
  std::int16_t count = 0;
  std::shared_ptr<const ListText> text;  // none when the list gives no entry
};

// Reads an open list file by the reader's own rules: its count, then that many lines.
ReadList ReadCountedList(TextFile file);

// A list of the given entries, each at most kEntryCapacity bytes, at most kMaxListCount of them.
ReadList ListOfEntries(const std::vector<std::string_view>& entries);

// A list of the given entries, each a view into bytes, which the list takes over whole and takes
// its entries from where they lie: the file's bytes are held once, with no copy of the entries.
ReadList ListInBytes(std::string&& bytes, std::span<const std::string_view> entries);

// A file in the fourteen lists' format, read from its bytes by the reader's own rules as
// ReadCountedList reads it; the list keeps the bytes and, where the entries lie in them as
// they were read (lines that end in CR, as the fourteen's do), copies no entry.
ReadList CountedListInBytes(std::string bytes);

// The bytes that ListInBytes or CountedListInBytes kept; empty for any other list.
std::string_view ListBytes(const ReadList& list);

// Sets entry to entry line (1 to the list's entries) of list, or to empty text for line 0 or a
// line past its entries.
void TakeEntry(const ReadList& list, std::uint16_t line, Entry& entry);

// A line drawn from a list whose entry is taken later: a batch of sheets is drawn first, its
// entries prefetched, then taken in the same order.
struct DrawnLine {
  const ReadList* list;
  std::uint16_t line;
};

// Takes the entry of each of a batch of drawn lines into into[k], in order. Each entry's text is
// asked for some picks before it is taken, and where it lies twice as far ahead: the picks wait
// on memory side by side, not one after another. into holds a place for every line.
void TakeDrawnEntries(std::span<const DrawnLine> lines, std::span<Entry* const> into);

// Asks the processor to fetch where entry line's text lies, ahead of PrefetchEntry: a batch of
// draws prefetched by this, then by PrefetchEntry, then taken, waits on memory once, not once a pick.
void PrefetchEntrySpan(const ReadList& list, std::uint16_t line);

// Asks the processor to fetch entry line's text ahead of a TakeEntry of it; reads where the
// text lies, so it waits for that unless PrefetchEntrySpan fetched it. Any line may be given.
void PrefetchEntry(const ReadList& list, std::uint16_t line);
