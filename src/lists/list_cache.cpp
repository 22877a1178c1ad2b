/*
 * Fills one slot per list on its first use and answers later draws from memory. A pick is such a
 * draw followed by taking the entry at the drawn line.
 */
#include "lists/list_cache.h"

#include <cassert>

#include "lists/text_file.h"

const ReadList& ListCache::Read(ListId id) {
  const auto k = static_cast<std::size_t>(id);
  const TextFile file = OpenTextFile(ListFileName(id));
  read_.at(k) = true;
  lists_.at(k) = ReadCountedList(file);
  CloseTextFile(file);
  return lists_[k];
}

DrawnLine ListCache::Draw(ListId id, LineDraws& draws, ListReadWatcher* watcher) {
  const auto k = static_cast<std::size_t>(id);
  assert(k < lists_.size());
  const ReadList* list = &lists_[k];
  if (!read_[k]) {
    if (watcher != nullptr) {
      watcher->BeforeReading();
    }
    list = &Read(id);
  }
  // The pointer leads into lists_, so a DrawnLine must not outlive this cache.
  return {list, draws.Draw(k, list->count)};
}

void ListCache::Pick(ListId id, Entry& entry, LineDraws& draws, ListReadWatcher* watcher) {
  const DrawnLine drawn = Draw(id, draws, watcher);
  TakeEntry(*drawn.list, drawn.line, entry);
}
