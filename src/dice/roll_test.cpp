/*
 * Checks rolls from their text to their drawn values: the accepted forms and their ranges, the
 * exact column and message of each refusal, and the values that come out. Tables of cases drive
 * most of the parsing tests, and Parsed turns a text into a roll or reports why it could not.
 * Tests that draw set the shared random generator with SeedRandom first, so they repeat exactly.
 * ExpectSameDrawsAsByHand goes further and compares a roll with the same dice thrown by hand from
 * the same seed, which fixes the order and number of draws.
 */
#include "dice/roll.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "runtime/random.h"
#include "support/test_support.h"

namespace {

using testing_support::Repeated;

// Slots out of order, so a wrong slot shows; CHA is drawn after the roll being parsed.
constexpr std::array<RollName, 6> kNames{{
    {"STR", 0, {3, 18}, true},
    {"DEX", 1, {3, 18}, true},
    {"CON", 2, {3, 18}, true},
    {"HEIGHT", 5, {56, 80}, true},
    {"PE", 4, {3, 18}, true},
    {"CHA", 3, {3, 18}, false},
}};

// For texts that should parse. A refusal fails the test with its column and message but does not
// stop it.
DiceRoll Parsed(std::string_view text, std::span<const RollName> names = kNames) {
  ParsedRoll parsed = ParseRoll(text, names);
  if (const auto* error = std::get_if<RollError>(&parsed)) {
    ADD_FAILURE() << text << ": column " << error->column << ": " << error->message;
    return *NineDiceRoll(1, 0);
  }
  return std::get<DiceRoll>(parsed);
}

struct FormCase {
  std::string_view text;
  std::int32_t low;
  std::int32_t high;
};

// Every value is reachable in these, so the range is exact; constants also fix the value.
constexpr FormCase kForms[] = {
    {"4d6kh3", 3, 18},
    {"4d6k3", 3, 18},
    {"4d6kl3", 3, 18},
    {"4d6dh1", 3, 18},
    {"4d6dl1", 3, 18},
    {"4D6KH3", 3, 18},
    {"3d6+1", 4, 19},
    {"2d6*10", 20, 120},
    {"1d8 + (CON - 10) / 2", -3, 12},
    {"max(1, 1d8 + (CON - 10) / 2)", 1, 12},
    {"1d6+1d4", 2, 10},
    {"PE + 1d6", 4, 24},
    {"54 + 2d10", 56, 74},
    {"110 + (HEIGHT - 56) * 5 + 2d6", 112, 242},
    {"d20", 1, 20},
    {"D20", 1, 20},
    {"100d1000", 100, 100000},
    {"\t3d6 ", 3, 18},
    {"min ( 2d6 , 5 )", 2, 5},
    {"-(2d4) * 3", -24, -6},
    {"20 / d4", 5, 20},
    {"-20 / d4", -20, -5},
    {"(3d6 - 11) / 2", -4, 3},
    {"-3", -3, -3},
    {"--3", 3, 3},
    {"-7 / 2", -4, -4},
    {"7 / -2", -4, -4},
    {"-7 / -2", 3, 3},
    {"-8 / 2", -4, -4},
    {"2 + 3 * 4", 14, 14},
    {"(2 + 3) * 4", 20, 20},
    {"10 - 3 - 2", 5, 5},
    {"100 / 10 / 5", 2, 2},
    {"-2 * -3", 6, 6},
    {"- (2 + 3)", -5, -5},
    {"2 - -3", 5, 5},
    {"0", 0, 0},
    {"1000000", 1000000, 1000000},
    {"1000 * 1000 * 1000", 1000000000, 1000000000},
};

TEST(ParseRollTest, FormsAndTheirRanges) {
  // The rows whose value is checked contain no names, so these numbers do not affect a result.
  const std::array<std::int32_t, 6> values{10, 10, 10, 10, 10, 60};
  for (const FormCase& c : kForms) {
    SCOPED_TRACE(std::string(c.text));
    const DiceRoll roll = Parsed(c.text);
    EXPECT_EQ(RangeOfRoll(roll), (RollRange{c.low, c.high}));
    EXPECT_EQ(ShapeOfRoll(roll).form, RollForm::kExpression);
    EXPECT_EQ(RollText(roll), c.text);
    // With equal ends there is one possible value, so the evaluator is checked against the parser:
    // -7 / 2 must give -4 in both, and 2 + 3 * 4 must give 14.
    if (c.low == c.high) {
      EXPECT_EQ(RollValue(roll, values), c.low);
    }
  }
}

// The column is 1-based and counts characters, not bytes. The message is compared in full, so a
// change of wording in the parser has to be made here too.
struct RefusalCase {
  std::string text;
  std::size_t column;
  std::string message;
};

// Must stay above kRefusals, which reads it: objects in one file are initialized in the order they
// are defined.
const std::string kTooLarge = " (a roll stays within -1000000000 to 1000000000)";

// Several rows hold two possible errors or a bound exceeded by one, so they also fix which check
// comes first and where it points.
const RefusalCase kRefusals[] = {
    {"", 1, "a value expected"},
    {"3d6 +", 6, "a value expected"},
    {"-", 2, "a value expected"},
    {"CNO + 1", 1, "no value named 'CNO' here (known: STR, DEX, CON, HEIGHT, PE)"},
    {"d", 1, "no value named 'd' here (known: STR, DEX, CON, HEIGHT, PE)"},
    {"1 + CHA", 5, "'CHA' is drawn after this roll"},
    {"con", 1, "no value named 'con' here (known: STR, DEX, CON, HEIGHT, PE)"},
    {"3d6kh4", 6, "4 dice kept of 3 (keep 1 to 3)"},
    {"3d6k0", 5, "0 dice kept of 3 (keep 1 to 3)"},
    {"3d6kl00000000000000000004", 6, "00000000000000000004 dice kept of 3 (keep 1 to 3)"},
    {"3d6kl99999999999999999999", 6, "99999999999999999999 dice kept of 3 (keep 1 to 3)"},
    {"3d6dl3", 6, "3 dice dropped of 3 (drop 1 to 2)"},
    {"3d6dh0", 6, "0 dice dropped of 3 (drop 1 to 2)"},
    {"d6dh1", 5, "1 die dropped of 1 (one die has none to drop)"},
    {"2d1", 3, "a die has 2 to 1000 sides"},
    {"2d1001", 3, "a die has 2 to 1000 sides"},
    {"0d6", 1, "a term has 1 to 100 dice"},
    {"1 + 101d6", 5, "a term has 1 to 100 dice"},
    {"4d", 3, "the number of sides expected after 'd'"},
    {"4Dx", 3, "the number of sides expected after 'D'"},
    {"4d6kh", 6, "the number of dice expected after 'kh'"},
    {"4d6k+1", 5, "the number of dice expected after 'k'"},
    {"4d6d2", 5, "'h' or 'l' expected after 'd' (dh drops the highest dice, dl the lowest)"},
    {"4d6x", 4, "unexpected 'x' (multiply with '*')"},
    {"4d6kh3X10", 7, "unexpected 'X' (multiply with '*')"},
    {"2 × 3", 3, "unexpected '×' (multiply with '*')"},
    {"2 ÷ 3", 3, "unexpected '÷' (divide with '/')"},
    {"2 − 3", 3, "unexpected '−' (subtract with '-')"},
    {"2a", 2, "unexpected 'a'"},
    {"3d6 2", 5, "unexpected '2'"},
    {"+3", 1, "unexpected '+'"},
    {"(1 + 2", 7, "')' expected"},
    {"(1 + 2]", 7, "')' expected"},
    {"max(1 2)", 7, "',' expected"},
    {"max(1, 2", 9, "')' expected"},
    {"max 1", 5, "'(' expected after 'max'"},
    {"max(1, 2) )", 11, "unexpected ')'"},
    {"1000001", 1, "a number is at most 1000000"},
    {"99999999999999999999999", 1, "a number is at most 1000000"},
    {"10 / (1d6 - 3)", 4, "the divisor can be 0 (it can be from -2 to 3)"},
    {"10 / (STR - STR)", 4, "the divisor can be 0 (it can be from -15 to 15)"},
    {"1 / 0", 3, "the divisor can be 0 (it can be from 0 to 0)"},
    {"1000000 * 1001", 9, "too large: this can be from 1001000000 to 1001000000" + kTooLarge},
    {"-1000000 * 1000 - 1", 17, "too large: this can be from -1000000001 to -1000000001" + kTooLarge},
    {"1 + é", 5, "unexpected 'é'"},
    {"1 + \xff", 5, "unexpected '\\377'"},
    {"1 +\n2", 4, "unexpected '\\012'"},
    // The 32nd '+' is the 65th step.
    {Repeated("1+", 32) + "1", 64, "too long: a roll has at most 64 terms and operators"},
    {Repeated("-", 64) + "STR", 1, "too long: a roll has at most 64 terms and operators"},
    // 202 bytes in 101 characters: the column is the character's that holds the 201st byte.
    {Repeated("é", 101), 101, "a roll is at most 200 bytes long"},
    {"1" + Repeated(" ", 199) + "é", 201, "a roll is at most 200 bytes long"},
};

TEST(ParseRollTest, RefusalsNameTheColumnInCharacters) {
  for (const RefusalCase& c : kRefusals) {
    SCOPED_TRACE(c.text);
    const ParsedRoll parsed = ParseRoll(c.text, kNames);
    const auto* error = std::get_if<RollError>(&parsed);
    // Fatal, because error is dereferenced below; the remaining rows do not run after such a
    // failure.
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->column, c.column);
    EXPECT_EQ(error->message, c.message);
  }
}

