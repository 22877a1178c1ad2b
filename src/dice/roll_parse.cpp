// ParseRoll: a recursive descent that emits the postfix steps and, beside them, each part's
// range, so every check is made where the part ends and can name its column.
#include <algorithm>
#include <optional>
#include <string>

#include "console/quote.h"
#include "console/utf8.h"
#include "dice/roll.h"

namespace {

// Limits a number as written, not a result: 1000 * 1000 * 1000 passes here and is held only by
// kMaxRollMagnitude.
constexpr std::int64_t kMaxConstant = 1'000'000;
// Checked before the count and the sides are cast to the 16-bit fields of RollOp, so the casts
// lose nothing.
constexpr std::int64_t kMaxDice = 100;
constexpr std::int64_t kMinSides = 2;
constexpr std::int64_t kMaxSides = 1000;
// Digits beyond any bound saturate here, so a long run of them never overflows.
constexpr std::int64_t kSaturated = 10 * kMaxRollMagnitude;

// Both ends are included. They are 64-bit because an operator's range is worked out in full before
// Emit checks it: two parts of up to 1000000000 multiply to at most 10^18, which still fits.
struct Interval {
  std::int64_t low;
  std::int64_t high;
};

// Characters written for an operator, as a document or a keyboard may give them.
struct Lookalike {
  std::string_view written;
  const char* meant;
};
// The hints for x and X appear only after a complete value, as in 4d6x. Where a value should
// start, a letter is read as a name instead.
constexpr Lookalike kLookalikes[] = {
    {"x", "multiply with '*'"},    {"X", "multiply with '*'"},      {"\u00D7", "multiply with '*'"},
    {"\u00F7", "divide with '/'"}, {"\u2212", "subtract with '-'"}, {"\u2013", "subtract with '-'"},
};

// These tests compare with ASCII ranges and ignore the locale, so the bytes of a character such as
// é match none of them.
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
bool IsLetter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }
bool IsNameChar(char ch) { return IsLetter(ch) || IsDigit(ch) || ch == '_'; }
// A line break is not a blank, so "1 +\n2" is refused at the break.
bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

// The bytes of the character (or ill-formed part) at the start of text.
std::size_t CharBytes(std::string_view text) {
  // A length of 0 means no well-formed character starts here. CharColumn steps by the result, so
  // it must be at least 1 for text that is not empty.
  const std::size_t length = Utf8CharLength(text);
  return length != 0 ? length : Utf8IllFormedLength(text);
}

// The 1-based column in characters of the character holding byte offset.
std::size_t CharColumn(std::string_view text, std::size_t offset) {
  std::size_t column = 1;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t next = at + CharBytes(text.substr(at));
    // In "2 × 3" the × takes bytes 2 and 3. For offset 2 or 3 the loop stops with at == 2 and
    // column 3.
    if (next > offset) {
      break;
    }
    at = next;
    ++column;
  }
  // An offset at the end of the text gives the column after the last character: a value missing
  // after "3d6 +" is reported at column 6.
  return column;
}

std::string RangeText(const Interval& range) {
  return "from " + std::to_string(range.low) + " to " + std::to_string(range.high);
}

bool TooLarge(const Interval& range) { return range.low < -kMaxRollMagnitude || range.high > kMaxRollMagnitude; }

// Sum, Product, Unary and Primary call each other from the loosest binding to the tightest. Each
// one that succeeds has put its part's steps at the end of roll_.ops and exactly one more range on
// ranges_; Combine depends on that. After a failure every caller returns false at once, so the
// first error is the one reported.
class Parser {
 public:
  // Both views are borrowed and must outlive Run.
  Parser(std::string_view text, std::span<const RollName> names) : text_(text), names_(names) {}

