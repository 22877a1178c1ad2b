/*
 * Compares the tree's draws with simpler ways to the same answer: DrawListLine for lists of weight
 * one, a linear walk for rounds without repeats, and expected shares for long runs. Most tests
 * seed the generator, draw, then seed it again with the same value and replay the sequence another
 * way. RandomBelow(0) serves as a probe: if it gives the same number after both ways, both used up
 * equally much of the sequence.
 */
#include "lists/weighted_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "lists/pick_rule.h"
#include "runtime/random.h"

namespace {

// Weights from 1 to 1000, fixed by the seed. They come from a generator of their own, whose
// unsigned arithmetic wraps, so making them does not disturb the sequence the draws use.
std::vector<std::uint16_t> SomeWeights(std::size_t count, std::uint32_t seed) {
  std::vector<std::uint16_t> weights(count);
  for (std::uint16_t& weight : weights) {
    seed = seed * 1103515245U + 12345U;
    weight = static_cast<std::uint16_t>(1 + (seed >> 16U) % 1000);
  }
  return weights;
}

// A round without repeats drawn the slow way: a linear walk over the weights still in play.
std::vector<std::uint16_t> SlowRound(const std::vector<std::uint16_t>& weights) {
  std::vector<std::uint16_t> left = weights;
  std::vector<std::uint16_t> lines;
  std::uint32_t total = std::accumulate(left.begin(), left.end(), std::uint32_t{0});
  for (std::size_t k = 0; k < weights.size(); ++k) {
    std::uint32_t r = RandomBelowWide(total);
    std::size_t line = 0;
    // A line already given has weight 0 and is stepped over, since r >= 0 holds. As r is below
    // total, the sum of what is left, the walk stops before the end of the vector.
    while (r >= left[line]) {
      r -= left[line++];
    }
    total -= left[line];
    left[line] = 0;
    lines.push_back(static_cast<std::uint16_t>(line + 1));
  }
  return lines;
}

// Whether count of draws draws is within five standard deviations of a share of weight/total.
void ExpectShare(std::size_t count, std::size_t draws, std::uint32_t weight, std::uint32_t total, std::size_t line) {
  // The count is binomial, with mean np and deviation sqrt(np(1 - p)). For weight 1 of 2623 in
  // 200000 draws the mean is about 76 and the deviation 8.7, so about 45 either way passes; the
  // extra 1 gives room where the deviation is tiny.
  const double p = static_cast<double>(weight) / total;
  const double mean = p * static_cast<double>(draws);
  const double deviation = std::sqrt(mean * (1 - p));
  EXPECT_LE(std::abs(static_cast<double>(count) - mean), 5 * deviation + 1) << "line " << line;
}

TEST(WeightedDrawTest, ListsOfWeightOneAreDrawnAsToday) {
  const std::vector<std::uint16_t> ones(300, 1);
  const WeightedDraw draw(ones);
  EXPECT_TRUE(draw.AllWeightsOne());
  EXPECT_FALSE(WeightedDraw(std::vector<std::uint16_t>{1, 2, 1}).AllWeightsOne());
  SeedRandom(4711);
  std::vector<std::uint16_t> weighted;
  weighted.reserve(500);
  for (int k = 0; k < 500; ++k) {
    weighted.push_back(draw.Draw());
  }
  // The same seed again: DrawListLine must now turn the same numbers into the same 500 lines.
  SeedRandom(4711);
  for (int k = 0; k < 500; ++k) {
    ASSERT_EQ(weighted[static_cast<std::size_t>(k)], DrawListLine(300)) << k;
  }
}

// Up to a total of 65535 a draw is one 16-bit draw; past it, two raw words.
TEST(WeightedDrawTest, ADrawIsOneNarrowDrawUpTo65535AndTwoWordsPast) {
  for (const std::uint16_t weight : {std::uint16_t{1}, std::uint16_t{65}}) {
    std::vector<std::uint16_t> weights(1000, weight);
    // 999 * 65 + 600 = 65535, the largest total that still takes the narrow draw.
    weights.back() = static_cast<std::uint16_t>(weight == 1 ? 1 : 600);  // 65535 in all for 65
    WeightedDraw draw(weights);
    for (const bool repeats : {true, false}) {
      SeedRandom(9);
      const std::uint32_t r = RandomBelowWide(draw.Total());
      // The number that follows one wide draw; the real draw below must leave the generator at
      // this same place.
      const std::uint16_t after = RandomBelow(0);
      SeedRandom(9);
      // Draw leaves the round untouched, so the call without repeats is the first of its round and
      // still has every weight in play. That is why one r and one check serve both.
      const std::uint16_t line = repeats ? draw.Draw() : draw.DrawWithoutRepeats();
      EXPECT_EQ(RandomBelow(0), after) << weight;
      // The line whose share of the total holds r.
      std::uint32_t below = 0;
      for (std::uint16_t k = 0; k + 1 < line; ++k) {
        below += weights[k];
      }
      EXPECT_LE(below, r);
      EXPECT_LT(r, below + weights[line - 1U]);
    }
  }
  // A total of 100000, past 16 bits: two raw numbers are skipped, and the third must be what
  // follows the draw.
  const WeightedDraw wide(std::vector<std::uint16_t>(100, 1000));
  SeedRandom(9);
  RandomBelow(0);
  RandomBelow(0);
  const std::uint16_t after = RandomBelow(0);
  SeedRandom(9);
  const std::uint16_t line = wide.Draw();
  EXPECT_EQ(RandomBelow(0), after);
  SeedRandom(9);
  EXPECT_EQ(line, RandomBelowWide(100000) / 1000 + 1);
}

TEST(WeightedDrawTest, NoEntriesGiveNoLineAfterOneDraw) {
  WeightedDraw draw(std::vector<std::uint16_t>{});
  SeedRandom(5);
  EXPECT_EQ(draw.Draw(), 0);
  EXPECT_EQ(draw.DrawWithoutRepeats(), 0);
  // Two draws from an empty list must have used two numbers, so this one has to equal the third
  // after a fresh seed.
  const std::uint16_t third = RandomBelow(0);
  SeedRandom(5);
  RandomBelow(0);
  RandomBelow(0);
  EXPECT_EQ(third, RandomBelow(0));
}

TEST(WeightedDrawTest, WithRepeatsEachLineTakesItsShare) {
  const std::vector<std::uint16_t> weights = {1, 2, 3, 10, 100, 500, 1000, 1000, 7};
  const WeightedDraw draw(weights);
  constexpr std::size_t kDraws = 200000;
  // Slot 0 would count draws that gave no line, and at() throws on a line past the end.
  std::vector<std::size_t> counts(weights.size() + 1, 0);
  SeedRandom(31337);
  for (std::size_t k = 0; k < kDraws; ++k) {
    ++counts.at(draw.Draw());
  }
  EXPECT_EQ(counts[0], 0U);
  for (std::size_t line = 1; line <= weights.size(); ++line) {
    ExpectShare(counts[line], kDraws, weights[line - 1], draw.Total(), line);
  }
}

// Without repeats every line comes once a round, and a round's first line is drawn by weight.
TEST(WeightedDrawTest, WithoutRepeatsEveryLineOnceARoundFirstByWeight) {
  const std::vector<std::uint16_t> weights = {1, 5, 50, 1000, 300, 2};
  WeightedDraw draw(weights);
  constexpr std::size_t kRounds = 40000;
  std::vector<std::size_t> firsts(weights.size() + 1, 0);
  SeedRandom(2024);
  for (std::size_t round = 0; round < kRounds; ++round) {
    std::vector<int> given(weights.size() + 1, 0);
    for (std::size_t k = 0; k < weights.size(); ++k) {
      const std::uint16_t line = draw.DrawWithoutRepeats();
      ASSERT_GE(line, 1);
      ASSERT_LE(line, weights.size());
      // Six draws within 1 to 6 and none twice mean that every line came exactly once.
      ASSERT_EQ(given[line]++, 0) << "line " << line << " twice in round " << round;
      // Only the first draw of a round sees all the weights, so only it can be held to the plain
      // shares.
      if (k == 0) {
        ++firsts[line];
      }
    }
  }
  for (std::size_t line = 1; line <= weights.size(); ++line) {
    ExpectShare(firsts[line], kRounds, weights[line - 1], draw.Total(), line);
  }
}

// The tree's rounds are the slow walk's, draw for draw, for lists small and full, with totals
// below and past 16 bits.
TEST(WeightedDrawTest, WithoutRepeatsMatchesTheSlowWalk) {
  for (const std::size_t count :
       {std::size_t{1}, std::size_t{2}, std::size_t{13}, std::size_t{64}, std::size_t{1000}, std::size_t{5000}}) {
    const std::vector<std::uint16_t> weights = SomeWeights(count, static_cast<std::uint32_t>(count));
    WeightedDraw draw(weights);
    SeedRandom(static_cast<std::uint16_t>(count));
    // Both slow rounds are drawn before the generator is seeded again, and the second starts from
    // the full weights. The 2 * count tree draws then run straight through the change of round.
    std::vector<std::uint16_t> expected = SlowRound(weights);
    const std::vector<std::uint16_t> second = SlowRound(weights);
    expected.insert(expected.end(), second.begin(), second.end());
    SeedRandom(static_cast<std::uint16_t>(count));
    std::vector<std::uint16_t> lines;
    for (std::size_t k = 0; k < 2 * count; ++k) {
      lines.push_back(draw.DrawWithoutRepeats());
    }
    EXPECT_EQ(lines, expected) << count;
  }
}

TEST(WeightedDrawTest, AFullListOfHeavyLinesIsDrawnOnceARound) {
  WeightedDraw draw(SomeWeights(kMaxListCount, 1));
  // Makes sure that the sum is far past 16 bits, so narrowing it anywhere would show.
  EXPECT_GT(draw.Total(), 65535U * 100);
  SeedRandom(77);
  for (int round = 0; round < 2; ++round) {
    std::vector<bool> given(kMaxListCount + 1, false);
    for (std::size_t k = 0; k < kMaxListCount; ++k) {
      const std::uint16_t line = draw.DrawWithoutRepeats();
      ASSERT_FALSE(given.at(line)) << line;
      given[line] = true;
    }
    // As many draws as lines, none repeated and none 0, so the round gave every line.
    EXPECT_FALSE(given[0]);
  }
}

}  // namespace
