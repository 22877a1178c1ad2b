/*
 * Picks entries from held lists, already in memory, and from built-in lists, which come from the
 * cache or are opened for each pick. A held list has a maker, templates or plain entries, and a
 * template's references lead back into PickHeld. Drawing can also be split from taking:
 * DrawExpansion settles the random part and notes what is still to be filled in, and TakeExpansion
 * later completes that same entry.
 */
#include "lists/list_picker.h"

#include <algorithm>
#include <cassert>
#include <optional>

#include "lists/entry_buffer.h"
#include "lists/list_pick.h"

namespace {

// The place of the held list a template's {{name}} names; none for a name that is no list's,
// which the setting refused.
std::optional<std::size_t> NamedPlace(std::span<const HeldList> held, std::string_view name) {
  // When two lists share a name, the first one wins.
  const auto found = std::find_if(held.begin(), held.end(), [name](const HeldList& list) { return list.name == name; });
  return found == held.end() ? std::nullopt : std::optional(static_cast<std::size_t>(found - held.begin()));
}

// The value of a {{roll}} of list's templates, compiled when the list was read.
std::int32_t HeldRollValue(const HeldList& list, std::string_view roll) {
  const auto found =
      std::find_if(list.rolls.begin(), list.rolls.end(), [roll](const HeldRoll& held) { return held.text == roll; });
  // A roll whose text is not found counts as 0 and draws nothing.
  return found != list.rolls.end() ? RollValue(found->roll, {}) : 0;
}

}  // namespace

// A template's references, drawn by the picker from the lists they name.
class ListPicker::Expansion final : public EntryResolver {
 public:
  Expansion(ListPicker& picker, const HeldList& list) : picker_(picker), list_(list) {}

  void AppendList(std::string_view name, EntryBuffer& out) override {
    if (const std::optional<std::size_t> place = NamedPlace(picker_.held_, name)) {
      // An entry of its own for each reference, since PickHeld may expand further templates before
      // this text is appended.
      Entry entry{};
      picker_.PickHeld(*place, entry);
      out.Append(entry.View());
    }
  }

  std::int32_t Roll(std::string_view roll) override { return HeldRollValue(list_, roll); }

 private:
  ListPicker& picker_;
  const HeldList& list_;
};

// A template's references to plain lists drawn now and their entries left for later; the rest
// of its text, rolls and choices made as Expansion makes them.
class ListPicker::Deferral final : public EntryResolver {
 public:
  Deferral(ListPicker& picker, const HeldList& list, DrawnExpansion& drawn)
      : picker_(picker), list_(list), drawn_(drawn) {}

  void AppendList(std::string_view name, EntryBuffer& out) override {
    if (const std::optional<std::size_t> place = NamedPlace(picker_.held_, name)) {
      // The constructor found every reference a plain list, and few enough.
      assert(drawn_.count < DrawnExpansion::kMostReferences);
      // The line is drawn here, at the point where Expansion would pick, so the generator's words
      // are used in the same order; just the copying of the entry waits.
      drawn_.lines[drawn_.count] = DrawnLine{&picker_.held_[*place].read, picker_.DrawHeldLine(*place)};
      // The position counts the text without the deferred entries: "Hail {{a}} of {{b}}" leaves
      // "Hail  of " with positions 5 and 9. Adjacent references share a position and keep their
      // order by index.
      drawn_.at[drawn_.count++] = static_cast<std::uint8_t>(out.View().size());
    }
  }

  std::int32_t Roll(std::string_view roll) override { return HeldRollValue(list_, roll); }

 private:
  ListPicker& picker_;
  const HeldList& list_;
  DrawnExpansion& drawn_;
};

