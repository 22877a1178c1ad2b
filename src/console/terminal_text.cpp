#include "console/terminal_text.h"

#include "console/utf8.h"

bool IsControlCharacter(std::string_view character) {
  const auto lead = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) {
    return lead < 0x20U || lead == 0x7FU;
  }
  // U+0080 to U+009F are C2 80 to C2 9F.
  return character.size() == 2 && lead == 0xC2U && static_cast<unsigned char>(character[1]) <= 0x9FU;
}

std::size_t TerminalSafeText(std::string_view text, std::span<char> out) {
  std::size_t used = 0;
  std::size_t k = 0;
  while (k < text.size()) {
    const std::size_t length = Utf8CharLength(text.substr(k));
    if (length == 0) {
      // Not part of a character: a lone 0x80 to 0x9F is a C1 control to an 8-bit terminal.
      const auto byte = static_cast<unsigned char>(text[k]);
      out[used++] = byte <= 0x9FU ? '?' : text[k];
      ++k;
      continue;
    }
    if (IsControlCharacter(text.substr(k, length))) {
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