TEST(ParseRollTest, LimitsAreReachedButNotPassed) {
  // 32 constants and 31 additions make 63 steps; one more "1+" would make 65.
  EXPECT_EQ(RangeOfRoll(Parsed(Repeated("1+", 31) + "1")), (RollRange{32, 32}));
  // A minus before a name is not folded, so 63 of them and STR make exactly 64 steps. An odd
  // number of minuses turns 4 into -4.
  EXPECT_EQ(RollValue(Parsed(Repeated("-", 63) + "STR"), std::array<std::int32_t, 1>{4}), -4);
  // One digit and 199 blanks are exactly 200 bytes; blanks count towards the length although they
  // emit no step.
  EXPECT_EQ(RangeOfRoll(Parsed("1" + Repeated(" ", 199))), (RollRange{1, 1}));
  // The lower limit itself is allowed; taking away 1 more is a refusal in kRefusals.
  EXPECT_EQ(RangeOfRoll(Parsed("-1000000 * 1000")), (RollRange{-1000000000, -1000000000}));
  // kh100 keeps all the dice, 100 to 100000, and dl99 keeps one, 1 to 1000. Subtraction pairs the
  // low end with the other's high end, giving -900 to 99999.
  EXPECT_EQ(RangeOfRoll(Parsed("100d1000kh100 - 100d1000dl99")), (RollRange{100 - 1000, 100000 - 1}));
}

