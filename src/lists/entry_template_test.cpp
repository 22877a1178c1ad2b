/*
 * Checks parsing, expansion, measuring and counting of entry lines, mostly with tables of a line
 * and the result it should give. A fake resolver answers for lists and rolls with fixed values, so
 * only choices and the list "drawn" touch the random generator. Tests about draws seed the
 * generator, expand an entry, then seed it again to compare the results or the next draw. Small
 * helpers parse a line, expand it into a fresh buffer and check that the bytes are whole
 * characters.
 */
#include "lists/entry_template.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/utf8.h"
#include "runtime/random.h"

namespace {

// Lists and rolls by name; every call is kept, in order, and a list named "drawn" takes a raw
// draw of its own and gives its value, to show where its draws fall among the template's.
class FakeResolver : public EntryResolver {
 public:
  void AppendList(std::string_view name, EntryBuffer& out) override {
    calls.emplace_back(name);
    if (name == "drawn") {
      // The draw itself becomes the text, so a draw taken out of its turn shows in the expansion.
      out.Append(std::to_string(RandomBelow(0)));
      return;
    }
    const auto found = lists.find(std::string(name));
    out.Append(found != lists.end() ? found->second : "?");
  }
  std::int32_t Roll(std::string_view roll) override {
    calls.emplace_back(roll);
    // An unknown roll throws from at(), while an unknown list only gives "?" in the text.
    return rolls.at(std::string(roll));
  }

  std::map<std::string, std::string> lists{
      {"first", "Ann"}, {"last", "Reed"}, {"e", "é"}, {"long", std::string(100, 'x')}, {"b-c_1", "B"}};
  // "9d9" and "0d1" give the two ends of the int32 range, to try the digit buffer and the negation
  // in AppendNumber. The lowest is written as a subtraction because 2147483648 does not fit an int
  // literal.
  std::map<std::string, std::int32_t> rolls{{"2d6", 7}, {"1d4-5", -3}, {"9d9", 2147483647}, {"0d1", -2147483647 - 1}};
  std::vector<std::string> calls;
};

// A refused line is recorded as a failure, but the test goes on with the template of "?", which is
// plain and cannot be refused.
EntryTemplate Parsed(std::string_view line) {
  auto parsed = ParseEntry(line);
  if (const auto* error = std::get_if<EntryError>(&parsed)) {
    ADD_FAILURE() << line << ": column " << error->column << ": " << error->message;
    return std::get<EntryTemplate>(ParseEntry("?"));
  }
  return std::get<EntryTemplate>(std::move(parsed));
}

std::string Expanded(const EntryTemplate& entry, FakeResolver& resolver) {
  EntryBuffer out;
  entry.Expand(resolver, out);
  // The view points into out, so its bytes are copied before the buffer goes away.
  return std::string(out.View());
}

// Steps through the text a character at a time, taking a length of 0 to mean that no character
// starts there.
bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = Utf8CharLength(text);
    if (length == 0) {
      return false;
    }
    text.remove_prefix(length);
  }
  return true;
}

TEST(EntryTemplateTest, ExpandsEachFormWithoutChoiceToItsText) {
  struct Case {
    std::string line;
    std::string expansion;
    std::uint16_t weight;
    bool plain;
  };
  // Escapes and weights leave an entry plain, but "{only}" is not: it has a single outcome and
  // still holds a choice node. In "{{{first}}}" the outer braces are a choice of one part, and in
  // the last line escaped braces stand as text around a reference inside a choice.
  const std::vector<Case> cases = {
      {"Bob the Miller", "Bob the Miller", 1, true},
      {"Bob ^3", "Bob", 3, true},
      {"Bob \t ^1000", "Bob", 1000, true},
      {"Bob ^0007", "Bob", 7, true},
      {R"(a\{b\}c\|d\^e\\f)", R"(a{b}c|d^e\f)", 1, true},
      {R"(\^3)", "^3", 1, true},
      {R"(a \^3)", "a ^3", 1, true},
      {"{{first}} {{last}}", "Ann Reed", 1, false},
      {"{{first}}{{last}} ^2", "AnnReed", 2, false},
      {"{{2d6}} coins, {{1d4-5}} debts", "7 coins, -3 debts", 1, false},
      {"{{9d9}} {{0d1}}", "2147483647 -2147483648", 1, false},
      {"{only}", "only", 1, false},
      {"{{{first}}}", "Ann", 1, false},
      {"x {} y", "x  y", 1, false},
      {"Æ{{e}}ø {{b-c_1}}", "Æéø B", 1, false},
      {R"({\{{{first}}\}})", "{Ann}", 1, false},
  };
  for (const Case& c : cases) {
    FakeResolver resolver;
    const EntryTemplate entry = Parsed(c.line);
    EXPECT_EQ(Expanded(entry, resolver), c.expansion) << c.line;
    EXPECT_EQ(entry.Weight(), c.weight) << c.line;
    EXPECT_EQ(entry.IsPlain(), c.plain) << c.line;
    // Text() is compared for plain entries alone, as for others it also holds reference names:
    // "{{first}}" keeps "first" there.
    if (c.plain) {
      EXPECT_EQ(entry.Text(), c.expansion) << c.line;
    }
  }
}

