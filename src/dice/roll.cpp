/*
 * Builds the two built-in rolls as short postfix programs and evaluates compiled rolls by drawing
 * their dice. NineDiceRoll and LegacyLineRoll check their numbers, push the steps and store range,
 * shape and text, which the query functions later hand back unchanged. RollValue runs the steps on
 * a fixed stack, or takes a lone term directly; both ways go through Term, so a term draws the
 * same dice in either. Every die comes from one RandomBelow call, so the number and order of draws
 * must be kept when a shortcut is added.
 */
#include "dice/roll.h"

#include <algorithm>
#include <cassert>
#include <numeric>
#include <string>

#include "runtime/random.h"

namespace {

constexpr std::int32_t kMaxBonus = 1'000'000;
constexpr std::uint16_t kMaxNineDice = 10;
constexpr std::uint16_t kMaxLegacyDice = 20;
constexpr std::uint16_t kMaxLegacySides = 1000;
constexpr std::int16_t kMaxLegacyModifier = 9999;
// The most dice of a keep or drop term.
constexpr std::size_t kMaxTermDice = 100;

std::int32_t Die(std::uint16_t sides) { return static_cast<std::int32_t>(RandomBelow(sides)) + 1; }

std::int32_t SumOfDice(const RollOp& op) {
  std::int32_t total = 0;
  for (std::uint16_t k = 0; k < op.count; ++k) {
    total += Die(op.sides);
  }
  return total;
}

// Keep and drop draw all the dice, in order; which are kept is decided after.

// All but one: the usual 4d6kh3, whose die left out is found as the dice are drawn.
std::int32_t AllButOne(const RollOp& op, bool highest) {
  std::int32_t total = 0;
  // Each start value gives way to the first die: no die is above INT32_MAX, and none is below 1.
  std::int32_t left_out = highest ? INT32_MAX : 0;
  for (std::uint16_t k = 0; k < op.count; ++k) {
    const std::int32_t die = Die(op.sides);
    total += die;
    left_out = highest ? std::min(left_out, die) : std::max(left_out, die);
  }
  // For 4d6kh3 drawing 5, 2, 6, 3 the total is 16 and the lowest die 2, which leaves 14.
  return total - left_out;
}

// Out of line, so that the usual rolls need no room for the dice.
[[gnu::noinline]] std::int32_t SortedKept(const RollOp& op, bool highest) {
  // Left uninitialised: only the first op.count entries are written and read. This relies on
  // op.count being at most kMaxTermDice.
  std::array<std::uint16_t, kMaxTermDice> dice;
  const std::span<std::uint16_t> drawn(dice.data(), op.count);
  for (std::uint16_t& die : drawn) {
    die = static_cast<std::uint16_t>(Die(op.sides));
  }
  std::sort(drawn.begin(), drawn.end());
  // The sort is ascending, so the highest dice are at the end: 5, 2, 6, 3 becomes 2, 3, 5, 6, and
  // keeping the highest two gives 11.
  const std::span<std::uint16_t> kept = highest ? drawn.last(op.kept) : drawn.first(op.kept);
  return std::accumulate(kept.begin(), kept.end(), 0);
}

std::int32_t KeptDice(const RollOp& op, bool highest) {
  // Both branches draw op.count dice in the same order and give the same sum, so the choice
  // changes only the cost.
  return op.kept + 1 == op.count ? AllButOne(op, highest) : SortedKept(op, highest);
}

std::int32_t NineDice(const RollOp& op) {
  std::int32_t total = SumOfDice(op);
  // The test is strict and made once: three dice totalling 16 bring a fourth, 15 does not, and a
  // six on the extra die brings no other.
  if (total > 5 * op.count) {
    total += Die(6);
  }
  return total;
}

// The value of a step that takes no operand; inlined in both of its callers, a sheet's usual
// lone term is drawn without a call between.
[[gnu::always_inline]] inline std::int32_t Term(const RollOp& op, std::span<const std::int32_t> values) {
  // Constants take the default branch; RollValue keeps the operators of a longer roll away from
  // here.
  switch (op.code) {
    case RollOpCode::kName:
      return values[op.slot];
    case RollOpCode::kDice:
      return SumOfDice(op);
    case RollOpCode::kKeepHighest:
      return KeptDice(op, true);
    case RollOpCode::kKeepLowest:
      return KeptDice(op, false);
    case RollOpCode::kNineDice:
      return NineDice(op);
    default:
      return op.value;
  }
}

// Everything starts at zero, and slots_needed stays so in the built-in forms: they name no values,
// so RollValue accepts an empty span for them.
DiceRoll EmptyRoll(RollForm form) {
  DiceRoll roll{};
  roll.shape.form = form;
  return roll;
}

// Uses at(), so a step past kMaxRollOps throws instead of writing beyond the array.
void Push(DiceRoll& roll, const RollOp& op) { roll.ops.at(roll.op_count++) = op; }

void PushConstant(DiceRoll& roll, std::int32_t value) { Push(roll, {.code = RollOpCode::kConstant, .value = value}); }

void SetText(DiceRoll& roll, std::string_view text) {
  // The cut at kMaxRollBytes, 200, also keeps the size within the 8 bits of text_size.
  roll.text_size = static_cast<std::uint8_t>(std::min(text.size(), kMaxRollBytes));
  std::copy_n(text.begin(), roll.text_size, roll.text.begin());
}

}  // namespace

