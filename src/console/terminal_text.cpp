#include "console/terminal_text.h"

#include "console/utf8.h"

namespace {

constexpr unsigned char kDelete = 127;

}  // namespace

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
