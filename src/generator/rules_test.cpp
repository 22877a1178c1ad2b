/*
 * Checks the dice, profile, size and hit point rules against the random generator's own draws.
 * Many tests seed the generator, read the coming draws as the expected values, seed it again with
 * the same number and run the rule, so both sides see one sequence. The generator is shared state:
 * DiceAfterSeed, SeedWithFirstDice and Sample all reseed it and leave it advanced, so a test has
 * to seed again after them. Other tests run thousands of seeds and compare the lowest and highest
 * results with the expected ends, and the race table is compared with a second copy written out
 * below.
 */
#include "generator/rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <numeric>
#include <vector>

#include "dice/roll.h"
#include "generator/table.h"
#include "runtime/random.h"

namespace {

// An older setting's line roll, as the dice module makes it.
std::uint16_t RollDice(std::uint16_t count, std::uint16_t sides, std::int16_t modifier) {
  // The empty braces give zero for every value that a roll could name.
  return static_cast<std::uint16_t>(RollValue(*LegacyLineRoll(count, sides, modifier), {}));
}

// The built-in nine's rules by menu number.
const Choice* FindChoice(MenuChoice choice) { return ::FindChoice(BuiltInTable(), choice); }

// Looks the row up in the built-in table and dereferences it unchecked, so choice must be 1 to 9.
// For 9 the call draws ten values from the generator; for the others it draws none.
RaceProfile ProfileForChoice(MenuChoice choice) {
  const Choice& row = *FindChoice(choice);
  return ::ProfileForChoice(row.profile, row.drawn, kAttributeCount);
}

// Takes the profile from the caller, so a test can inspect the very profile the character is
// rolled from. Only the bonus comes from the row of choice.
CharacterRecord GenerateCharacter(MenuChoice choice, const RaceProfile& profile) {
  return ::GenerateCharacter(profile, FindChoice(choice)->bonus, kAttributeCount);
}

// The next dice the generator will roll after SeedRandom(seed).
std::vector<int> DiceAfterSeed(std::uint16_t seed, int count) {
  // Seeding here discards the caller's place in the sequence; on return the generator stands just
  // after the last die listed.
  SeedRandom(seed);
  std::vector<int> dice;
  dice.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    dice.push_back(RandomBelow(6) + 1);
  }
  return dice;
}

// A seed whose first n dice add up to total.
std::uint16_t SeedWithFirstDice(int n, int total) {
  // Tries the seeds from 0 upward and returns the first match, so the same n and total give the
  // same seed each run. The generator is left past the dice of the last try, and the caller has to
  // seed it again.
  for (int seed = 0; seed <= 0xFFFF; ++seed) {
    const std::vector<int> dice = DiceAfterSeed(static_cast<std::uint16_t>(seed), n);
    if (std::accumulate(dice.begin(), dice.end(), 0) == total) {
      return static_cast<std::uint16_t>(seed);
    }
  }
  // Records a failure instead of stopping, so the test goes on with seed 0 but can't pass.
  ADD_FAILURE() << "no seed rolls " << total << " with " << n << " dice";
  return 0;
}

// The first dice rolls add up to total, and extra tells whether one more die must follow. Two dice
// making 10 stay at 10, while 11 is above 5 x 2 and earns another die.
struct ExtraDieCase {
  int dice;
  int total;
  bool extra;
};

class RollAttributeTest : public testing::TestWithParam<ExtraDieCase> {};

TEST_P(RollAttributeTest, OneMoreDieExactlyAboveFiveTimesTheDice) {
  const auto [n, total, extra] = GetParam();
  const std::uint16_t seed = SeedWithFirstDice(n, total);
  // One die more than n, so that the possible extra die is known in advance.
  const std::vector<int> dice = DiceAfterSeed(seed, n + 1);
  SeedRandom(seed);
  std::uint16_t attribute = 0;
  RollAttribute(static_cast<std::uint16_t>(n), attribute);
  EXPECT_EQ(attribute, total + (extra ? dice[static_cast<std::size_t>(n)] : 0));
  // Exactly n dice, or n + 1 with the extra one, were drawn.
  const int next = RandomBelow(6) + 1;
  // Proves how many draws were used: the next die must be number n + 1 of the sequence, or n + 2
  // when the extra die was taken.
  EXPECT_EQ(next, DiceAfterSeed(seed, n + 2)[static_cast<std::size_t>(n + (extra ? 1 : 0))]);
}