std::optional<DiceRoll> NineDiceRoll(std::uint16_t dice, std::int32_t bonus) {
  if (dice < 1 || dice > kMaxNineDice || bonus < -kMaxBonus || bonus > kMaxBonus) {
    return std::nullopt;
  }
  DiceRoll roll = EmptyRoll(RollForm::kNineDice);
  roll.shape = {RollForm::kNineDice, dice, 6, bonus};
  Push(roll, {.code = RollOpCode::kNineDice, .count = dice, .sides = 6});
  // Without a bonus the roll stays a single step, which RollValue evaluates without its stack. A
  // negative bonus is added as a negative constant.
  if (bonus != 0) {
    PushConstant(roll, bonus);
    Push(roll, {.code = RollOpCode::kAdd});
  }
  // The top counts the extra die: three dice with a bonus of 2 range from 5 to 18 + 6 + 2 = 26.
  roll.range = {dice + bonus, 6 * dice + 6 + bonus};
  std::string text = std::to_string(dice) + "d6 (one more die above " + std::to_string(5 * dice) + ")";
  if (bonus != 0) {
    text += (bonus < 0 ? " - " : " + ") + std::to_string(bonus < 0 ? -bonus : bonus);
  }
  SetText(roll, text);
  return roll;
}

std::optional<DiceRoll> LegacyLineRoll(std::uint16_t count, std::uint16_t sides, std::int16_t modifier) {
  if (count < 1 || count > kMaxLegacyDice || sides < 1 || sides > kMaxLegacySides || modifier < -kMaxLegacyModifier ||
      modifier > kMaxLegacyModifier) {
    return std::nullopt;
  }
  DiceRoll roll = EmptyRoll(RollForm::kLegacyLine);
  roll.shape = {RollForm::kLegacyLine, count, sides, modifier};
  // max(0, NdS + M): the dice drawn as any NdS, the floor applied after.
  PushConstant(roll, 0);
  Push(roll, {.code = RollOpCode::kDice, .count = count, .sides = sides});
  PushConstant(roll, modifier);
  // The stack now holds the floor 0, the dice and the modifier. For 2d6-5 drawing 1 and 2 that is
  // 0, 3, -5; the add leaves 0, -2 and the max leaves 0.
  Push(roll, {.code = RollOpCode::kAdd});
  Push(roll, {.code = RollOpCode::kMax});
  // The floor applies to both ends: 2d6-5 ranges from 0 to 7, and 2d6-20 is 0 throughout.
  roll.range = {std::max(0, count + modifier), std::max(0, count * sides + modifier)};
  std::string text = std::to_string(count) + "d" + std::to_string(sides);
  if (modifier != 0) {
    text += (modifier < 0 ? "-" : "+") + std::to_string(modifier < 0 ? -modifier : modifier);
  }
  SetText(roll, text);
  return roll;
}

