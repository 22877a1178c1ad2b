/*
 * Holds the two ways of picking from a list of templates to the same result: each entry made at
 * once with Pick, or a whole batch drawn with DrawExpansion and filled in later with
 * TakeExpansion. Small lists are parsed from literal lines, and both ways run from the same seed
 * on a picker of their own, so their entries must agree one by one. A second test pins which
 * sources DrawExpansion accepts.
 */
#include "lists/list_picker.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "dice/roll.h"
#include "runtime/random.h"

namespace {

// A held list of the given lines, parsed as a setting parses them: a plain line's text in the
// read list, a template's rolls compiled.
HeldList MakeHeld(std::string name, const std::vector<std::string_view>& lines) {
  HeldList list{"", std::move(name), {}, {}, {}, {}, {}};
  std::vector<std::string_view> texts;
  bool weighted = false;
  bool drawing = false;
  for (const std::string_view line : lines) {
    // A line that does not parse makes std::get throw, which fails the test at once.
    EntryTemplate made = std::get<EntryTemplate>(ParseEntry(line));
    for (const TemplateReference& reference : made.References()) {
      if (reference.kind == ReferenceKind::kRoll) {
        list.rolls.push_back({reference.text, std::get<DiceRoll>(ParseRoll(reference.text, {}))});
      }
    }
    weighted = weighted || made.Weight() != 1;
    drawing = drawing || !made.IsPlain();
    list.weights.push_back(made.Weight());
    list.templates.push_back(std::move(made));
  }
  // A second pass, made once list.templates has stopped growing, so that a reallocation cannot
  // move what the views point to. A template's text is left empty to keep its place in the list.
  for (const EntryTemplate& made : list.templates) {
    texts.push_back(made.IsPlain() ? made.Text() : std::string_view());
  }
  list.read = ListOfEntries(texts);
  // Weights and templates were gathered for every entry; HeldList leaves each vector empty when no
  // entry needs it. The templates go only after the list is read, as texts may view them.
  if (!weighted) {
    list.weights.clear();
  }
  if (!drawing) {
    list.templates.clear();
  }
  return list;
}

// The entries of draws picks from list with each way of picking, the same seed.
std::pair<std::vector<std::string>, std::vector<std::string>> BothWays(const std::vector<HeldList>& held,
                                                                       std::size_t list, bool no_repeats) {
  constexpr int kDraws = 400;
  std::vector<std::string> at_once;
  std::vector<std::string> later;
  {
    ListPicker picker(held, no_repeats, ListPicker::Lookups::kReadOnce);
    SeedRandom(5);
    for (int k = 0; k < kDraws; ++k) {
      Entry entry{};
      picker.Pick(Held(list), entry);
      at_once.emplace_back(entry.View());
    }
  }
  // A new picker, because draws without repeats depend on what the picker drew before.
  ListPicker picker(held, no_repeats, ListPicker::Lookups::kReadOnce);
  SeedRandom(5);
  // All drawn first, then all taken: nothing of a take may draw.
  std::vector<Entry> entries(kDraws);
  std::vector<DrawnExpansion> drawn(kDraws);
  for (int k = 0; k < kDraws; ++k) {
    EXPECT_TRUE(picker.DrawExpansion(Held(list), entries[k], drawn[k]));
  }
  for (int k = 0; k < kDraws; ++k) {
    ListPicker::TakeExpansion(drawn[k], entries[k]);
    later.emplace_back(entries[k].View());
  }
  return {at_once, later};
}

// Long enough that an expansion is cut at an entry's most bytes, inside an entry or the text.
constexpr std::string_view kLong = "abcdefghijklmnopqrstuvwxyz-abcdefghijklmnopqrstuvwxyz";

TEST(ListPickerTest, AnExpansionTakenLaterIsTheOnePickMakes) {
  struct Case {
    std::string what;
    std::vector<std::string_view> lines;  // of list 2, which draws from 0 and 1
  };
  // The last three cases have entries that cannot be left for later: text beyond ASCII, a
  // reference to a list that itself draws, and ten references where DrawnExpansion has room for
  // eight. They must still match Pick.
  const std::vector<Case> cases = {
      {"two references", {"{{a}} {{b}}", "{{b}}, {{a}}"}},
      {"choices and rolls between", {"{Red|Blue|{Green|Grey}} {{a}} of {{1d6+2}} {{b}}", "Plain ^3", "{{a}}"}},
      {"cut inside an entry", {"abcdefghijklmnopqrstuvwxyz-abcdefghijklmnopqrstuvwxyz {{a}} {{b}}"}},
      {"cut inside the text", {"{{a}}{{b}} abcdefghijklmnopqrstuvwxyz-abcdefghijklmnopqrstuvwxyz and more text"}},
      {"text that is not ASCII", {"\xC3\xA9t\xC3\xA9 {{a}} \xE2\x80\x94 {{b}}", "{{a}}"}},
      {"a reference to a list of references", {"{{c}} and {{a}}"}},
      {"more references than are left for later", {"{{a}}{{a}}{{a}}{{a}}{{a}}{{a}}{{a}}{{a}}{{b}}{{b}}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<HeldList> held;
    // The order matters: the cases are picked as Held(2), so their list has to be the third one
    // pushed.
    held.push_back(MakeHeld("a", {"Fox", "Boar", "Otter", "\xC3\x86sir", kLong}));
    held.push_back(MakeHeld("b", {"of the ford", "by the mill ^2", kLong}));
    held.push_back(MakeHeld("", c.lines));
    held.push_back(MakeHeld("c", {"{{a}} {{b}}"}));
    for (const bool no_repeats : {false, true}) {
      const auto [at_once, later] = BothWays(held, 2, no_repeats);
      // One draw too many or too few in either way would shift the random sequence for the picks
      // after it, so this also compares the number and order of draws.
      EXPECT_EQ(later, at_once);
    }
  }
}

TEST(ListPickerTest, OnlyListsOfTemplatesAreDrawnForLater) {
  const std::vector<HeldList> held = {MakeHeld("a", {"Fox", "Boar"}), MakeHeld("", {"{{a}}"})};
  ListPicker picker(held, false, ListPicker::Lookups::kReadOnce);
  Entry entry{};
  DrawnExpansion drawn{};
  EXPECT_FALSE(picker.DrawExpansion(Held(0), entry, drawn));
  EXPECT_FALSE(picker.DrawExpansion(LookedUp(ListId::kLastName), entry, drawn));
  EXPECT_TRUE(picker.DrawExpansion(Held(1), entry, drawn));
  EXPECT_EQ(drawn.count, 1U);
}

}  // namespace