namespace {

bool IsAscii(std::string_view text) {
  // Without the cast, a signed char of 0x80 or above would be negative and pass the test.
  return std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

bool IsPlainList(const HeldList& list) { return !list.maker && list.templates.empty(); }

// Whether every entry of list can leave its references' entries for later (see deferrable_).
bool CanDefer(const HeldList& list, std::span<const HeldList> held) {
  if (list.maker || list.templates.empty()) {
    return false;
  }
  // One flag covers the whole list, so a single unsuitable template makes all its entries expand
  // at once.
  return std::all_of(list.templates.begin(), list.templates.end(), [held](const EntryTemplate& made) {
    if (made.IsPlain()) {
      return true;
    }
    if (!IsAscii(made.Text())) {
      return false;
    }
    std::size_t lists = 0;
    for (const TemplateReference& reference : made.References()) {
      if (reference.kind != ReferenceKind::kList) {
        continue;
      }
      const std::optional<std::size_t> place = NamedPlace(held, reference.text);
      // Deferral stores one line of one list per reference, which cannot describe a maker's or a
      // template's result.
      if (!place || !IsPlainList(held[*place]) || ++lists > DrawnExpansion::kMostReferences) {
        return false;
      }
    }
    return true;
  });
}

}  // namespace

// weighted_ and deferrable_ run parallel to held, so a list's place indexes all three. held_ is a
// span: the lists must outlive the picker and stay where they are.
ListPicker::ListPicker(std::span<const HeldList> held, bool no_repeats, Lookups lookups)
    : held_(held), draws_(kListCount + held.size(), no_repeats), no_repeats_(no_repeats), lookups_(lookups) {
  weighted_.reserve(held.size());
  for (const HeldList& list : held) {
    // A list without weights keeps an empty optional, which sends DrawHeldLine to draws_ instead.
    weighted_.emplace_back();
    if (!list.weights.empty()) {
      weighted_.back().emplace(list.weights);
    }
    deferrable_.push_back(lookups == Lookups::kReadOnce && CanDefer(list, held));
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
  // Weighted lists keep their own rounds and never touch the order in draws_.
  if (std::optional<WeightedDraw>& weighted = weighted_[place]) {
    return no_repeats_ ? weighted->DrawWithoutRepeats() : weighted->Draw();
  }
  return draws_.Draw(DrawKey(Held(place)), held_[place].read.count);
}

// False means that nothing was drawn and drawn is unchanged, so the caller can still make a full
// pick without having spent a random word.
bool ListPicker::DrawOnly(const ListSource& source, DrawnLine& drawn, ListReadWatcher* watcher) {
  if (source.kind == ListSource::Kind::kHeld) {
    const HeldList& list = held_[source.held];
    if (list.maker || !list.templates.empty()) {
      return false;
    }
    drawn = {&list.read, DrawHeldLine(source.held)};
    return true;
  }
  if (lookups_ == Lookups::kReadOnce) {
    drawn = cache_.Draw(source.built_in, draws_, watcher);
    return true;
  }
  return false;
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
  // The callback is handed on, not called here, because the file pick calls it itself before
  // closing the file.
  PickListEntry(ListFileName(source.built_in), entry, drawn, draws_, key);
}

// True leaves one of three states for TakeExpansion: a finished entry with count 0, a whole line
// to take, or text in entry with positions to fill. The caller must keep entry unchanged between
// the two calls.
bool ListPicker::DrawExpansion(const ListSource& source, Entry& entry, DrawnExpansion& drawn) {
  if (source.kind != ListSource::Kind::kHeld || held_[source.held].maker || held_[source.held].templates.empty()) {
    return false;
  }
  const HeldList& list = held_[source.held];
  // Reset before any drawing, because Deferral adds at count.
  drawn.count = 0;
  drawn.whole = false;
  if (!deferrable_[source.held]) {
    PickHeld(source.held, entry);
    return true;
  }
  const std::uint16_t line = DrawHeldLine(source.held);
  if (line == 0 || list.templates[line - 1U].IsPlain()) {
    drawn.lines[0] = DrawnLine{&list.read, line};
    drawn.count = 1;
    drawn.whole = true;
    return true;
  }
  EntryBuffer rest;
  Deferral deferral(*this, list, drawn);
  list.templates[line - 1U].Expand(deferral, rest);
  SetEntry(entry, rest.View());
  return true;
}

void ListPicker::TakeExpansion(const DrawnExpansion& drawn, Entry& entry) {
  if (drawn.whole) {
    TakeEntry(*drawn.lines[0].list, drawn.lines[0].line, entry);
    return;
  }
  // Everything was already expanded into entry.
  if (drawn.count == 0) {
    return;
  }
  // Appended piece by piece as the expansion would have been, so that a cut falls alike.
  const std::string_view rest = entry.View();
  // The remaining text is a view of entry, so the pieces gather in a separate buffer and entry is
  // overwritten last.
  EntryBuffer made;
  std::size_t from = 0;
  Entry taken{};
  for (std::size_t k = 0; k < drawn.count; ++k) {
    // For "Hail  of " with positions 5 and 9 this adds "Hail ", the first entry, " of " and the
    // second entry; the text after the last position follows the loop.
    made.Append(rest.substr(from, drawn.at[k] - from));
    TakeEntry(*drawn.lines[k].list, drawn.lines[k].line, taken);
    made.Append(taken.View());
    from = drawn.at[k];
  }
  made.Append(rest.substr(from));
  SetEntry(entry, made.View());
}