// A plain entry takes no draw: the generator stands where it stood.
TEST(EntryTemplateTest, APlainEntryTakesNoDraw) {
  // The second line goes through the parser and is flattened, so it covers the other way an entry
  // becomes plain.
  for (const std::string_view line : {"Bob", R"(Bob \{x\} ^4)"}) {
    SeedRandom(99);
    FakeResolver resolver;
    Expanded(Parsed(line), resolver);
    // Had the expansion drawn, next would be a later value of the sequence and not the first one
    // after the seed.
    const std::uint16_t next = RandomBelow(0);
    SeedRandom(99);
    EXPECT_EQ(next, RandomBelow(0)) << line;
  }
}

// Over many seeds a choice gives every one of its parts and nothing else, nested or not.
TEST(EntryTemplateTest, ChoicesGiveEveryPartAndNothingElse) {
  struct Case {
    std::string line;
    std::set<std::string> expansions;
  };
  // The last line nests eight choices, the most allowed. Expected sets hold each outcome once,
  // whatever its chance.
  const std::vector<Case> cases = {
      {"{a|b|c}", {"a", "b", "c"}},
      {"{a|}!", {"a!", "!"}},
      {"{{a|b}|c}", {"a", "b", "c"}},
      {"x{1{2|3}|{{first}}|{{2d6}}}y", {"x12y", "x13y", "xAnny", "x7y"}},
      {"{a|b}{c|d} ^5", {"ac", "ad", "bc", "bd"}},
      {"{a{b{c{d{e{f{g{h|H}}}}}}}|z}", {"abcdefgh", "abcdefgH", "z"}},
  };
  for (const Case& c : cases) {
    const EntryTemplate entry = Parsed(c.line);
    std::set<std::string> seen;
    // The rarest outcome, "x12y", needs one part of three and then one of two, about one run in
    // six if the draws are even, so 300 seeds give it ample room to appear.
    for (std::uint16_t seed = 1; seed <= 300; ++seed) {
      SeedRandom(seed);
      FakeResolver resolver;
      seen.insert(Expanded(entry, resolver));
    }
    EXPECT_EQ(seen, c.expansions) << c.line;
  }
}

// The choice's one draw is RandomBelow(parts); the draws run left to right, depth first: a
// reference's own draws come before the next piece of the entry.
TEST(EntryTemplateTest, DrawsRunLeftToRightDepthFirst) {
  const EntryTemplate entry = Parsed("{{drawn}}{p|q|{{drawn}}r}{{drawn}}{s|t}");
  for (std::uint16_t seed = 1; seed <= 50; ++seed) {
    SeedRandom(seed);
    // Makes by hand the draws the expansion should make, in the same order. The texts agree only
    // if RandomBelowWide gives what RandomBelow gives for the same small count.
    std::string expected = std::to_string(RandomBelow(0));
    const std::uint16_t choice = RandomBelow(3);
    // Only the chosen branch is evaluated, so the extra draw is made just when the third part is
    // picked.
    expected += choice == 0 ? "p" : choice == 1 ? "q" : std::to_string(RandomBelow(0)) + "r";
    expected += std::to_string(RandomBelow(0));
    expected += RandomBelow(2) == 0 ? "s" : "t";
    // Kept to compare the generator's state as well: an extra draw at the end would leave the text
    // right but change this value.
    const std::uint16_t after = RandomBelow(0);

    SeedRandom(seed);
    FakeResolver resolver;
    EXPECT_EQ(Expanded(entry, resolver), expected) << seed;
    EXPECT_EQ(RandomBelow(0), after) << seed;
  }
}