TEST(ParseRollTest, NamesOutsideScopeOrTooWide) {
  // With no names at all, the message has a different ending from the one that lists the known
  // names. A leading X is read as a name, so it gets no hint about '*'.
  const ParsedRoll none = ParseRoll("X + 1", {});
  ASSERT_TRUE(std::holds_alternative<RollError>(none));
  EXPECT_EQ(std::get<RollError>(none).message, "no value named 'X' here (none is drawn before this roll)");

  // The name alone passes the limit, so the error points at BIG in column 5 and not at the '+'.
  const std::array<RollName, 1> wide{{{"BIG", 0, {0, 2000000000}, true}}};
  const ParsedRoll parsed = ParseRoll("1 + BIG", wide);
  ASSERT_TRUE(std::holds_alternative<RollError>(parsed));
  EXPECT_EQ(std::get<RollError>(parsed).column, 5U);
  EXPECT_EQ(std::get<RollError>(parsed).message, "'BIG' can be from 0 to 2000000000: too large" + kTooLarge);

  // Within bounds, a sum of two may still pass them.
  const std::array<RollName, 1> half{{{"HALF", 0, {0, 600000000}, true}}};
  // Each HALF is accepted with up to 600000000, but the sum reaches 1200000000, so the error moves
  // to the '+' in column 6.
  const ParsedRoll sum = ParseRoll("HALF + HALF", half);
  ASSERT_TRUE(std::holds_alternative<RollError>(sum));
  EXPECT_EQ(std::get<RollError>(sum).column, 6U);
}