  ParsedRoll Run() {
    // Checked before any parsing. It keeps the copy into roll_.text in bounds and also limits the
    // recursion, since each nested '(' or '-' uses up a byte.
    if (text_.size() > kMaxRollBytes) {
      Fail(kMaxRollBytes, "a roll is at most " + std::to_string(kMaxRollBytes) + " bytes long");
    } else if (Sum()) {
      SkipBlanks();
      // Sum stops without an error at anything that is not '+' or '-', so leftovers such as the 2
      // in "3d6 2" are caught here.
      if (at_ < text_.size()) {
        Unexpected();
      }
    }
    if (error_) {
      return std::move(*error_);
    }
    // One range is left after a full parse, that of the whole roll. Emit has held it within
    // kMaxRollMagnitude, so it fits 32 bits.
    roll_.range = {static_cast<std::int32_t>(ranges_[0].low), static_cast<std::int32_t>(ranges_[0].high)};
    roll_.shape.form = RollForm::kExpression;
    roll_.text_size = static_cast<std::uint8_t>(text_.size());
    std::copy(text_.begin(), text_.end(), roll_.text.begin());
    return roll_;
  }

 private:
  // sum: product (('+' | '-') product)*
  bool Sum() {
    if (!Product()) {
      return false;
    }
    // The loop makes operators group from the left: 10 - 3 - 2 is (10 - 3) - 2 = 5, where
    // recursion on the right would give 9.
    for (;;) {
      SkipBlanks();
      // Next moves at_ on, so the operator's place is kept both to tell '+' from '-' and to report
      // a column.
      const std::size_t op_at = at_;
      if (!Next('+') && !Next('-')) {
        return true;
      }
      if (!Product() || !Combine(op_at, text_[op_at] == '+' ? RollOpCode::kAdd : RollOpCode::kSubtract)) {
        return false;
      }
    }
  }

  // product: unary (('*' | '/') unary)*
  bool Product() {
    if (!Unary()) {
      return false;
    }
    for (;;) {
      SkipBlanks();
      const std::size_t op_at = at_;
      if (!Next('*') && !Next('/')) {
        return true;
      }
      if (!Unary() || !Combine(op_at, text_[op_at] == '*' ? RollOpCode::kMultiply : RollOpCode::kDivide)) {
        return false;
      }
    }
  }

  // unary: '-' unary | primary. A negated constant is folded into one constant.
  bool Unary() {
    SkipBlanks();
    const std::size_t op_at = at_;
    if (!Next('-')) {
      return Primary();
    }
    if (!Unary()) {
      return false;
    }
    // The operand's range is on top and is changed in place. Negation swaps its ends: 3 to 18
    // becomes -18 to -3.
    Interval& range = ranges_[depth_ - 1];
    range = {-range.high, -range.low};
    // In postfix order the last step is the operand's outermost one. If it is a constant, the
    // operand is nothing but that constant, so --3 folds twice and ends as the single step 3.
    RollOp& last = roll_.ops[roll_.op_count - 1];
    if (last.code == RollOpCode::kConstant) {
      last.value = -last.value;
      return true;
    }
    return Emit(op_at, {.code = RollOpCode::kNegate}, range, false);
  }

  bool Primary() {
    SkipBlanks();
    if (at_ == text_.size()) {
      return Fail(at_, "a value expected");
    }
    const char ch = text_[at_];
    // Parentheses emit no step of their own; they only change the order in which the steps inside
    // come out.
    if (ch == '(') {
      ++at_;
      if (!Sum()) {
        return false;
      }
      SkipBlanks();
      return Next(')') || Fail(at_, "')' expected");
    }
    // Tested before names because d20 starts with a letter too. A d with no digit after it, as in
    // dex, goes on to the name branch.
    if (IsDigit(ch) || ReadsAsDice(text_.substr(at_))) {
      return NumberOrDice();
    }
    if (IsLetter(ch)) {
      return NameOrFunction();
    }
    return Unexpected();
  }

