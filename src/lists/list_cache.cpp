#include "lists/list_cache.h"

#include <cassert>
#include <cstring>

#include "lists/text_file.h"

const ListCache::ReadList& ListCache::Read(ListId id) {
  ReadList& list = lists_.at(static_cast<std::size_t>(id));
  const TextFile file = OpenTextFile(ListFileName(id));
  list.read = true;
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

void ListCache::Pick(ListId id, Entry& entry, ListReadWatcher* watcher) {
  assert(static_cast<std::size_t>(id) < lists_.size());
  const ReadList* list = &lists_[static_cast<std::size_t>(id)];
  if (!list->read) {
    if (watcher != nullptr) {
      watcher->BeforeReading();
    }
    list = &Read(id);
  }
  const std::uint16_t target = DrawListLine(list->count);
  if (target == 0) {
    entry.length = 0;
    return;
  }
  const std::uint32_t start = list->starts[target - 1U];
  // Cut at its zero when it was read.
  entry.length = list->starts[target] - start;
  assert(entry.length <= kEntryCapacity && start + entry.bytes.size() <= list->bytes.size());
  std::memcpy(entry.bytes.data(), list->bytes.data() + start, entry.bytes.size());
}