TEST(RollValueTest, AnEmptyRollIsZero) {
  const DiceRoll empty{};
  SeedRandom(1);
  // The first draw after this seed, kept to show later whether the generator has moved.
  const std::uint16_t first = RandomBelow(0);
  SeedRandom(1);
  EXPECT_EQ(RollValue(empty, {}), 0);
  EXPECT_EQ(RangeOfRoll(empty), (RollRange{0, 0}));
  // Getting the same number again shows that neither RollValue nor RangeOfRoll took a draw from
  // the generator.
  EXPECT_EQ(RandomBelow(0), first);
}

TEST(RollValueTest, NamesAreReadFromTheirSlots) {
  // The six values differ, so reading a wrong slot changes the result. By slot they are STR 5, DEX
  // 7, CON 12, CHA -1, PE 9 and HEIGHT 70.
  const std::array<std::int32_t, 6> values{5, 7, 12, -1, 9, 70};
  EXPECT_EQ(RollValue(Parsed("CON - STR"), values), 7);
  EXPECT_EQ(RollValue(Parsed("HEIGHT * 2 + DEX"), values), 147);
  // (9 - 10) / 2 is -0.5 and rounds down to -1; rounding toward zero would give 0.
  EXPECT_EQ(RollValue(Parsed("(PE - 10) / 2"), values), -1);
  // min(7, 9) is 7 and max(5, 7) is 7, so the inner result must reach the outer function.
  EXPECT_EQ(RollValue(Parsed("max(STR, min(DEX, PE))"), values), 7);
}

// Each roll is drawn many times with its names across their ranges: no value falls
// outside the range, and both ends turn up.
struct DrawnRangeCase {
  std::string_view text;
  RollRange range;
};

// A row may use only names that run from 3 to 18, since the test gives every slot values from that
// span. HEIGHT, from 56 to 80, would not reach its ends.
constexpr DrawnRangeCase kDrawnRanges[] = {
    {"3d6", {3, 18}},
    {"4d6kh3", {3, 18}},
    {"4d6kl1", {1, 6}},
    {"5d4dh2", {3, 12}},
    {"5d4dl2", {3, 12}},
    {"3d6 + 1d4 - 2", {2, 20}},
    {"(3d6 - 11) / 2", {-4, 3}},
    {"-20 / d4", {-20, -5}},
    {"max(1, 1d8 - 5)", {1, 3}},
    {"PE + 1d6", {4, 24}},
    {"1d8 + (CON - 10) / 2", {-3, 12}},
};

TEST(RollValueTest, DrawsStayWithinTheRangeAndReachBothEnds) {
  // The generator is seeded once for all the rows, so adding or moving a row changes the draws of
  // those after it.
  SeedRandom(4242);
  for (const DrawnRangeCase& c : kDrawnRanges) {
    SCOPED_TRACE(std::string(c.text));
    const DiceRoll roll = Parsed(c.text);
    // Fatal, so a wrong range is reported before any time is spent on the draws.
    ASSERT_EQ(RangeOfRoll(roll), c.range);
    std::int32_t low = INT32_MAX;
    std::int32_t high = INT32_MIN;
    // The count must be large enough for rare ends: 4d6kh3 gives 3 only when all four dice show 1,
    // one chance in 1296, or about 77 times in 100000 rolls.
    for (std::size_t k = 0; k < 100000; ++k) {
      // Every name runs through 3 to 18 in turn, each a step apart.
      std::array<std::int32_t, 6> values{};
      for (std::size_t slot = 0; slot < values.size(); ++slot) {
        // At k = 15 slot 0 holds 18 and slot 1 has wrapped round to 3; any 16 rolls in a row give
        // a slot each value once.
        values[slot] = static_cast<std::int32_t>(3 + (k + slot) % 16);
      }
      const std::int32_t value = RollValue(roll, values);
      low = std::min(low, value);
      high = std::max(high, value);
    }
    EXPECT_EQ(low, c.range.low);
    EXPECT_EQ(high, c.range.high);
  }
}