// The expansion stops at 79 bytes before a character's first byte, and a piece after a cut is
// not added even where it would fit: the entry stays the start of the whole text.
TEST(EntryTemplateTest, TheExpansionIsCutAt79BytesOnACharacterBoundary) {
  struct Case {
    std::string line;
    std::string expansion;
    bool cut;
  };
  // After 77 bytes the two bytes of "é" just fit. After 78 they do not, and the "z" is refused
  // too, though one byte is free. "€" takes three bytes and "𝄞" four, so each would end at byte
  // 80. A number has no such protection: after 75 bytes, 2147483647 is cut to "2147". The last
  // line fills up as 40 + 3 + 36 = 79.
  const std::string a77(77, 'a');
  const std::string a78(78, 'a');
  const std::vector<Case> cases = {
      {std::string(79, 'a'), std::string(79, 'a'), false},
      {std::string(80, 'a'), std::string(79, 'a'), true},
      {"{{long}}", std::string(79, 'x'), true},
      {a77 + "{{e}}", a77 + "é", false},
      {a78 + "{{e}}z", a78, true},
      {a78 + "{é}z", a78, true},
      {a77 + "€", a77, true},
      {std::string(76, 'a') + "𝄞", std::string(76, 'a'), true},
      {std::string(75, 'a') + "{{9d9}}", std::string(75, 'a') + "2147", true},
      {"{" + std::string(40, 'b') + "}{{first}}{{long}}", std::string(40, 'b') + "Ann" + std::string(36, 'x'), true},
  };
  for (const Case& c : cases) {
    FakeResolver resolver;
    EntryBuffer out;
    Parsed(c.line).Expand(resolver, out);
    EXPECT_EQ(out.View(), c.expansion) << c.line;
    EXPECT_TRUE(IsUtf8(out.View())) << c.line;
    EXPECT_EQ(out.Cut(), c.cut) << c.line;
  }
}

// Outside what they mark, the marks are the characters they are: an older list's entry reads on.
TEST(EntryTemplateTest, AStrayMarkIsTheCharacterItIs) {
  // A backslash stays when no mark follows it, be it before a letter or at the end of the line. A
  // caret stays when it lacks the blank before it or the digits up to the end.
  for (const std::string line :
       {"a}b", "a|b", "Smith | Jones", "Bob ^", "Bob^3", "a ^3 b", "^3", R"(a\n)", R"(ñ\)", R"(C:\)"}) {
    FakeResolver resolver;
    EXPECT_EQ(Expanded(Parsed(line), resolver), line);
    EXPECT_TRUE(resolver.calls.empty()) << line;
    EXPECT_EQ(Parsed(line).Weight(), 1) << line;
  }
  FakeResolver resolver;
  // The first '}' closes the choice; the second stands outside any choice and is text.
  EXPECT_EQ(Expanded(Parsed("{a}}"), resolver), "a}");
  // Only the last caret gives the weight; the "^3" before it stays in the text.
  EXPECT_EQ(Parsed("a ^3 ^4").Weight(), 4);
}

TEST(EntryTemplateTest, RefusalsNameTheColumnInCharacters) {
  struct Case {
    std::string line;
    std::size_t column;
    std::string message_part;
  };
  // Columns count characters, not bytes: in "é{{a.b}}" the dot is the sixth byte but column 5.
  // "{{a}" is no reference, so it reads as two choices, of which the outer stays open. In the deep
  // line the braces stand at every second column from 2, which puts the ninth at 18.
  const std::vector<Case> cases = {
      {"a{b", 2, "never closed"},
      {"{a|b", 1, "never closed"},
      {"{{a}", 1, "never closed"},
      {"x{a|{b}", 2, "never closed"},
      {"{{}}", 1, "empty reference"},
      {"{a|{{}}}", 4, "empty reference"},
      {"x{{ab c}}", 6, "list name"},
      {"{{_a}}", 3, "list name"},
      {"é{{a.b}}", 5, "list name"},
      {"ü{a{b{c{d{e{f{g{h{i}}}}}}}}}", 18, "more than 8 deep"},
      {"Bob ^0", 5, "weight is 1 to 1000"},
      {"Bob ^1001", 5, "weight is 1 to 1000"},
      {"Bob ^999999999999", 5, "weight is 1 to 1000"},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseEntry(c.line);
    const auto* error = std::get_if<EntryError>(&parsed);
    // A line wrongly taken has no error to read, so it is reported and the remaining cases still
    // run.
    if (error == nullptr) {
      ADD_FAILURE() << c.line << " was taken";
      continue;
    }
    EXPECT_EQ(error->column, c.column) << c.line << ": " << error->message;
    EXPECT_NE(error->message.find(c.message_part), std::string::npos) << c.line << ": " << error->message;
  }
}

