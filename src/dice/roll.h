// Dice expressions from a setting: parsed and checked once, then evaluated for every sheet
// without allocating.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// The longest roll text that is parsed, in bytes.
inline constexpr std::size_t kMaxRollBytes = 200;

// The most terms and operators a compiled roll holds.
inline constexpr std::size_t kMaxRollOps = 64;

// The largest magnitude any part of a roll may reach, so evaluation never overflows.
inline constexpr std::int64_t kMaxRollMagnitude = 1'000'000'000;

// The smallest and largest value of a roll or a name, both included.
struct RollRange {
  std::int32_t low;
  std::int32_t high;
  friend bool operator==(const RollRange&, const RollRange&) = default;
};

// A value drawn on the same sheet that a roll may name: its text, its slot in the values that
// RollValue gets, its range, and whether it is drawn before the roll being parsed.
struct RollName {
  std::string_view text;
  std::uint16_t slot;
  RollRange range;
  bool drawn_before;
};

// What a compiled roll is: a parsed expression or one of the two built-in forms.
enum class RollForm : std::uint8_t { kExpression, kNineDice, kLegacyLine };

// A built-in form's numbers: its dice, their sides and the bonus (a legacy line's M, signed).
struct RollShape {
  RollForm form;
  std::uint16_t dice;
  std::uint16_t sides;
  std::int32_t bonus;
};

// One step of a compiled roll, in postfix order.
enum class RollOpCode : std::uint8_t {
  kConstant,     // value
  kName,         // the value in slot
  kDice,         // count dice of sides sides, summed
  kKeepHighest,  // count dice of sides sides, the kept (fewer than count) highest summed
  kKeepLowest,   // count dice of sides sides, the kept (fewer than count) lowest summed
  kNineDice,     // count six-sided dice, then the extra die when their total is above 5 x count
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,  // rounds toward minus infinity
  kNegate,
  kMax,
  kMin,
};

// One step; count, sides and kept are dice's, slot a name's, value a constant's.
struct RollOp {
  RollOpCode code = RollOpCode::kConstant;
  std::uint16_t count = 0;
  std::uint16_t sides = 0;
  std::uint16_t kept = 0;
  std::uint16_t slot = 0;
  std::int32_t value = 0;
};

// A compiled roll of fixed size: read it only through the functions below. DiceRoll{} is the
// constant 0.
struct DiceRoll {
  std::array<RollOp, kMaxRollOps> ops;
  std::uint8_t op_count;
  RollRange range;
  RollShape shape;
  std::uint32_t slots_needed;  // one past the highest slot named
  std::array<char, kMaxRollBytes> text;
  std::uint8_t text_size;
};

// Why a roll text was refused: the 1-based column in characters of the offending character
// (one past the last at the end) and what is wrong.
struct RollError {
  std::size_t column;
  std::string message;
};

// A compiled roll, or why the text is none.
using ParsedRoll = std::variant<DiceRoll, RollError>;

// Parses and checks text against the names in scope: every name known and drawn before, dice
// within their bounds, no division by a range that holds 0, every part within
// kMaxRollMagnitude, at most kMaxRollOps steps.
ParsedRoll ParseRoll(std::string_view text, std::span<const RollName> names);

// The built-in nine's dice: 1 to 10 six-sided dice, the extra die once when their total is
// above 5 x dice, then bonus (within 1,000,000 either way); nullopt outside.
std::optional<DiceRoll> NineDiceRoll(std::uint16_t dice, std::int32_t bonus);

// An older setting's line roll NdS, NdS+M or NdS-M (N 1 to 20, S 1 to 1000, M at most 9999
// either way), never below 0; nullopt outside those bounds.
std::optional<DiceRoll> LegacyLineRoll(std::uint16_t count, std::uint16_t sides, std::int16_t modifier);

// Draws the roll: one RandomBelow(S) per die, left to right through the text. values holds the
// named values by slot, each within the range its name was given.
std::int32_t RollValue(const DiceRoll& roll, std::span<const std::int32_t> values);

// a / b rounded toward minus infinity, as a roll divides: -7 / 2 is -4. b is not 0.
std::int64_t FloorDivide(std::int64_t a, std::int64_t b);

// The smallest and largest value the roll can give.
RollRange RangeOfRoll(const DiceRoll& roll);

// Which form the roll is and, for the built-in two, its numbers (zeros for an expression).
RollShape ShapeOfRoll(const DiceRoll& roll);

// An expression's text as parsed, which parses back to the same roll; for the built-in forms
// a spelling for messages (a legacy line's NdS+M, the nine's dice described).
std::string_view RollText(const DiceRoll& roll);

// True when the grammar reads text as dice rather than a name: d6, D20, d6kh1, 4d6.
bool ReadsAsDice(std::string_view text);

// True when text is a name a roll can refer to: a letter, then letters, digits or '_', neither
// dice nor max or min.
bool IsRollName(std::string_view text);