TEST(NineDiceTest, SkipsTheValueJustAboveFiveADieAndReachesBothEnds) {
  SeedRandom(99);
  for (std::uint16_t dice : {1, 3}) {
    SCOPED_TRACE(dice);
    const DiceRoll roll = *NineDiceRoll(dice, 0);
    // The top is N sixes and one more six: 12 for one die, 24 for three.
    ASSERT_EQ(RangeOfRoll(roll), (RollRange{dice, 6 * dice + 6}));
    // Indexed by the total itself, so it needs 6N + 7 places to hold 6N + 6. The fatal bounds
    // below keep the index inside it.
    std::vector<int> seen(6 * dice + 7, 0);
    for (int k = 0; k < 100000; ++k) {
      const std::int32_t value = RollValue(roll, {});
      ASSERT_GE(value, dice);
      ASSERT_LE(value, 6 * dice + 6);
      ++seen[value];
    }
    // With three dice, 15 or less stands, while 16 to 18 gains 1 to 6 and becomes 17 to 24. So 16
    // must be the only gap, and every other total must turn up.
    for (int value = dice; value <= 6 * dice + 6; ++value) {
      // Above 5 x N one more die follows, so 5N + 1 is never the final total.
      EXPECT_EQ(seen[value] == 0, value == 5 * dice + 1) << value;
    }
  }
}

TEST(NineDiceTest, BonusShapeTextAndBounds) {
  const DiceRoll roll = *NineDiceRoll(3, 2);
  // Three dice alone run from 3 to 24, and the bonus of 2 moves both ends.
  EXPECT_EQ(RangeOfRoll(roll), (RollRange{5, 26}));
  const RollShape shape = ShapeOfRoll(roll);
  EXPECT_EQ(shape.form, RollForm::kNineDice);
  EXPECT_EQ(shape.dice, 3);
  EXPECT_EQ(shape.bonus, 2);
  EXPECT_EQ(RollText(roll), "3d6 (one more die above 15) + 2");
  EXPECT_EQ(RollText(*NineDiceRoll(2, 0)), "2d6 (one more die above 10)");
  EXPECT_EQ(RollText(*NineDiceRoll(2, -1)), "2d6 (one more die above 10) - 1");
  // Bounds are tested from both sides: 0 and 11 dice are refused and 10 accepted, and a bonus of
  // 1000001 is refused where -1000000 is accepted.
  EXPECT_FALSE(NineDiceRoll(0, 0));
  EXPECT_FALSE(NineDiceRoll(11, 0));
  EXPECT_FALSE(NineDiceRoll(1, 1000001));
  EXPECT_TRUE(NineDiceRoll(10, -1000000));
}

