#include "lists/pick_rule.h"

#include <algorithm>
#include <cassert>

#include "runtime/failure.h"
#include "runtime/random.h"

std::string_view EntryText(std::string_view line) { return line.substr(0, std::min(line.find('\0'), kEntryCapacity)); }

void SetEntry(Entry& entry, std::string_view line) {
  line = EntryText(line);
  assert(line.size() <= entry.bytes.size());
  std::copy(line.begin(), line.end(), entry.bytes.begin());
  entry.length = line.size();
}

std::uint16_t DrawableLines(std::int16_t count) { return count < 1 ? 0 : static_cast<std::uint16_t>(count); }

std::uint16_t DrawListLine(std::int16_t count) {
  if (DrawableLines(count) == 0) {
    RandomBelow(0);
    return 0;
  }
  // A draw below count plus one is at most count: the sum never needs the check.
  return static_cast<std::uint16_t>(RandomBelow(ToUnsigned(count)) + 1);
}