// For each dice count, a total of exactly five times the dice and the one just above it, then
// higher totals up to six times the dice.
INSTANTIATE_TEST_SUITE_P(Edges, RollAttributeTest,
                         testing::Values(ExtraDieCase{1, 5, false}, ExtraDieCase{1, 6, true},
                                         ExtraDieCase{2, 10, false}, ExtraDieCase{2, 11, true},
                                         ExtraDieCase{2, 12, true}, ExtraDieCase{3, 15, false},
                                         ExtraDieCase{3, 16, true}, ExtraDieCase{3, 17, true},
                                         ExtraDieCase{3, 18, true}, ExtraDieCase{4, 20, false},
                                         ExtraDieCase{4, 21, true}, ExtraDieCase{4, 24, true}));

// With no dice the total 0 is not above 5 x 0, so no extra die is rolled either, and the first die
// of the sequence is still to come.
TEST(RollAttributeTest, NoDiceRollNothing) {
  const int first_die = DiceAfterSeed(1, 1)[0];
  SeedRandom(1);
  std::uint16_t attribute = 0;
  RollAttribute(0, attribute);
  EXPECT_EQ(attribute, 0);
  EXPECT_EQ(RandomBelow(6) + 1, first_die);
}

// Few dice from a low start are summed in one call, others die by die with each sum checked:
// on either side of the change every die counts, the extra one by the same rule, and the
// draw after them is the same.
TEST(RollAttributeTest, ManyDiceOrAHighStartAddUpAsFewDo) {
  // The one-call path takes up to 1000 dice and a start up to 65535 - 6 x 1001 = 59529. So 1000
  // and 59529 are its last values, and 1001 and 59530 the first to go die by die.
  const struct {
    std::uint16_t dice;
    std::uint16_t start;
  } cases[] = {{1000, 0}, {1001, 0}, {3, 59529}, {3, 59530}, {8000, 5}};
  for (const auto& c : cases) {
    // The two dice beyond c.dice are the possible extra die and the draw that must follow it.
    const std::vector<int> dice = DiceAfterSeed(7, c.dice + 2);
    const int sum = std::accumulate(dice.begin(), dice.begin() + c.dice, 0);
    // The start counts toward the test for the extra die: three dice from 59529 are far above 15,
    // so they take one.
    const bool extra = c.start + sum > 5 * c.dice;
    SeedRandom(7);
    std::uint16_t attribute = c.start;
    RollAttribute(c.dice, attribute);
    EXPECT_EQ(attribute, c.start + sum + (extra ? dice[c.dice] : 0)) << c.dice << " from " << c.start;
    EXPECT_EQ(RandomBelow(6) + 1, dice[c.dice + (extra ? 1 : 0)]) << c.dice << " from " << c.start;
  }
}

TEST(GenerateCharacterTest, TheBonusComesAfterTheExtraDieTest) {
  // Three dice making 15 give no extra die; the Elf's +1 then makes 16 without one.
  const std::uint16_t seed = SeedWithFirstDice(3, 15);
  SeedRandom(seed);
  // The Elf's profile draws nothing and IQ is rolled first, so the three chosen dice are the IQ
  // dice. Were the bonus added before the test, 16 would be above 15 and the result would be 17 to
  // 22.
  EXPECT_EQ(GenerateCharacter(3, ProfileForChoice(3)).attributes[kIQ], 16);
}

// Runs many generations and gathers one value of each.
std::vector<int> Sample(MenuChoice choice, const std::function<int(const CharacterRecord&)>& value) {
  std::vector<int> values;
  for (int seed = 0; seed < 20000; ++seed) {
    SeedRandom(static_cast<std::uint16_t>(seed));
    // The profile is drawn as an argument, so before any attribute roll; for choice 9 both come
    // from the same seeded sequence.
    values.push_back(value(GenerateCharacter(choice, ProfileForChoice(choice))));
  }
  return values;
}

// Both low and high can occur, and the test demands that each is seen.
struct RangeCase {
  const char* what;
  MenuChoice choice;
  std::function<int(const CharacterRecord&)> value;
  int low;
  int high;
};