TEST(LegacyLineRollTest, NeverBelowZeroWithShapeAndText) {
  const DiceRoll roll = *LegacyLineRoll(3, 6, -5);
  // 3 - 5 would be -2 and is raised to 0; the top is 18 - 5 = 13.
  EXPECT_EQ(RangeOfRoll(roll), (RollRange{0, 13}));
  EXPECT_EQ(RollText(roll), "3d6-5");
  const RollShape shape = ShapeOfRoll(roll);
  EXPECT_EQ(shape.form, RollForm::kLegacyLine);
  EXPECT_EQ(shape.dice, 3);
  EXPECT_EQ(shape.sides, 6);
  EXPECT_EQ(shape.bonus, -5);
  SeedRandom(5);
  // Counts the results held at 0. Totals of 3, 4 and 5 all end there, 10 of the 216 throws, so
  // about 460 are expected in 10000.
  int zeros = 0;
  for (int k = 0; k < 10000; ++k) {
    const std::int32_t value = RollValue(roll, {});
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 13);
    zeros += value == 0 ? 1 : 0;
  }
  EXPECT_GT(zeros, 0);
  EXPECT_EQ(RollText(*LegacyLineRoll(2, 6, 16)), "2d6+16");
  EXPECT_EQ(RollText(*LegacyLineRoll(1, 1000, 0)), "1d1000");
  // The largest values accepted together: 20 + 9999 at the low end and 20 * 1000 + 9999 at the
  // high end.
  EXPECT_EQ(RangeOfRoll(*LegacyLineRoll(20, 1000, 9999)), (RollRange{10019, 29999}));
  // From here each call has one argument just outside its bounds, so the refusal can only come
  // from that argument.
  EXPECT_FALSE(LegacyLineRoll(0, 6, 0));
  EXPECT_FALSE(LegacyLineRoll(21, 6, 0));
  EXPECT_FALSE(LegacyLineRoll(1, 0, 0));
  EXPECT_FALSE(LegacyLineRoll(1, 1001, 0));
  EXPECT_FALSE(LegacyLineRoll(1, 6, 10000));
  EXPECT_FALSE(LegacyLineRoll(1, 6, -10000));
}

// RandomBelow counts from 0, so 1 is added to get a face.
int Die(std::uint16_t sides) { return RandomBelow(sides) + 1; }

// After the roll, the next draw must be the one after the hand-made draws: no more, no fewer.
void ExpectSameDrawsAsByHand(const DiceRoll& roll, std::span<const std::int32_t> values, std::uint16_t seed,
                             int (*by_hand)()) {
  // The same seed is set before both halves, so they see the same sequence of numbers and any
  // difference comes from how it is used.
  SeedRandom(seed);
  const std::int32_t rolled = RollValue(roll, values);
  // Shows where the roll left the generator. A die too many or too few could still give the right
  // total by chance, but it would shift this number.
  const std::uint16_t after_roll = RandomBelow(0);
  SeedRandom(seed);
  EXPECT_EQ(rolled, by_hand()) << "seed " << seed;
  EXPECT_EQ(after_roll, RandomBelow(0)) << "seed " << seed;
}

TEST(RollValueTest, DrawsOneRandomBelowPerDieLeftToRight) {
  const DiceRoll roll = Parsed("2d6 + 3d4kh2 * d20 - max(1d8, 3d10dl1) / (PE + 1)");
  // PE is in slot 4, so the divisor PE + 1 is 5, the number written into the hand-made sum.
  const std::array<std::int32_t, 6> values{0, 0, 0, 0, 4, 0};
  for (std::uint16_t seed = 1; seed <= 50; ++seed) {
    // by_hand is a plain function pointer, so the lambda cannot capture anything; values it needs
    // are written in as numbers.
    ExpectSameDrawsAsByHand(roll, values, seed, [] {
      // The order in which the two calls run is not fixed by the language, which does no harm as
      // both dice have six sides and are added. Dice of different sizes are drawn in separate
      // statements instead.
      const int two = Die(6) + Die(6);
      // A braced list is evaluated from left to right, so these three draws have a fixed order.
      std::array<int, 3> kept{Die(4), Die(4), Die(4)};
      std::sort(kept.begin(), kept.end());
      const int d20 = Die(20);
      const int d8 = Die(8);
      std::array<int, 3> tens{Die(10), Die(10), Die(10)};
      std::sort(tens.begin(), tens.end());
      // After sorting, the places 1 and 2 hold the two highest: what kh2 keeps of the d4s and what
      // dl1 leaves of the d10s. No operand of the division is negative, so C++ division agrees
      // with FloorDivide.
      return two + (kept[1] + kept[2]) * d20 - std::max(d8, tens[1] + tens[2]) / 5;
    });
  }
}