TEST(EntryTemplateTest, ReferencesAreListedInTheirOrderWithKindAndColumn) {
  // The parsed entry is gone after this statement; the references stay valid because each owns its
  // text as a string.
  const std::vector<TemplateReference> references = Parsed("é{{a}} {x|{y|{{2d6}}}} {{b-c_1}} ^2").References();
  // Stops the test on a wrong size, as the loop below would otherwise index past the three
  // expected values.
  ASSERT_EQ(references.size(), 3U);
  // Order follows the line and not the nesting: the roll two choices deep comes between the two
  // lists around it.
  const std::vector<std::tuple<std::string, ReferenceKind, std::size_t>> expected = {
      {"a", ReferenceKind::kList, 2}, {"2d6", ReferenceKind::kRoll, 14}, {"b-c_1", ReferenceKind::kList, 24}};
  for (std::size_t k = 0; k < references.size(); ++k) {
    EXPECT_EQ(std::tie(references[k].text, references[k].kind, references[k].column),
              std::tie(std::get<0>(expected[k]), std::get<1>(expected[k]), std::get<2>(expected[k])))
        << k;
  }
  EXPECT_TRUE(Parsed("Bob ^3").References().empty());
}

TEST(EntryTemplateTest, TheLongestExpansionTakesTheLongestPartOfEachChoice) {
  struct Case {
    std::string line;
    std::vector<std::size_t> longest;
    std::size_t expected;
  };
  // Lengths are in bytes after escapes are taken out: "é\{" is 2 + 1 = 3. The nested line gives
  // max(1, max(4, 2), 2) + 1 = 5. The last result, 158, shows that the buffer's limit is not
  // applied.
  const std::vector<Case> cases = {
      {"Bob ^3", {}, 3},
      {R"(é\{)", {}, 3},
      {"{{a}} {xx|{{b}}yyy}", {5, 10}, 19},
      {"{a|{bbbb|{{c}}}|cc}!", {2}, 5},
      {"{{a}}{{a}}", {79, 79}, 158},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parsed(c.line).LongestExpansion(c.longest), c.expected) << c.line;
  }
}

TEST(EntryTemplateTest, ExpansionsAreCountedUpToMoreThanAMillion) {
  struct Case {
    std::string line;
    std::vector<std::uint64_t> counts;
    std::uint64_t expected;
  };
  // Four of these give 20^4 = 160000, still exact; a fifth would make 3200000 and gives
  // kManyExpansions instead.
  const std::string twenty = "{a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t}";
  // 1000 * 1000 is the largest exact count, and doubling it saturates. The two all-ones counts
  // would wrap to a product of 1 if they were not clamped first. With 0 for the first list, the
  // product is 0 whatever the choice adds.
  const std::vector<Case> cases = {
      {"Bob", {}, 1},
      {"{a|b|c}", {}, 3},
      {"{{a}} {x|{{b}}|{c|d}}", {3, 4}, 21},
      {"{{a}}{a|{{b}}}", {0, 5}, 0},
      {"{{a}}{{a}}", {1000, 1000}, 1000000},
      {"{{a}}{{a}}{x|y}", {1000, 1000}, kManyExpansions},
      {"{{a}}{{a}}", {~std::uint64_t{0}, ~std::uint64_t{0}}, kManyExpansions},
      {twenty + twenty + twenty + twenty + twenty, {}, kManyExpansions},
      {twenty + twenty + twenty + twenty, {}, 160000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parsed(c.line).CountExpansions(c.counts), c.expected) << c.line;
  }
}

}  // namespace
