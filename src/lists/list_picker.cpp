#include "lists/list_picker.h"

#include <algorithm>

#include "lists/entry_buffer.h"
#include "lists/list_pick.h"

// A template's references, drawn by the picker from the lists they name.
class ListPicker::Expansion final : public EntryResolver {
 public:
  Expansion(ListPicker& picker, const HeldList& list) : picker_(picker), list_(list) {}

  void AppendList(std::string_view name, EntryBuffer& out) override {
    const auto found = std::find_if(picker_.held_.begin(), picker_.held_.end(),
                                    [name](const HeldList& list) { return list.name == name; });
    // The setting refused a name that is none of its lists.
    if (found != picker_.held_.end()) {
      Entry entry{};
      picker_.PickHeld(static_cast<std::size_t>(found - picker_.held_.begin()), entry);
      out.Append(entry.View());
    }
  }

  std::int32_t Roll(std::string_view roll) override {
    const auto found = std::find_if(list_.rolls.begin(), list_.rolls.end(),
                                    [roll](const HeldRoll& held) { return held.text == roll; });
    return found != list_.rolls.end() ? RollValue(found->roll, {}) : 0;
  }

 private:
  ListPicker& picker_;
  const HeldList& list_;
};

ListPicker::ListPicker(std::span<const HeldList> held, bool no_repeats, Lookups lookups)
    : held_(held), draws_(kListCount + held.size(), no_repeats), no_repeats_(no_repeats), lookups_(lookups) {
  weighted_.reserve(held.size());
  for (const HeldList& list : held) {
    weighted_.emplace_back();
    if (!list.weights.empty()) {
      weighted_.back().emplace(list.weights);
    }
  }
}

void ListPicker::PickHeld(std::size_t place, Entry& entry) {
  const HeldList& list = held_[place];
  if (list.maker) {
    EntryBuffer made;
    list.maker->Make(made);
    SetEntry(entry, made.View());
    return;
  }
  const std::uint16_t line = DrawHeldLine(place);
  if (line != 0 && !list.templates.empty() && !list.templates[line - 1U].IsPlain()) {
    EntryBuffer expanded;
    Expansion expansion(*this, list);
    list.templates[line - 1U].Expand(expansion, expanded);
    SetEntry(entry, expanded.View());
    return;
  }
  TakeEntry(list.read, line, entry);
}

std::uint16_t ListPicker::DrawHeldLine(std::size_t place) {
  if (std::optional<WeightedDraw>& weighted = weighted_[place]) {
    return no_repeats_ ? weighted->DrawWithoutRepeats() : weighted->Draw();
  }
  return draws_.Draw(DrawKey(Held(place)), held_[place].read.count);
}

std::optional<DrawnLine> ListPicker::DrawOnly(const ListSource& source, ListReadWatcher* watcher) {
  if (source.kind == ListSource::Kind::kHeld) {
    const HeldList& list = held_[source.held];
    if (list.maker || !list.templates.empty()) {
      return std::nullopt;
    }
    return DrawnLine{&list.read, DrawHeldLine(source.held)};
  }
  if (lookups_ == Lookups::kReadOnce) {
    return cache_.Draw(source.built_in, draws_, watcher);
  }
  return std::nullopt;
}

void ListPicker::Pick(const ListSource& source, Entry& entry, void (*drawn)(const Entry&), ListReadWatcher* watcher) {
  const std::size_t key = DrawKey(source);
  if (source.kind == ListSource::Kind::kHeld) {
    PickHeld(source.held, entry);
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
