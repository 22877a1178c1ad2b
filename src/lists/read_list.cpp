#include "lists/read_list.h"

#include <array>
#include <cassert>
#include <cstring>

namespace {

void Start(ReadList& list, std::size_t entries) {
  list.bytes.clear();
  list.starts.assign(1, 0);
  // Room for the longest entries at once: growing by doubling could nearly double the peak.
  list.bytes.reserve((entries + 1) * kEntryCapacity);
  list.starts.reserve(entries + 1);
}

void Add(ReadList& list, std::string_view text) {
  list.bytes.insert(list.bytes.end(), text.begin(), text.end());
  list.starts.push_back(static_cast<std::uint32_t>(list.bytes.size()));
}

// Slack behind the last entry, so that every entry can be copied as a whole 80 bytes.
void Finish(ReadList& list) { list.bytes.resize(list.bytes.size() + kEntryCapacity); }

}  // namespace

ReadList ReadCountedList(TextFile file) {
  ReadList list;
  list.count = ReadFileInteger(file);
  const std::size_t count = list.count > 0 ? static_cast<std::size_t>(list.count) : 0;
  Start(list, count);
  std::array<char, kEntryCapacity> line{};
  for (std::size_t k = 0; k < count; ++k) {
    ReadFileLine(file, line);
    Add(list, EntryText(std::string_view(line.data(), line.size())));
  }
  Finish(list);
  return list;
}

ReadList ListOfEntries(const std::vector<std::string_view>& entries) {
  assert(entries.size() <= kMaxListCount);
  ReadList list;
  list.count = static_cast<std::int16_t>(entries.size());
  Start(list, entries.size());
  for (const std::string_view entry : entries) {
    assert(entry.size() <= kEntryCapacity);
    Add(list, entry);
  }
  Finish(list);
  return list;
}

void TakeEntry(const ReadList& list, std::uint16_t line, Entry& entry) {
  if (line == 0 || line >= list.starts.size()) {
    entry.length = 0;
    return;
  }
  const std::uint32_t start = list.starts[line - 1U];
  // Cut at its zero when it was read.
  entry.length = list.starts[line] - start;
  assert(entry.length <= kEntryCapacity && start + entry.bytes.size() <= list.bytes.size());
  std::memcpy(entry.bytes.data(), list.bytes.data() + start, entry.bytes.size());
}
