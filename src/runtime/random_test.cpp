#include "runtime/random.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/random_testing.h"

namespace {

std::vector<int> Draws(int count, std::uint16_t n) {
  std::vector<int> values;
  for (int k = 0; k < count; ++k) {
    values.push_back(RandomBelow(n));
  }
  return values;
}

const std::vector<int> kSeed12345Raw = {32068, 5458, 49645, 30223, 22801, 60485, 9101, 14255, 29590, 3381};

TEST(RandomTest, SeedingFillsTheTableFromTheCongruentialStep) {
  SeedRandom(12345);
  EXPECT_EQ(RandomTableWord(0), 56475);
  EXPECT_EQ(RandomTableWord(1), 48913);
  EXPECT_EQ(RandomTableWord(2), 4638);
  EXPECT_EQ(RandomTableWord(3), 37332);
  EXPECT_EQ(RandomTableWord(4), 9497);
  EXPECT_EQ(RandomTableWord(54), 3026);
}

TEST(RandomTest, KnownSequences) {
  SeedRandom(12345);
  EXPECT_EQ(Draws(10, 0), kSeed12345Raw);
  SeedRandom(0);
  EXPECT_EQ(Draws(10, 6), (std::vector<int>{1, 3, 3, 5, 2, 2, 0, 0, 4, 0}));
}

TEST(RandomTest, NeverSeededStartsWithTheDefaultSeedWithoutMovingTheIndices) {
  ResetRandom();
  std::vector<int> expected = {8683};
  expected.insert(expected.end(), kSeed12345Raw.begin(), kSeed12345Raw.end() - 1);
  EXPECT_EQ(Draws(10, 0), expected);
}

TEST(RandomTest, EveryCallAdvancesTheStateWhateverN) {
  SeedRandom(12345);
  EXPECT_EQ(RandomBelow(1), 0);
  EXPECT_EQ(RandomBelow(0), kSeed12345Raw[1]);
  EXPECT_EQ(RandomBelow(7), kSeed12345Raw[2] % 7);
}

TEST(RandomTest, IndicesWrapWithoutABreakInTheLags) {
  // Each word is the sum of the words 55 and 24 draws earlier, far past the wrap of both indices.
  SeedRandom(777);
  std::vector<int> words;
  for (int k = 0; k < 55; ++k) {
    words.push_back(RandomTableWord(static_cast<std::size_t>(k)));
  }
  // The table stands in for the 55 draws before the first: T[53] is the oldest, then downward
  // to T[0], and T[54] is the newest, since the indices run downward from 54.
  std::vector<int> history(words.rbegin() + 1, words.rend());
  history.push_back(words[54]);
  for (int k = 0; k < 300; ++k) {
    const int expected = (history[history.size() - 55] + history[history.size() - 24]) & 0xFFFF;
    const int value = RandomBelow(0);
    ASSERT_EQ(value, expected) << "draw " << k;
    history.push_back(value);
  }
}

// Up to 16 bits the wide draw is the narrow one; past them it is two raw words, high first.
TEST(RandomTest, AWideDrawIsOneNarrowDrawOrTwoRawWords) {
  for (const std::uint32_t bound : {1U, 6U, 1000U, 65535U}) {
    SeedRandom(12345);
    const std::uint32_t wide = RandomBelowWide(bound);
    const std::uint16_t after = RandomBelow(0);
    SeedRandom(12345);
    EXPECT_EQ(wide, RandomBelow(static_cast<std::uint16_t>(bound))) << bound;
    EXPECT_EQ(after, RandomBelow(0)) << bound;
  }
  for (const std::uint32_t bound : {65536U, 100000U, 4000000000U}) {
    SeedRandom(12345);
    const std::uint32_t words = static_cast<std::uint32_t>(kSeed12345Raw[0]) << 16U | kSeed12345Raw[1];
    EXPECT_EQ(RandomBelowWide(bound), words % bound) << bound;
    EXPECT_EQ(RandomBelow(0), kSeed12345Raw[2]) << bound;
  }
}

// A sum of draws is those draws, made in turn, however many and from wherever the indices
// stand, a run never seeded too; the draw after it is the one after them.
TEST(RandomTest, ASumOfDrawsIsThoseDrawsOneAfterAnother) {
  for (const std::uint16_t count : {0, 1, 3, 54, 55, 56, 200}) {
    for (const bool seeded : {true, false}) {
      const auto start = [seeded] { seeded ? SeedRandom(4242) : ResetRandom(); };
      start();
      int expected = 0;
      for (const int draw : Draws(count, 6)) {
        expected += draw;
      }
      const int next = RandomBelow(0);
      start();
      EXPECT_EQ(SumBelow(6, count), static_cast<std::uint32_t>(expected)) << count << (seeded ? "" : " unseeded");
      EXPECT_EQ(RandomBelow(0), next) << count << (seeded ? "" : " unseeded");
    }
  }
}

TEST(RandomTest, ClockSeedsAreHourMinutePlusSecondHundredths) {
  EXPECT_EQ(SeedForTime({13, 45, 30, 99}), 11152);
  EXPECT_EQ(SeedForTime({23, 59, 59, 99}), 21150);
  EXPECT_EQ(SeedForTime({0, 0, 0, 0}), 0);
}

}  // namespace
