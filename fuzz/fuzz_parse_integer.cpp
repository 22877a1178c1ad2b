// ParseInteger on arbitrary tokens, held to rules that do not depend on how it is computed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "console/token.h"
#include "require.h"

namespace {

constexpr const char* kSubject = "ParseInteger";

bool IsSign(char ch) { return ch == '+' || ch == '-'; }

// An optional sign and at most four decimal digits: a number that must come out exactly.
bool PlainDecimal(std::string_view token, int& value) {
  const bool negative = !token.empty() && token.front() == '-';
  if (!token.empty() && IsSign(token.front())) {
    token.remove_prefix(1);
  }
  if (token.size() > 4 || !std::all_of(token.begin(), token.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
    return false;
  }
  value = 0;
  for (const char ch : token) {
    value = value * 10 + (ch - '0');
  }
  value = negative ? -value : value;
  return true;
}

std::int16_t Negated(std::int16_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(0U - static_cast<std::uint16_t>(value)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view token(reinterpret_cast<const char*>(data), size);
  const std::int16_t value = ParseInteger(token);

  // Nothing after the first zero or past the 80th character counts.
  const std::string_view counted = token.substr(0, std::min(token.find('\0'), kTokenCapacity));
  Require(ParseInteger(counted) == value, kSubject, 0, "only the counted characters matter");
  std::string longer(counted);
  longer += counted.size() == kTokenCapacity ? std::string_view("9") : std::string_view("\0009", 2);
  Require(ParseInteger(longer) == value, kSubject, 0, "nothing after the counted characters matters");

  int decimal = 0;
  if (PlainDecimal(counted, decimal)) {
    Require(value == decimal, kSubject, 0, "a short decimal number is its own value");
  }

  // Characters outside '0' to 'F' are no digits: dropping them changes nothing.
  const bool signed_token = !counted.empty() && IsSign(counted.front());
  std::string digits(counted.substr(0, signed_token ? 1 : 0));
  std::copy_if(counted.begin() + (signed_token ? 1 : 0), counted.end(), std::back_inserter(digits),
               [](char ch) { return ch >= '0' && ch <= 'F'; });
  Require(ParseInteger(digits) == value, kSubject, 0, "non-digits are ignored");

  if (!signed_token && counted.size() < kTokenCapacity) {
    Require(ParseInteger("+" + std::string(counted)) == value, kSubject, 0, "a plus sign changes nothing");
    Require(ParseInteger("-" + std::string(counted)) == Negated(value), kSubject, 0, "a minus sign negates in 16 bits");
  }
  return 0;
}
