// ParseRoll on arbitrary text. A refusal points inside the text (or just past it); a roll keeps
// its text, and every value it gives, with its names anywhere in their ranges, lies within the
// range the parse computed. A seed replays a roll exactly, draws included, and parentheses or
// a minus around it change its range and values as they should.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "console/utf8.h"
#include "dice/roll.h"
#include "require.h"
#include "runtime/random.h"

namespace {

constexpr const char* kSubject = "ParseRoll";

constexpr std::array<RollName, 5> kNames{{
    {"CON", 0, {3, 18}, true},
    {"HEIGHT", 1, {56, 80}, true},
    {"PE", 2, {-5, 5}, true},
    {"BIG", 3, {-1000000000, 1000000000}, true},
    {"CHA", 4, {3, 18}, false},
}};

std::size_t Characters(std::string_view text) {
  std::size_t count = 0;
  while (!text.empty()) {
    const std::size_t length = Utf8CharLength(text);
    text.remove_prefix(length != 0 ? length : Utf8IllFormedLength(text));
    ++count;
  }
  return count;
}

// The names' values for pass k: lows, highs, then points between.
std::array<std::int32_t, kNames.size()> Values(std::size_t k) {
  std::array<std::int32_t, kNames.size()> values{};
  for (std::size_t n = 0; n < kNames.size(); ++n) {
    const RollRange range = kNames[n].range;
    const std::int64_t width = static_cast<std::int64_t>(range.high) - range.low;
    const auto step = static_cast<std::int64_t>((k + n) % 7);
    values[kNames[n].slot] = static_cast<std::int32_t>(k == 0   ? range.low
                                                       : k == 1 ? range.high
                                                                : range.low + width * step / 6);
  }
  return values;
}

struct Outcome {
  std::int32_t value;
  std::uint16_t next_draw;
};

Outcome Roll(const DiceRoll& roll, std::size_t k) {
  SeedRandom(static_cast<std::uint16_t>(k * 7919));
  const std::int32_t value = RollValue(roll, Values(k));
  return {value, RandomBelow(0)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ParsedRoll parsed = ParseRoll(text, kNames);
  if (const auto* error = std::get_if<RollError>(&parsed)) {
    Require(error->column >= 1 && error->column <= Characters(text) + 1, kSubject, 0, "a column outside the text");
    Require(!error->message.empty(), kSubject, 0, "a refusal without a message");
    return 0;
  }
  const auto& roll = std::get<DiceRoll>(parsed);
  Require(RollText(roll) == text, kSubject, 1, "the roll's text is not the text parsed");
  const RollRange range = RangeOfRoll(roll);
  Require(range.low <= range.high && range.low >= -kMaxRollMagnitude && range.high <= kMaxRollMagnitude, kSubject, 1,
          "a range out of order or beyond the bounds");

  std::string wrapped = "(" + std::string(text) + ")";
  const ParsedRoll in_parentheses = ParseRoll(wrapped, kNames);
  const ParsedRoll negated = ParseRoll("-" + wrapped, kNames);
  // Parentheses add no step; a minus adds one, unless it folds into a constant.
  const auto* negated_error = std::get_if<RollError>(&negated);
  const bool fits = wrapped.size() + 1 <= kMaxRollBytes &&
                    (negated_error == nullptr || !negated_error->message.starts_with("too long"));
  Require(!fits || (std::holds_alternative<DiceRoll>(in_parentheses) && std::holds_alternative<DiceRoll>(negated)),
          kSubject, 2, "a roll in parentheses or negated is refused");

  for (std::size_t k = 0; k < 6; ++k) {
    const Outcome first = Roll(roll, k);
    Require(first.value >= range.low && first.value <= range.high, kSubject, 3, "a value outside the range");
    const Outcome again = Roll(roll, k);
    Require(first.value == again.value && first.next_draw == again.next_draw, kSubject, 4,
            "the same seed drew otherwise");
    if (fits) {
      const Outcome same = Roll(std::get<DiceRoll>(in_parentheses), k);
      Require(same.value == first.value && same.next_draw == first.next_draw, kSubject, 5,
              "parentheses changed the draws");
      const Outcome minus = Roll(std::get<DiceRoll>(negated), k);
      Require(minus.value == -first.value && minus.next_draw == first.next_draw, kSubject, 6,
              "a minus changed more than the sign");
    }
  }
  if (fits) {
    Require(RangeOfRoll(std::get<DiceRoll>(in_parentheses)) == range, kSubject, 7, "parentheses changed the range");
    Require(RangeOfRoll(std::get<DiceRoll>(negated)) == RollRange{-range.high, -range.low}, kSubject, 7,
            "a minus did not mirror the range");
  }
  return 0;
}