std::int32_t RollValue(const DiceRoll& roll, std::span<const std::int32_t> values) {
  assert(values.size() >= roll.slots_needed && "every named slot has a value");
  // The parse bounded every step within kMaxRollMagnitude, so nothing here overflows.
  // A lone term, as most attributes are; or DiceRoll{}, whose first step is the constant 0.
  if (roll.op_count <= 1) {
    return Term(roll.ops[0], values);
  }
  // A step pushes at most one value, so kMaxRollOps entries are enough for any roll.
  std::array<std::int64_t, kMaxRollOps> stack;
  std::size_t top = 0;  // the values in use
  for (std::size_t k = 0; k < roll.op_count; ++k) {
    const RollOp& op = roll.ops[k];
    switch (op.code) {
      case RollOpCode::kConstant:
      case RollOpCode::kName:
      case RollOpCode::kDice:
      case RollOpCode::kKeepHighest:
      case RollOpCode::kKeepLowest:
      case RollOpCode::kNineDice:
        stack[top++] = Term(op, values);
        break;
      case RollOpCode::kNegate:
        stack[top - 1] = -stack[top - 1];
        break;
      case RollOpCode::kAdd:
        // In each two-operand step, lowering top leaves the right operand at stack[top] and the
        // left one just below, where the result goes. Subtraction and division depend on that
        // order.
        --top;
        stack[top - 1] += stack[top];
        break;
      case RollOpCode::kSubtract:
        --top;
        stack[top - 1] -= stack[top];
        break;
      case RollOpCode::kMultiply:
        --top;
        stack[top - 1] *= stack[top];
        break;
      case RollOpCode::kDivide:
        --top;
        stack[top - 1] = FloorDivide(stack[top - 1], stack[top]);
        break;
      case RollOpCode::kMax:
        --top;
        stack[top - 1] = std::max(stack[top - 1], stack[top]);
        break;
      case RollOpCode::kMin:
        --top;
        stack[top - 1] = std::min(stack[top - 1], stack[top]);
        break;
    }
  }
  assert(top == 1 && "a compiled roll leaves one value");
  return static_cast<std::int32_t>(stack[0]);
}

std::int64_t FloorDivide(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // C++ division truncates toward zero, which is one too high when the signs differ and a
  // remainder is left: -7 / 2 gives -3 and is lowered to -4, while -8 / 2 is exact and stays -4.
  if (a % b != 0 && (a < 0) != (b < 0)) {
    --q;
  }
  return q;
}

RollRange RangeOfRoll(const DiceRoll& roll) { return roll.range; }

RollShape ShapeOfRoll(const DiceRoll& roll) { return roll.shape; }

// The view points into roll, so it is valid only as long as that object lives.
std::string_view RollText(const DiceRoll& roll) { return {roll.text.data(), roll.text_size}; }

bool ReadsAsDice(std::string_view text) {
  const auto is_digit = [](char ch) { return ch >= '0' && ch <= '9'; };
  std::size_t at = 0;
  while (at < text.size() && is_digit(text[at])) {
    ++at;
  }
  // Digits before the d are optional and nothing after the first digit behind it is looked at:
  // d6kh1 passes, while "4d" and "dex" do not. The size test comes first and covers both indexes.
  return at + 1 < text.size() && (text[at] == 'd' || text[at] == 'D') && is_digit(text[at + 1]);
}

bool IsRollName(std::string_view text) {
  const auto is_letter = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); };
  // ReadsAsDice is needed because d6 also starts with a letter. The comparison with max and min is
  // case-sensitive, so "Max" is a name.
  if (text.empty() || !is_letter(text.front()) || ReadsAsDice(text) || text == "max" || text == "min") {
    return false;
  }
  return std::all_of(text.begin(), text.end(),
                     [&](char ch) { return is_letter(ch) || (ch >= '0' && ch <= '9') || ch == '_'; });
}