// The ends follow from the tables. Elf IQ is three dice, 3 to 18, plus an extra die of up to 6 and
// a bonus of 1, hence 4 to 25; Dwarf PS is four dice, at most 24 + 6, with a bonus of 2, hence 6
// to 32. The rarest end is the D-Bee's 239 pounds, which needs the top range of 140 and then the
// top draw of 139, about one seed in 19,600, so fewer seeds could miss it.
TEST(GenerateCharacterTest, ValuesStayInTheirRangesAndReachBothEnds) {
  const auto iq = [](const CharacterRecord& c) { return c.attributes[kIQ]; };
  const auto ps = [](const CharacterRecord& c) { return c.attributes[kPS]; };
  const auto height = [](const CharacterRecord& c) { return c.height_total_inches; };
  const auto weight = [](const CharacterRecord& c) { return c.weight_pounds; };
  const std::vector<RangeCase> cases = {
      {"Human height", 1, height, 60, 77},
      {"Human weight", 2, weight, 120, 209},
      {"Elf IQ", 3, iq, 4, 25},
      {"Elf height", 4, height, 72, 77},
      {"Elf weight", 3, weight, 150, 229},
      {"Dwarf PS", 5, ps, 6, 32},
      {"Dwarf height", 6, height, 36, 49},
      {"Dwarf weight", 5, weight, 150, 199},
      {"Wolfen PS", 7, ps, 5, 31},
      {"Wolfen height", 8, height, 84, 107},
      {"Wolfen weight", 7, weight, 350, 499},
      {"D-Bee height", 9, height, 48, 95},
      {"D-Bee weight", 9, weight, 100, 239},
  };
  for (const RangeCase& c : cases) {
    const std::vector<int> values = Sample(c.choice, c.value);
    EXPECT_EQ(*std::min_element(values.begin(), values.end()), c.low) << c.what;
    EXPECT_EQ(*std::max_element(values.begin(), values.end()), c.high) << c.what;
  }
}

TEST(GenerateCharacterTest, FeetAndInchesSplitTheTotal) {
  for (const MenuChoice choice : {1, 3, 5, 7, 9}) {
    // The true or false of the check passes through Sample as 1 or 0. A total of 77 inches, for
    // example, must split into 6 feet and 5 inches.
    for (const int v : Sample(choice, [](const CharacterRecord& c) {
           return c.height_feet * 12 + c.height_inches == c.height_total_inches && c.height_inches < 12;
         })) {
      ASSERT_TRUE(v) << "choice " << choice;
    }
  }
}

// The order matters as much as the tops: eight dice counts, then the height range, then the weight
// range. Changing it would give other characters for the same seed.
TEST(ProfileForChoiceTest, DBeeDrawsTenValuesInOrder) {
  SeedRandom(99);
  std::vector<int> draws;
  for (const int n : {4, 4, 4, 4, 4, 4, 4, 4, 48, 140}) {
    draws.push_back(RandomBelow(static_cast<std::uint16_t>(n)) + 1);
  }
  SeedRandom(99);
  const RaceProfile profile = ProfileForChoice(9);
  for (std::size_t a = 0; a < kAttributeCount; ++a) {
    EXPECT_EQ(profile.dice[a], draws[a]);
  }
  EXPECT_EQ(profile.height_base_feet, 4);
  EXPECT_EQ(profile.height_range_inches, draws[8]);
  EXPECT_EQ(profile.weight_base_pounds, 100);
  EXPECT_EQ(profile.weight_range_pounds, draws[9]);
}

// A single die showing 6 is above 5 x 1 and so takes another die, giving 7 to 12, while 1 to 5
// stand as they are. This holds only because the D-Bee has no bonus; a bonus of 1 would turn 5
// into 6.
TEST(GenerateCharacterTest, AOneDieDBeeAttributeIsNeverSix) {
  int one_die_rolls = 0;
  for (int seed = 0; seed < 20000; ++seed) {
    SeedRandom(static_cast<std::uint16_t>(seed));
    const RaceProfile profile = ProfileForChoice(9);
    const CharacterRecord character = GenerateCharacter(9, profile);
    for (std::size_t a = 0; a < kAttributeCount; ++a) {
      if (profile.dice[a] == 1) {
        ++one_die_rolls;
        const int value = character.attributes[a];
        ASSERT_NE(value, 6);
        ASSERT_TRUE(value >= 1 && value <= 12) << value;
      }
    }
  }
  // Guards against an empty pass, since the checks above run only for attributes that drew one
  // die.
  EXPECT_GT(one_die_rolls, 1000);
}

// One row of the race table as the rules give it: dice per attribute, sizes, and the bonus.
struct RowCase {
  MenuChoice choice;
  std::array<std::uint16_t, kAttributeCount> dice;  // IQ ME MA PS PP PE PB SPD
  std::uint16_t height_base_feet;
  std::uint16_t height_range_inches;
  std::uint16_t weight_base_pounds;
  std::uint16_t weight_range_pounds;
  std::array<std::uint16_t, kAttributeCount> bonus;
};

