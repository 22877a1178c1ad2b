/*
 * Picks from real files in a temporary folder and compares the results with the raw words the same
 * seed gives. RawWords foretells two words; PickAfterSeed lets the pick use the first and then
 * takes one itself, which must be the second.
 */
#include "lists/list_pick.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/random.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;

// The first two raw words after SeedRandom(seed).
std::pair<std::uint16_t, std::uint16_t> RawWords(std::uint16_t seed) {
  SeedRandom(seed);
  const std::uint16_t first = RandomBelow(0);
  return {first, RandomBelow(0)};
}

struct Pick {
  std::string written;
  std::uint16_t next_word;  // the draw after the pick, to count the pick's draws
};

Pick PickAfterSeed(const TempDir& dir, std::uint16_t seed) {
  SeedRandom(seed);
  Entry entry{};
  entry.length = 99;  // a pick always sets it
  PickListEntry(dir.File("abc.lst"), entry);
  Pick pick{std::string(entry.View()), 0};
  pick.next_word = RandomBelow(0);
  return pick;
}

TEST(PickListEntryTest, TheOneDrawSelectsTheLineExactly) {
  // Indexed by the first word modulo the count: word 7 with count 3 gives index 1, "B". The two
  // empty strings stand for draws 4 and 5 of a list that claims five entries but holds three.
  const std::vector<std::string> lines = {"A", "B", "C", "", ""};
  for (const int count : {1, 3, 5}) {
    TempDir dir;
    dir.Write("abc.lst", std::to_string(count) + "\r\nA\r\nB\r\nC\r\n");
    for (std::uint16_t seed = 0; seed < 60; ++seed) {
      const auto [first, second] = RawWords(seed);
      const Pick pick = PickAfterSeed(dir, seed);
      EXPECT_EQ(pick.written, lines[first % count]) << "count " << count << ", word " << first;
      EXPECT_EQ(pick.next_word, second) << "one draw per pick";
    }
  }
}

TEST(PickListEntryTest, ACountBelowOneWritesAnEmptyEntryAfterOneDraw) {
  // Text without a number and an empty file must behave like a count of 0: no entry, yet still one
  // draw.
  for (const std::string bytes : {"0\r\nA\r\n", "abc\r\nA\r\n", "", "-2\r\nA\r\n", "-32768\r\nA\r\n"}) {
    TempDir dir;
    dir.Write("abc.lst", bytes);
    const Pick pick = PickAfterSeed(dir, 7);
    EXPECT_EQ(pick.written, "") << bytes;
    EXPECT_EQ(pick.next_word, RawWords(7).second) << bytes;
  }
}

TEST(PickListEntryTest, AFullLineIsWrittenWholeAndTheListIsLeftAsItWas) {
  TempDir dir;
  // The entry takes 80 characters, so "tail" must not show up in it.
  const std::string bytes = "1\r\n" + std::string(80, 'L') + "tail\r\n";
  dir.Write("abc.lst", bytes);
  EXPECT_EQ(PickAfterSeed(dir, 3).written, std::string(80, 'L'));
  EXPECT_EQ(dir.Read("abc.lst"), bytes);
}

}  // namespace
