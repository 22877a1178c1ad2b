#include "console/utf8.h"

#include <cassert>

namespace {

// How long a sequence the lead byte starts, and the range its second byte must lie in: the
// range is what rules out overlong forms, surrogates and code points past U+10FFFF. Later bytes
// are always 0x80 to 0xBF. length 0 for a byte that starts no sequence.
struct Lead {
  std::size_t length;
  unsigned char low;
  unsigned char high;
};

Lead LeadOf(unsigned char byte) {
  if (byte < 0x80U) {
    return {1, 0, 0};
  }
  if (byte >= 0xC2U && byte <= 0xDFU) {
    return {2, 0x80U, 0xBFU};
  }
  if (byte >= 0xE0U && byte <= 0xEFU) {
    return {3, byte == 0xE0U ? std::uint8_t{0xA0U} : std::uint8_t{0x80U},
            byte == 0xEDU ? std::uint8_t{0x9FU} : std::uint8_t{0xBFU}};
  }
  if (byte >= 0xF0U && byte <= 0xF4U) {
    return {4, byte == 0xF0U ? std::uint8_t{0x90U} : std::uint8_t{0x80U},
            byte == 0xF4U ? std::uint8_t{0x8FU} : std::uint8_t{0xBFU}};
  }
  return {0, 0, 0};
}

// How many bytes from the start fit the sequence the lead byte begins, at most its length.
std::size_t FittingBytes(std::string_view text, const Lead& lead) {
  std::size_t fitting = 1;
  while (fitting < lead.length && fitting < text.size()) {
    const auto next = static_cast<unsigned char>(text[fitting]);
    const unsigned char low = fitting == 1 ? lead.low : 0x80U;
    const unsigned char high = fitting == 1 ? lead.high : 0xBFU;
    if (next < low || next > high) {
      break;
    }
    ++fitting;
  }
  return fitting;
}

}  // namespace

std::size_t Utf8CharLength(std::string_view text) {
  if (text.empty()) {
    return 0;
  }
  const Lead lead = LeadOf(static_cast<unsigned char>(text[0]));
  if (lead.length <= 1) {
    return lead.length;
  }
  return FittingBytes(text, lead) == lead.length ? lead.length : 0;
}

std::size_t Utf8IllFormedLength(std::string_view text) {
  assert(!text.empty() && Utf8CharLength(text) == 0 && "only ill-formed text has an ill-formed part");
  const Lead lead = LeadOf(static_cast<unsigned char>(text[0]));
  return lead.length == 0 ? 1 : FittingBytes(text, lead);
}

std::uint32_t Utf8CodePoint(std::string_view character) {
  assert(!character.empty() && Utf8CharLength(character) == character.size());
  const auto lead = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) {
    return lead;
  }
  std::uint32_t value = lead & (0x7FU >> character.size());
  for (std::size_t k = 1; k < character.size(); ++k) {
    value = (value << 6U) | (static_cast<unsigned char>(character[k]) & 0x3FU);
  }
  return value;
}

std::size_t Utf8Characters(std::string_view text) {
  std::size_t characters = 0;
  for (std::size_t k = 0; k < text.size(); ++characters) {
    const std::size_t length = Utf8CharLength(text.substr(k));
    k += length == 0 ? 1 : length;
  }
  return characters;
}