constexpr std::array<std::uint16_t, kAttributeCount> kNoBonus{};
constexpr std::array<std::uint16_t, kAttributeCount> kIQPlusOne{1, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<std::uint16_t, kAttributeCount> kPSPlusTwo{0, 0, 0, 2, 0, 0, 0, 0};
constexpr std::array<std::uint16_t, kAttributeCount> kPSPlusOne{0, 0, 0, 1, 0, 0, 0, 0};

// Written out from the race table by hand; for the D-Bee the dice and ranges are the tops of draws.
const std::array<RowCase, 9> kRows{{
    {1, {3, 3, 3, 3, 3, 3, 3, 3}, 5, 18, 120, 90, kNoBonus},
    {2, {3, 3, 3, 3, 3, 3, 3, 3}, 5, 18, 120, 90, kNoBonus},
    {3, {3, 3, 2, 3, 4, 3, 5, 3}, 6, 6, 150, 80, kIQPlusOne},
    {4, {3, 3, 2, 3, 4, 3, 5, 3}, 6, 6, 150, 80, kIQPlusOne},
    {5, {3, 3, 2, 4, 3, 4, 2, 2}, 3, 14, 150, 50, kPSPlusTwo},
    {6, {3, 3, 2, 4, 3, 4, 2, 2}, 3, 14, 150, 50, kPSPlusTwo},
    {7, {3, 3, 2, 4, 3, 3, 3, 4}, 7, 24, 350, 150, kPSPlusOne},
    {8, {3, 3, 2, 4, 3, 3, 3, 4}, 7, 24, 350, 150, kPSPlusOne},
    {9, {4, 4, 4, 4, 4, 4, 4, 4}, 4, 48, 100, 140, kNoBonus},
}};

TEST(RaceTableTest, EachFixedRowGivesItsTwelveValues) {
  for (const RowCase& row : kRows) {
    const Choice* choice = FindChoice(row.choice);
    ASSERT_NE(choice, nullptr) << row.choice;
    // Row 9 alone is drawn. Its numbers are tops of draws and not fixed values, so it is left out
    // of the comparison below and tested by its ranges instead.
    EXPECT_EQ(choice->drawn, row.choice == 9) << row.choice;
    if (row.choice == 9) {
      continue;
    }
    const RaceProfile profile = ProfileForChoice(row.choice);
    for (std::size_t a = 0; a < kAttributeCount; ++a) {
      EXPECT_EQ(profile.dice[a], row.dice[a]) << "choice " << row.choice << " " << kAttributeNames[a];
    }
    EXPECT_EQ(profile.height_base_feet, row.height_base_feet) << row.choice;
    EXPECT_EQ(profile.height_range_inches, row.height_range_inches) << row.choice;
    EXPECT_EQ(profile.weight_base_pounds, row.weight_base_pounds) << row.choice;
    EXPECT_EQ(profile.weight_range_pounds, row.weight_range_pounds) << row.choice;
  }
}

// Every draw lies in 1 to its top and reaches both ends; the bases never move.
TEST(RaceTableTest, TheDBeeDrawsEachValueFromOneToItsTop) {
  const RowCase& row = kRows[8];
  // Slots 0 to 7 hold the dice counts, slot 8 the height range and slot 9 the weight range. The
  // lows start at 0xFFFF and the highs at 0, so the first seed replaces both.
  std::array<std::uint16_t, kAttributeCount + 2> low{};
  std::array<std::uint16_t, kAttributeCount + 2> high{};
  low.fill(0xFFFF);
  for (int seed = 0; seed < 5000; ++seed) {
    SeedRandom(static_cast<std::uint16_t>(seed));
    const RaceProfile profile = ProfileForChoice(9);
    ASSERT_EQ(profile.height_base_feet, row.height_base_feet);
    ASSERT_EQ(profile.weight_base_pounds, row.weight_base_pounds);
    std::array<std::uint16_t, kAttributeCount + 2> drawn{};
    std::copy_n(profile.dice.begin(), kAttributeCount, drawn.begin());
    drawn[kAttributeCount] = profile.height_range_inches;
    drawn[kAttributeCount + 1] = profile.weight_range_pounds;
    for (std::size_t k = 0; k < drawn.size(); ++k) {
      low[k] = std::min(low[k], drawn[k]);
      high[k] = std::max(high[k], drawn[k]);
    }
  }
  for (std::size_t a = 0; a < kAttributeCount; ++a) {
    EXPECT_EQ(low[a], 1) << kAttributeNames[a];
    EXPECT_EQ(high[a], row.dice[a]) << kAttributeNames[a];
  }
  // Each top must be reached as well as 1; the weight range has 140 possible values, so its ends
  // are the rarest here and set how many seeds are needed.
  EXPECT_EQ(low[kAttributeCount], 1);
  EXPECT_EQ(high[kAttributeCount], row.height_range_inches);
  EXPECT_EQ(low[kAttributeCount + 1], 1);
  EXPECT_EQ(high[kAttributeCount + 1], row.weight_range_pounds);
}

// A sheet is its profile's attribute rolls, in order, plus the row's bonus, then height and weight.
TEST(RaceTableTest, EachChoiceAddsItsBonusAfterRollingItsProfile) {
  for (const RowCase& row : kRows) {
    for (const std::uint16_t seed : {7, 1234, 40000}) {
      SeedRandom(seed);
      const RaceProfile profile = ProfileForChoice(row.choice);
      const CharacterRecord character = GenerateCharacter(row.choice, profile);
      // Seeds again to replay the sheet by hand. From here each draw has to come in the
      // generator's own order: profile, attributes, height, weight.
      SeedRandom(seed);
      const RaceProfile again = ProfileForChoice(row.choice);
      for (std::size_t a = 0; a < kAttributeCount; ++a) {
        std::uint16_t rolled = 0;
        RollAttribute(again.dice[a], rolled);
        // The bonus is added to the finished roll and comes from the hand-written row, so this
        // also checks the bonus column, which the fixed-row test leaves out.
        EXPECT_EQ(character.attributes[a], rolled + row.bonus[a])
            << "choice " << row.choice << " " << kAttributeNames[a] << " seed " << seed;
      }
      // Drawn before the weight, as GenerateCharacter does; swapping the two would hand each size
      // the other's draw.
      const int height = (12 * again.height_base_feet) + RandomBelow(again.height_range_inches);
      EXPECT_EQ(character.height_total_inches, height) << row.choice;
      EXPECT_EQ(character.weight_pounds, again.weight_base_pounds + RandomBelow(again.weight_range_pounds))
          << row.choice;
    }
  }
}

TEST(RollHitPointsTest, PEPlusOneToSixDrawnAfresh) {
  SeedRandom(4242);
  const std::uint16_t pe = GenerateCharacter(1, ProfileForChoice(1)).attributes[kPE];
  std::vector<int> seen;
  seen.reserve(200);
  for (int k = 0; k < 200; ++k) {
    seen.push_back(RollHitPoints(pe) - pe);
  }
  // Sorting first is needed because unique drops only neighbouring duplicates. What remains must
  // be exactly 1 to 6, so a missing value fails as surely as one out of range.
  std::sort(seen.begin(), seen.end());
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

// A roll of dice: each die drawn in turn, the sum moved by the modifier, never below 0.
TEST(RulesTest, ARollOfDiceStaysInItsRangeAndReachesBothEnds) {
  struct Case {
    std::uint16_t count, sides;
    std::int16_t modifier;
    std::uint16_t low, high;
  };
  // Two six-sided dice plus 16 give 18 to 28. Three four-sided dice less 5 would give -2 to 7, and
  // the low end is held at 0. A one-sided die can only give 1.
  for (const Case& c : {Case{2, 6, 16, 18, 28}, Case{1, 20, 0, 1, 20}, Case{3, 4, -5, 0, 7}, Case{1, 1, 0, 1, 1}}) {
    SeedRandom(3);
    std::uint16_t low = 65535;
    std::uint16_t high = 0;
    for (int k = 0; k < 5000; ++k) {
      const std::uint16_t value = RollDice(c.count, c.sides, c.modifier);
      low = std::min(low, value);
      high = std::max(high, value);
    }
    EXPECT_EQ(low, c.low) << c.count << "d" << c.sides << c.modifier;
    EXPECT_EQ(high, c.high) << c.count << "d" << c.sides << c.modifier;
  }
  // Rolls three dice in one call, then replays the same seed with three single draws; the
  // generator should stand at the same place after both.
  SeedRandom(9);
  RollDice(3, 6, 0);
  const std::uint16_t after = RandomBelow(0);
  SeedRandom(9);
  RandomBelow(6);
  RandomBelow(6);
  RandomBelow(6);
  EXPECT_EQ(RandomBelow(0), after) << "one draw a die";
}

}  // namespace
