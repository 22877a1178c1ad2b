#include "console/token.h"

#include <algorithm>

bool IsSeparator(unsigned char ch) { return ch == '\t' || ch == '\n' || ch == '\r' || ch == 26 || ch == ' '; }

std::int16_t ParseInteger(std::string_view token) {
  token = token.substr(0, std::min(token.find('\0'), kTokenCapacity));
  const bool negative = !token.empty() && token.front() == '-';
  if (!token.empty() && (token.front() == '+' || negative)) {
    token.remove_prefix(1);
  }
  // Anything from '0' to 'F' is a digit: ':' to '@' are worth 255, 'A' to 'F' 10 to 15.
  // The magnitude wraps like the 32-bit register it was built in.
  std::uint32_t magnitude = 0;
  for (const char c : token) {
    const auto ch = static_cast<unsigned char>(c);
    if (ch < '0' || ch > 'F') {
      continue;
    }
    const std::uint32_t digit = ch <= '9' ? ch - '0' : ch <= '@' ? 255U : ch - 'A' + 10U;
    magnitude = magnitude * 10U + digit;
  }
  if (negative) {
    magnitude = 0U - magnitude;
  }
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(magnitude));
}