TEST(RollValueTest, KeepAndDropOfManyDiceSortsThemAll) {
  const std::array<std::int32_t, 1> none{};
  for (std::uint16_t seed = 1; seed <= 20; ++seed) {
    // 7d10kl3 keeps the three lowest, and 6d8dh4 drops four and leaves the two lowest. All the
    // dice are drawn before any are dropped.
    ExpectSameDrawsAsByHand(Parsed("7d10kl3 + 6d8dh4"), none, seed, [] {
      std::array<int, 7> tens{};
      for (int& die : tens) {
        die = Die(10);
      }
      std::array<int, 6> eights{};
      for (int& die : eights) {
        die = Die(8);
      }
      std::sort(tens.begin(), tens.end());
      std::sort(eights.begin(), eights.end());
      return tens[0] + tens[1] + tens[2] + eights[0] + eights[1];
    });
  }
}

TEST(RollValueTest, NamesDrawNothingAndBuiltInFormsDrawTheirDice) {
  const std::array<std::int32_t, 6> values{0, 0, 0, 0, 11, 0};
  // PE contributes 11 without a draw, so the hand-made version takes just one.
  ExpectSameDrawsAsByHand(Parsed("PE + 1d6"), values, 3, [] { return 11 + RandomBelow(6) + 1; });
  for (std::uint16_t seed = 1; seed <= 50; ++seed) {
    ExpectSameDrawsAsByHand(*NineDiceRoll(3, 1), {}, seed, [] {
      int total = Die(6) + Die(6) + Die(6);
      // The fourth die is drawn only above 15, so a lower total must leave the generator one draw
      // earlier.
      if (total > 15) {
        total += Die(6);
      }
      return total + 1;
    });
    // One side still takes a draw for each die.
    ExpectSameDrawsAsByHand(*LegacyLineRoll(3, 1, -1), {}, seed, [] { return Die(1) + Die(1) + Die(1) - 1; });
    // The low throws 1 + 1 and 1 + 2 would fall below 0 here; raising them to 0 must not change
    // the number of draws.
    ExpectSameDrawsAsByHand(*LegacyLineRoll(2, 4, -4), {}, seed, [] { return std::max(0, Die(4) + Die(4) - 4); });
  }
}

TEST(FloorDivideTest, RoundsTowardMinusInfinity) {
  struct Case {
    std::int64_t a, b, q;
  };
  // C++ division would give -3 for -7 / 2 and 0 for -1 / 1000, while these expect -4 and -1. -8 /
  // 2 is exact and must not be lowered further.
  for (const Case& c : {Case{7, 2, 3}, Case{-7, 2, -4}, Case{7, -2, -4}, Case{-7, -2, 3}, Case{-8, 2, -4},
                        Case{0, -5, 0}, Case{-1, 1000, -1}, Case{1, -1000, -1}}) {
    EXPECT_EQ(FloorDivide(c.a, c.b), c.q) << c.a << " / " << c.b;
  }
}

TEST(RollWordsTest, DiceAndNames) {
  // A d followed by a digit is enough, even where the term is then refused, as d6x and d0 are.
  // Such words cannot be names, because the parser would read them as dice first.
  for (std::string_view dice : {"d6", "D20", "d6kh1", "d12dl1", "4d6", "d6x", "d0"}) {
    EXPECT_TRUE(ReadsAsDice(dice)) << dice;
    EXPECT_FALSE(IsRollName(dice)) << dice;
  }
  // A d alone or before a letter or underscore leaves the word a name. MAX is allowed since only
  // the lower-case max and min are words of the language.
  for (std::string_view name : {"d", "dex", "D_6", "DEX", "HEIGHT", "STR_2", "x6", "MAX", "maximum"}) {
    EXPECT_FALSE(ReadsAsDice(name)) << name;
    EXPECT_TRUE(IsRollName(name)) << name;
  }
  // A name starts with an ASCII letter, goes on with letters, digits or underscores, and is not
  // empty; each text here breaks one of these rules or is a function's word.
  for (std::string_view neither : {"", "_X", "1X", "A-B", "A B", "é", "max", "min"}) {
    EXPECT_FALSE(IsRollName(neither)) << neither;
  }
}

}  // namespace