  bool NumberOrDice() {
    const std::size_t start = at_;
    // Empty for a term such as d20, which then counts as one die.
    const std::optional<std::int64_t> count = Digits();
    if (at_ < text_.size() && (text_[at_] == 'd' || text_[at_] == 'D')) {
      return DiceTerm(start, count.value_or(1));
    }
    // count has a value here: a term without leading digits starts at its 'd' and has left through
    // the branch above.
    if (*count > kMaxConstant) {
      return Fail(start, "a number is at most " + std::to_string(kMaxConstant));
    }
    return Emit(start, {.code = RollOpCode::kConstant, .value = static_cast<std::int32_t>(*count)}, {*count, *count}) &&
           EndOfTerm();
  }

  // [N] d S, then khK, kK, klK, dhK or dlK; at_ is at the 'd'.
  bool DiceTerm(std::size_t start, std::int64_t count) {
    if (count < 1 || count > kMaxDice) {
      return Fail(start, "a term has 1 to " + std::to_string(kMaxDice) + " dice");
    }
    ++at_;
    const std::size_t sides_at = at_;
    const std::optional<std::int64_t> sides = Digits();
    if (!sides) {
      return Fail(at_, "the number of sides expected after " + Quoted(text_.substr(sides_at - 1, 1)));
    }
    if (*sides < kMinSides || *sides > kMaxSides) {
      return Fail(sides_at, "a die has " + std::to_string(kMinSides) + " to " + std::to_string(kMaxSides) + " sides");
    }
    RollOp op{.code = RollOpCode::kDice,
              .count = static_cast<std::uint16_t>(count),
              .sides = static_cast<std::uint16_t>(*sides),
              .kept = static_cast<std::uint16_t>(count)};
    // Suffix may change both op.kept and op.code, so it has to run before the range below is
    // worked out.
    if (at_ < text_.size() && (Lower(text_[at_]) == 'k' || Lower(text_[at_]) == 'd') && !Suffix(op)) {
      return false;
    }
    // The range follows the dice kept, not those thrown: 4d6kh3 gives 3 to 18, not 4 to 24.
    return Emit(start, op, {op.kept, static_cast<std::int64_t>(op.kept) * op.sides}) && EndOfTerm();
  }

  bool Suffix(RollOp& op) {
    const std::size_t suffix_at = at_;
    const bool keep = Lower(text_[at_++]) == 'k';
    const char end = at_ < text_.size() ? Lower(text_[at_]) : '\0';
    if (end == 'h' || end == 'l') {
      ++at_;
    } else if (!keep) {
      return Fail(at_, "'h' or 'l' expected after 'd' (dh drops the highest dice, dl the lowest)");
    }
    // A bare k counts as kh, so 4d6k3 and 4d6kh3 give the same step.
    const bool highest = end != 'l';
    const std::size_t k_at = at_;
    const std::optional<std::int64_t> k = Digits();
    if (!k) {
      return Fail(at_, "the number of dice expected after " + Quoted(text_.substr(suffix_at, at_ - suffix_at)));
    }
    // As written: a saturated count would show some other number.
    const std::string written = std::string(text_.substr(k_at, at_ - k_at)) + (*k == 1 ? " die" : " dice");
    if (keep && (*k < 1 || *k > op.count)) {
      return Fail(k_at,
                  written + " kept of " + std::to_string(op.count) + " (keep 1 to " + std::to_string(op.count) + ")");
    }
    // At least one die must remain, so *k == op.count is refused here although keeping that many
    // is accepted above.
    if (!keep && (*k < 1 || *k >= op.count)) {
      return Fail(k_at, written + " dropped of " + std::to_string(op.count) +
                            (op.count == 1 ? " (one die has none to drop)"
                                           : " (drop 1 to " + std::to_string(op.count - 1) + ")"));
    }
    // Both spellings end as a number of dice to keep: 4d6dl1 keeps 3, and since keep and highest
    // are both false, it becomes kKeepHighest.
    op.kept = static_cast<std::uint16_t>(keep ? *k : op.count - *k);
    // Dropping the highest keeps the lowest, and the other way round; keeping all is a sum.
    op.code = op.kept == op.count ? RollOpCode::kDice
              : keep == highest   ? RollOpCode::kKeepHighest
                                  : RollOpCode::kKeepLowest;
    return true;
  }

