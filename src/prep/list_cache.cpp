#include "prep/list_cache.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/failure.h"
#include "runtime/random.h"
#include "runtime/text_file.h"

namespace {

struct ReadList {
  const char* key = nullptr;  // the name as the sheet passes it: the same text every time
  std::string name;
  std::int16_t count = 0;
  std::vector<char> bytes;              // the entries, one after another
  std::vector<std::uint32_t> starts;    // where each entry begins, and one past the last
};

// Fourteen lists are all the sheets use; a spare slot or two costs nothing.
std::array<ReadList, 16> lists;
std::size_t lists_used = 0;

ReadList* Find(std::string_view name) {
  for (std::size_t k = 0; k < lists_used; ++k) {
    if (lists[k].key == name.data() && lists[k].name.size() == name.size()) {
      return &lists[k];
    }
  }
  for (std::size_t k = 0; k < lists_used; ++k) {
    if (lists[k].name == name) {
      return &lists[k];
    }
  }
  return nullptr;
}

ReadList& Read(std::string_view name) {
  ReadList& list = lists.at(lists_used++);
  list.key = name.data();
  list.name = name;
  const TextFile file = OpenTextFile(name);
  list.count = ReadFileInteger(file);
  list.bytes.clear();
  list.starts.assign(1, 0);
  if (list.count > 0) {
    const auto count = static_cast<std::size_t>(list.count);
    // Room for the longest entries at once: growing by doubling could nearly double the peak.
    list.bytes.reserve((count + 1) * kEntryCapacity);
    list.starts.reserve(count + 1);
    std::array<char, kEntryCapacity> line{};
    for (std::size_t k = 0; k < count; ++k) {
      ReadFileLine(file, line);
      const std::string_view text = EntryText(std::string_view(line.data(), line.size()));
      list.bytes.insert(list.bytes.end(), text.begin(), text.end());
      list.starts.push_back(static_cast<std::uint32_t>(list.bytes.size()));
    }
  }
  // Slack behind the last entry, so that every entry can be copied as a whole 80 bytes.
  list.bytes.resize(list.bytes.size() + kEntryCapacity);
  CloseTextFile(file);
  return list;
}

}  // namespace

void PickReadEntry(std::string_view name, Entry& entry, void (*before_reading)()) {
  ReadList* found = Find(name);
  if (found == nullptr && before_reading != nullptr) {
    before_reading();
  }
  const ReadList& list = found != nullptr ? *found : Read(name);
  if (list.count < 1) {
    // No valid draw: the pick's one draw still happens, as it does on the screen.
    RandomBelow(0);
    entry.length = 0;
    return;
  }
  const std::uint16_t target = CheckedAdd(RandomBelow(ToUnsigned(list.count)), 1);
  const std::uint32_t start = list.starts[target - 1U];
  // Cut at its zero when it was read.
  entry.length = list.starts[target] - start;
  std::memcpy(entry.bytes.data(), list.bytes.data() + start, entry.bytes.size());
}

void ForgetReadLists() {
  for (std::size_t k = 0; k < lists_used; ++k) {
    lists[k] = ReadList{};
  }
  lists_used = 0;
}
