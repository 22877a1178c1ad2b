#include "console/terminal_text.h"

namespace {

constexpr unsigned char kDelete = 127;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

}  // namespace

std::size_t Utf8CharLength(std::string_view text) {
  if (text.empty()) {
    return 0;
  }
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80U) {
    return 1;
  }
  std::size_t length = 0;
  // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
  unsigned char low = 0x80U;
  unsigned char high = 0xBFU;
  if (lead >= 0xC2U && lead <= 0xDFU) {
    length = 2;
  } else if (lead >= 0xE0U && lead <= 0xEFU) {
    length = 3;
    low = lead == 0xE0U ? 0xA0U : 0x80U;
    high = lead == 0xEDU ? 0x9FU : 0xBFU;
  } else if (lead >= 0xF0U && lead <= 0xF4U) {
    length = 4;
    low = lead == 0xF0U ? 0x90U : 0x80U;
    high = lead == 0xF4U ? 0x8FU : 0xBFU;
  } else {
    return 0;
  }
  if (text.size() < length) {
    return 0;
  }
  const auto second = static_cast<unsigned char>(text[1]);
  if (second < low || second > high) {
    return 0;
  }
  for (std::size_t k = 2; k < length; ++k) {
    if (!IsContinuation(static_cast<unsigned char>(text[k]))) {
      return 0;
    }
  }
  return length;
}

std::size_t TerminalSafeText(std::string_view text, std::span<char> out) {
  std::size_t used = 0;
  std::size_t k = 0;
  while (k < text.size()) {
    const auto byte = static_cast<unsigned char>(text[k]);
    if (byte < 0x20U || byte == kDelete) {
      out[used++] = '?';
      ++k;
      continue;
    }
    if (byte < 0x80U) {
      out[used++] = text[k++];
      continue;
    }
    const std::size_t length = Utf8CharLength(text.substr(k));
    if (length == 0) {
      // Not part of a character: a lone 0x80 to 0x9F is a C1 control to an 8-bit terminal.
      out[used++] = byte <= 0x9FU ? '?' : text[k];
      ++k;
      continue;
    }
    // U+0080 to U+009F are C2 80 to C2 9F.
    if (length == 2 && byte == 0xC2U && static_cast<unsigned char>(text[k + 1]) <= 0x9FU) {
      out[used++] = '?';
    } else {
      for (std::size_t b = 0; b < length; ++b) {
        out[used++] = text[k + b];
      }
    }
    k += length;
  }
  return used;
}
