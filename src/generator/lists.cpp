/*
 * Draws one line at random from a list file that starts with its entry count, writes it out and,
 * on request, hands back a copy. PickListEntry opens, reads and closes the file within one call
 * and works in the single static picker, so calls must not overlap. SetEntry trims the fixed
 * 80-byte line buffer to its text for the caller.
 */
#include "generator/lists.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "console/screen.h"
#include "runtime/failure.h"
#include "runtime/random.h"
#include "runtime/text_file.h"

namespace {

constexpr std::size_t kCapacity = kEntryCapacity;

struct Picker {
  std::array<char, kCapacity> name;
  TextFile file;
  std::array<char, kCapacity> entry;
  std::uint16_t line_counter;
};

Picker picker{};

}  // namespace

std::string_view EntryText(std::string_view line) {
  // With no zero character find gives npos, so the cap of 80 applies; substr itself stops at the
  // end of a shorter line.
  return line.substr(0, std::min(line.find('\0'), kEntryCapacity));
}

void SetEntry(Entry& entry, std::string_view line) {
  line = EntryText(line);
  std::copy(line.begin(), line.end(), entry.bytes.begin());
  entry.length = line.size();
}

void PickListEntry(std::string_view name, Entry* entry) {
  picker.name.fill('\0');
  name = name.substr(0, std::min(name.size(), kCapacity));
  std::copy(name.begin(), name.end(), picker.name.begin());
  picker.file = OpenTextFile(std::string_view(picker.name.data(), kCapacity));
  const std::int16_t count = ReadFileInteger(picker.file);
  picker.line_counter = 0;
  if (count < 1) {
    // No valid draw: the one draw of a pick still happens, so later draws keep their order.
    RandomBelow(0);
    WriteText("");
    if (entry != nullptr) {
      entry->length = 0;
    }
  } else {
    // The target is 1 to count, so the loop reads at least once: a draw of 2 stops it after the
    // third line.
    const std::uint16_t target = CheckedAdd(RandomBelow(ToUnsigned(count)), 1);
    do {
      ReadFileLine(picker.file, picker.entry);
      picker.line_counter = CheckedAdd(picker.line_counter, 1);
    } while (picker.line_counter != target);
    WriteEntryText(std::string_view(picker.entry.data(), kCapacity));
    if (entry != nullptr) {
      SetEntry(*entry, std::string_view(picker.entry.data(), kCapacity));
    }
  }
  CloseTextFile(picker.file);
}