  bool NameOrFunction() {
    const std::size_t start = at_;
    // The whole word is read before it is compared, so "maximum" is not taken for max and an error
    // quotes the full word.
    while (at_ < text_.size() && IsNameChar(text_[at_])) {
      ++at_;
    }
    const std::string_view name = text_.substr(start, at_ - start);
    // Words of the language, never names (IsRollName refuses them).
    if (name == "max" || name == "min") {
      SkipBlanks();
      return Next('(') ? Function(start, name == "max" ? RollOpCode::kMax : RollOpCode::kMin)
                       : Fail(at_, "'(' expected after " + Quoted(name));
    }
    // The match is exact in case, so con does not find CON. If a name is listed twice, the first
    // entry wins.
    const auto found = std::find_if(names_.begin(), names_.end(), [&](const RollName& n) { return n.text == name; });
    if (found == names_.end()) {
      std::string known;
      for (const RollName& n : names_) {
        if (n.drawn_before) {
          known += (known.empty() ? "" : ", ") + Quote(n.text);
        }
      }
      return Fail(start, "no value named " + Quoted(name) + " here (" +
                             (known.empty() ? "none is drawn before this roll" : "known: " + known) + ")");
    }
    if (!found->drawn_before) {
      return Fail(start, Quoted(name) + " is drawn after this roll");
    }
    const Interval range{found->range.low, found->range.high};
    if (range.low > range.high || TooLarge(range)) {
      return Fail(start, Quoted(name) + " can be " + RangeText(range) + ": too large (a roll stays within " +
                             std::to_string(-kMaxRollMagnitude) + " to " + std::to_string(kMaxRollMagnitude) + ")");
    }
    // One more than the highest slot read so far: PE in slot 4 makes it at least 5, whatever the
    // order of the names.
    roll_.slots_needed = std::max(roll_.slots_needed, found->slot + 1U);
    return Emit(start, {.code = RollOpCode::kName, .slot = found->slot}, range);
  }

  // max(a, b) or min(a, b); at_ is past the '('.
  bool Function(std::size_t start, RollOpCode code) {
    if (!Sum()) {
      return false;
    }
    SkipBlanks();
    if (!Next(',')) {
      return Fail(at_, "',' expected");
    }
    if (!Sum()) {
      return false;
    }
    SkipBlanks();
    if (!Next(')')) {
      return Fail(at_, "')' expected");
    }
    // The step comes after both arguments, but an error in it points at the function's name.
    return Combine(start, code);
  }

  // Pops two parts' ranges and pushes the operator's over them.
  bool Combine(std::size_t op_at, RollOpCode code) {
    // The right operand was pushed last, so it comes off first; the order matters for '-' and '/'.
    const Interval b = ranges_[--depth_];
    const Interval a = ranges_[--depth_];
    Interval range{};
    // The extremes of a product or quotient lie at the ends of its operands: for -3 to 2 times 4
    // to 5 the four products are -12, -15, 8 and 10, giving -15 to 10.
    const auto corners = [&](auto f) {
      const std::int64_t values[] = {f(a.low, b.low), f(a.low, b.high), f(a.high, b.low), f(a.high, b.high)};
      return Interval{*std::min_element(std::begin(values), std::end(values)),
                      *std::max_element(std::begin(values), std::end(values))};
    };
    switch (code) {
      case RollOpCode::kAdd:
        range = {a.low + b.low, a.high + b.high};
        break;
      case RollOpCode::kSubtract:
        // The operands are treated as independent, so STR - STR with STR from 3 to 18 gives -15 to
        // 15, not 0.
        range = {a.low - b.high, a.high - b.low};
        break;
      case RollOpCode::kMultiply:
        range = corners([](std::int64_t x, std::int64_t y) { return x * y; });
        break;
      // A divisor that could be 0 is refused even if it rarely is, as with 1d6 - 3, which runs
      // from -2 to 3. FloorDivide is therefore not reached with a 0.
      case RollOpCode::kDivide:
        // With the divisor's sign fixed, floor(x / y) is monotonic in each of x and y.
        if (b.low <= 0 && b.high >= 0) {
          return Fail(op_at, "the divisor can be 0 (it can be " + RangeText(b) + ")");
        }
        range = corners(FloorDivide);
        break;
      case RollOpCode::kMax:
        range = {std::max(a.low, b.low), std::max(a.high, b.high)};
        break;
      case RollOpCode::kMin:
        range = {std::min(a.low, b.low), std::min(a.high, b.high)};
        break;
      default:
        break;
    }
    return Emit(op_at, {.code = code}, range);
  }

