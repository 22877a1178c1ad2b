#include "lists/list_picker.h"

#include "lists/list_pick.h"

ListPicker::ListPicker(std::span<const HeldList> held, bool no_repeats, Lookups lookups)
    : held_(held), draws_(kListCount + held.size(), no_repeats), lookups_(lookups) {}

void ListPicker::Pick(const ListSource& source, Entry& entry, void (*drawn)(const Entry&), ListReadWatcher* watcher) {
  const std::size_t key = DrawKey(source);
  if (source.kind == ListSource::Kind::kHeld) {
    const ReadList& list = held_[source.held].read;
    TakeEntry(list, draws_.Draw(key, list.count), entry);
    if (drawn != nullptr) {
      drawn(entry);
    }
    return;
  }
  if (lookups_ == Lookups::kReadOnce) {
    cache_.Pick(source.built_in, entry, draws_, watcher);
    if (drawn != nullptr) {
      drawn(entry);
    }
    return;
  }
  PickListEntry(ListFileName(source.built_in), entry, drawn, draws_, key);
}
