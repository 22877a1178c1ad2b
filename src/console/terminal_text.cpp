#include "console/terminal_text.h"

#include <cstdint>

#include "console/utf8.h"

bool IsControlCharacter(std::string_view character) {
  const auto lead = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) {
    return lead < 0x20U || lead == 0x7FU;
  }
  if (character.size() > 3) {
    return false;
  }
  // The bidi controls reorder the text after them and the separators break its line: a trait
  // or a message could show words that are not where they seem.
  const std::uint32_t cp = Utf8CodePoint(character);
  return (cp >= 0x80U && cp <= 0x9FU) || cp == 0x061CU || cp == 0x200EU || cp == 0x200FU ||
         (cp >= 0x2028U && cp <= 0x202EU) || (cp >= 0x2066U && cp <= 0x2069U);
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