  // Appends op, whose part has range; push is false where op replaces its operand's range.
  bool Emit(std::size_t op_at, const RollOp& op, const Interval& range, bool push = true) {
    // Checking each part, not just the finished roll, keeps the operands of the next Combine small
    // enough for 64-bit products.
    if (TooLarge(range)) {
      return Fail(op_at, "too large: this can be " + RangeText(range) + " (a roll stays within " +
                             std::to_string(-kMaxRollMagnitude) + " to " + std::to_string(kMaxRollMagnitude) + ")");
    }
    if (roll_.op_count == kMaxRollOps) {
      return Fail(op_at, "too long: a roll has at most " + std::to_string(kMaxRollOps) + " terms and operators");
    }
    roll_.ops[roll_.op_count++] = op;
    if (push) {
      // A push comes with an appended step, so depth_ cannot pass op_count and this index stays
      // inside ranges_.
      ranges_[depth_++] = range;
    }
    return true;
  }

  // A number or dice ends where a name could not go on.
  bool EndOfTerm() { return at_ == text_.size() || !IsNameChar(text_[at_]) || Unexpected(); }

  // Decimal digits at at_, saturated; nullopt when none.
  std::optional<std::int64_t> Digits() {
    const std::size_t start = at_;
    std::int64_t value = 0;
    while (at_ < text_.size() && IsDigit(text_[at_])) {
      // Digits are still consumed once the value is saturated, so at_ ends after the whole number.
      // Leading zeros do not count towards it: 0004 is 4.
      value = std::min(kSaturated, value * 10 + (text_[at_++] - '0'));
    }
    return at_ == start ? std::nullopt : std::optional(value);
  }

  static char Lower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

  bool Next(char ch) {
    // Blanks are not skipped here; callers do so first where they are allowed.
    if (at_ < text_.size() && text_[at_] == ch) {
      ++at_;
      return true;
    }
    return false;
  }

  void SkipBlanks() {
    while (at_ < text_.size() && IsBlank(text_[at_])) {
      ++at_;
    }
  }

  // Needs at_ before the end of the text. It takes a whole character, so an error does not quote
  // half of a × or an é.
  bool Unexpected() {
    const std::string_view character = text_.substr(at_, CharBytes(text_.substr(at_)));
    const auto* hint = std::find_if(std::begin(kLookalikes), std::end(kLookalikes),
                                    [&](const Lookalike& l) { return l.written == character; });
    return Fail(at_, "unexpected " + Quoted(character) +
                         (hint == std::end(kLookalikes) ? "" : std::string(" (") + hint->meant + ")"));
  }

  // Takes a byte offset and stores a character column. It returns false so that a caller can fail
  // and return in one expression.
  bool Fail(std::size_t offset, std::string message) {
    error_ = RollError{CharColumn(text_, offset), std::move(message)};
    return false;
  }

  std::string_view text_;
  std::span<const RollName> names_;
  // A byte offset into text_ that only moves forward; the parser does not back up.
  std::size_t at_ = 0;
  DiceRoll roll_{};
  // The ranges of the parts not yet combined; there are never more than steps.
  std::array<Interval, kMaxRollOps> ranges_{};
  // The number of ranges in use; the top one is at depth_ - 1.
  std::size_t depth_ = 0;
  std::optional<RollError> error_;
};

}  // namespace

ParsedRoll ParseRoll(std::string_view text, std::span<const RollName> names) { return Parser(text, names).Run(); }
