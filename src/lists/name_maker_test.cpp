#include "lists/name_maker.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "console/utf8.h"
#include "runtime/random.h"

namespace {

// Invented names, a few with letters of more than one byte; the shortest has 3 letters, so
// that with any order a name shorter than the shortest always has a letter to go on with.
const std::vector<std::string_view> kExamples = {
    "Aldreth",  "Brannoc", "Caelwyn", "Dorvaë", "Elsmere",  "Faryndel", "Gorrim",  "Haldis",  "Isolwen", "Jorvik",
    "Kestrel",  "Lûnara",  "Maddoc",  "Nerys",  "Orlaith",  "Pellam",   "Quillan", "Rhoswen", "Sérafin", "Thorvald",
    "Ulbrecht", "Vessa",   "Wendric", "Ysolde", "Zarek",    "Oro",      "Brynja",  "Caddoc",  "Dellwyn", "Eirwen",
    "Fenwick",  "Gwynne",  "Halvard", "Iselin", "Jessamyn", "Kerrow",   "Liesel",  "Morwen",  "Nyssa",   "Ødric"};

std::vector<std::string> Letters(std::string_view text) {
  std::vector<std::string> letters;
  while (!text.empty()) {
    const std::size_t length = Utf8CharLength(text);
    if (length == 0) {
      return {};
    }
    letters.emplace_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return letters;
}

const std::string kStart = "<";
const std::string kEnd = ">";

// Every run of order + 1 letters of a name, with order start marks before it and an end mark after.
std::vector<std::vector<std::string>> Grams(std::string_view name, std::size_t order) {
  std::vector<std::string> letters(order, kStart);
  for (std::string& letter : Letters(name)) {
    letters.push_back(std::move(letter));
  }
  letters.push_back(kEnd);
  std::vector<std::vector<std::string>> grams;
  for (std::size_t k = 0; k + order + 1 <= letters.size(); ++k) {
    grams.emplace_back(letters.begin() + static_cast<std::ptrdiff_t>(k),
                       letters.begin() + static_cast<std::ptrdiff_t>(k + order + 1));
  }
  return grams;
}

NameMaker Learnt(std::span<const std::string_view> examples, std::size_t order) {
  auto learnt = LearnNames(examples, order);
  if (const auto* error = std::get_if<std::string>(&learnt)) {
    ADD_FAILURE() << *error;
    return std::get<NameMaker>(LearnNames(kExamples, kMinNameOrder));
  }
  return std::get<NameMaker>(std::move(learnt));
}

std::vector<std::string> Names(const NameMaker& maker, std::uint16_t seed, int count) {
  SeedRandom(seed);
  std::vector<std::string> names;
  EntryBuffer out;
  for (int k = 0; k < count; ++k) {
    maker.Make(out);
    names.emplace_back(out.View());
  }
  return names;
}

TEST(NameMakerTest, RefusesTooFewExamplesAndABadOrder) {
  const std::vector<std::string_view> nineteen(kExamples.begin(), kExamples.begin() + 19);
  std::vector<std::string_view> twenty_with_an_empty = nineteen;
  twenty_with_an_empty.emplace_back("");
  const std::vector<std::string_view> twenty(kExamples.begin(), kExamples.begin() + 20);
  EXPECT_EQ(std::get<std::string>(LearnNames(nineteen, 2)), "too few to learn from");
  EXPECT_EQ(std::get<std::string>(LearnNames(twenty_with_an_empty, 2)), "too few to learn from");
  EXPECT_TRUE(std::holds_alternative<NameMaker>(LearnNames(twenty, 2)));
  EXPECT_EQ(std::get<std::string>(LearnNames(kExamples, 1)), "an order is 2 to 4");
  EXPECT_EQ(std::get<std::string>(LearnNames(kExamples, 5)), "an order is 2 to 4");
}

// Each name's runs of order + 1 letters were seen in the examples, whole letters, within the
// examples' lengths; an end is forced only at the longest, so only there may its run be new.
TEST(NameMakerTest, NamesAreMadeOfTheExamplesRunsWithinTheirLengths) {
  for (std::size_t order = kMinNameOrder; order <= kMaxNameOrder; ++order) {
    std::set<std::vector<std::string>> seen;
    for (const std::string_view example : kExamples) {
      for (auto& gram : Grams(example, order)) {
        seen.insert(std::move(gram));
      }
    }
    const NameMaker maker = Learnt(kExamples, order);
    EXPECT_EQ(maker.Shortest(), 3U);
    EXPECT_EQ(maker.Longest(), 8U);
    const std::set<std::string_view> examples(kExamples.begin(), kExamples.end());
    std::set<std::string> distinct;
    for (const std::string& name : Names(maker, static_cast<std::uint16_t>(order), 2000)) {
      const std::vector<std::string> letters = Letters(name);
      ASSERT_FALSE(letters.empty()) << "not UTF-8 or empty: " << name;
      EXPECT_GE(letters.size(), maker.Shortest()) << name;
      EXPECT_LE(letters.size(), maker.Longest()) << name;
      const auto grams = Grams(name, order);
      const std::size_t checked = letters.size() == maker.Longest() ? grams.size() - 1 : grams.size();
      for (std::size_t k = 0; k < checked; ++k) {
        EXPECT_TRUE(seen.contains(grams[k])) << name << " at letter " << k << ", order " << order;
      }
      if (order == kMinNameOrder) {
        EXPECT_FALSE(examples.contains(name)) << name;  // twenty tries never all fail here
      }
      distinct.insert(name);
    }
    EXPECT_GT(distinct.size(), order == kMinNameOrder ? 200U : 20U) << order;
  }
}

// Lengths hold where they bite: every example of 6 or 7 letters, so that ends are refused and
// forced, and the draw backs off to shorter contexts when a context only ever ended a name.
TEST(NameMakerTest, LengthsStayWithinTheExamplesWhereTheyBite) {
  std::vector<std::string_view> examples;
  for (const std::string_view example : kExamples) {
    const std::size_t letters = Letters(example).size();
    if (letters == 6 || letters == 7) {
      examples.push_back(example);
    }
  }
  ASSERT_GE(examples.size(), kMinNameExamples);
  for (std::size_t order = kMinNameOrder; order <= kMaxNameOrder; ++order) {
    const NameMaker maker = Learnt(examples, order);
    for (const std::string& name : Names(maker, 3, 1000)) {
      const std::size_t letters = Letters(name).size();
      EXPECT_TRUE(letters == 6 || letters == 7) << name;
    }
  }
}

TEST(NameMakerTest, TheSameSeedGivesTheSameNames) {
  const NameMaker maker = Learnt(kExamples, 3);
  EXPECT_EQ(Names(maker, 11152, 50), Names(maker, 11152, 50));
  EXPECT_NE(Names(maker, 11152, 50), Names(maker, 11153, 50));
}

// Examples of one letter each can only be made again: twenty tries of one draw each fail, and
// the twenty-first draw takes an example.
TEST(NameMakerTest, AfterTwentyFailedTriesAnExampleIsTaken) {
  const std::vector<std::string_view> examples = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j",
                                                  "k", "l", "m", "n", "ø", "þ", "ß", "€", "𝄞", "z"};
  const NameMaker maker = Learnt(examples, 2);
  for (std::uint16_t seed = 1; seed <= 20; ++seed) {
    SeedRandom(seed);
    for (int k = 0; k < kNameTries; ++k) {
      RandomBelow(0);
    }
    const std::string_view expected = examples.at(RandomBelow(20));
    const std::uint16_t after = RandomBelow(0);
    SeedRandom(seed);
    EntryBuffer out;
    maker.Make(out);
    EXPECT_EQ(out.View(), expected) << seed;
    EXPECT_EQ(RandomBelow(0), after) << seed;
  }
}

// Letters of three bytes mixed with runs of one-byte letters make names longer than any
// example in bytes: they stop before the letter that would pass 79 bytes.
TEST(NameMakerTest, ALongNameIsCutBeforeALetter) {
  std::vector<std::string> owned;
  for (std::size_t k = 0; k < 10; ++k) {
    std::string alternating;
    for (std::size_t letter = 0; letter < 20 + k; ++letter) {
      alternating += letter % 2 == 0 ? "x" : "€";
    }
    owned.push_back(alternating);
    owned.emplace_back(70 + k, 'x');
  }
  const std::vector<std::string_view> examples(owned.begin(), owned.end());
  const NameMaker maker = Learnt(examples, 2);
  std::size_t cut = 0;
  for (const std::string& name : Names(maker, 8, 500)) {
    ASSERT_LE(name.size(), kMaxPlainEntryBytes);
    ASSERT_FALSE(Letters(name).empty()) << name;
    cut += name.size() > kMaxPlainEntryBytes - 3 && name.find("€") != std::string::npos ? 1 : 0;
  }
  EXPECT_GT(cut, 0U);
}

}  // namespace
