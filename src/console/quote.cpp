#include "console/quote.h"

#include <array>
#include <cstdint>

#include "console/terminal_text.h"
#include "console/utf8.h"

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// Enough of the terminal's rule for names, traits and paths: combining marks take no column,
// the wide scripts and emoji two.
std::size_t CodePointColumns(std::uint32_t cp) {
  struct Range {
    std::uint32_t first;
    std::uint32_t last;
  };
  constexpr std::array<Range, 6> kZero = {{
      {0x0300, 0x036F},
      {0x1AB0, 0x1AFF},
      {0x1DC0, 0x1DFF},
      {0x200B, 0x200D},  // not the marks U+200E and U+200F: controls, shown as one '?'
      {0x20D0, 0x20FF},
      {0xFE20, 0xFE2F},
  }};
  constexpr std::array<Range, 10> kWide = {{
      {0x1100, 0x115F},
      {0x2E80, 0x303E},
      {0x3041, 0xA4CF},
      {0xAC00, 0xD7A3},
      {0xF900, 0xFAFF},
      {0xFE30, 0xFE4F},
      {0xFF00, 0xFF60},
      {0xFFE0, 0xFFE6},
      {0x1F300, 0x1FAFF},
      {0x20000, 0x3FFFD},
  }};
  for (const Range& r : kZero) {
    if (cp >= r.first && cp <= r.last) {
      return 0;
    }
  }
  for (const Range& r : kWide) {
    if (cp >= r.first && cp <= r.last) {
      return 2;
    }
  }
  return 1;
}

// One character of the text as a message shows it, and the columns it takes there.
struct QuotedCharacter {
  std::array<char, 16> bytes{};
  std::size_t length = 0;
  std::size_t columns = 0;
  std::size_t taken = 0;  // bytes of the text it stands for
};

void AddOctal(QuotedCharacter& shown, unsigned char byte) {
  shown.bytes[shown.length++] = '\\';
  shown.bytes[shown.length++] = static_cast<char>('0' + (byte >> 6U));
  shown.bytes[shown.length++] = static_cast<char>('0' + ((byte >> 3U) & 7U));
  shown.bytes[shown.length++] = static_cast<char>('0' + (byte & 7U));
  shown.columns += 4;
}

QuotedCharacter NextShown(std::string_view text) {
  QuotedCharacter shown;
  const std::size_t length = Utf8CharLength(text);
  if (length == 0 || IsControlCharacter(text.substr(0, length))) {
    // Every byte of a control as an escape: nothing of it reaches the reader's terminal.
    shown.taken = length == 0 ? 1 : length;
    for (std::size_t b = 0; b < shown.taken; ++b) {
      AddOctal(shown, static_cast<unsigned char>(text[b]));
    }
    return shown;
  }
  shown.taken = length;
  if (text[0] == '\\') {
    shown.bytes[shown.length++] = '\\';
    shown.columns = 1;
  }
  for (std::size_t b = 0; b < length; ++b) {
    shown.bytes[shown.length++] = text[b];
  }
  const std::uint32_t cp = Utf8CodePoint(text.substr(0, length));
  shown.columns += cp < 0xA0U ? 1 : CodePointColumns(cp);
  return shown;
}

// Walks text as Quote shows it, handing each piece to put; stops when put refuses one.
template <typename Put>
void WalkQuoted(std::string_view text, std::size_t columns, Put put) {
  std::size_t total = 0;
  for (std::string_view rest = text; !rest.empty();) {
    const QuotedCharacter shown = NextShown(rest);
    total += shown.columns;
    rest.remove_prefix(shown.taken);
    if (total > columns) {
      break;
    }
  }
  const bool cut = total > columns;
  // Room for the mark: the text stops a column short of the cap when it is cut.
  const std::size_t room = cut && columns > 0 ? columns - 1 : columns;
  std::size_t used = 0;
  for (std::string_view rest = text; !rest.empty();) {
    const QuotedCharacter shown = NextShown(rest);
    if (cut && used + shown.columns > room) {
      break;
    }
    if (!put(std::string_view(shown.bytes.data(), shown.length))) {
      return;
    }
    used += shown.columns;
    rest.remove_prefix(shown.taken);
  }
  if (cut) {
    put(kEllipsis);
  }
}

}  // namespace

std::size_t ScreenColumns(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t k = 0; k < text.size();) {
    const std::size_t length = Utf8CharLength(text.substr(k));
    if (length == 0) {
      ++columns;
      ++k;
      continue;
    }
    const std::uint32_t cp = Utf8CodePoint(text.substr(k, length));
    columns += cp < 0xA0U ? 1 : CodePointColumns(cp);
    k += length;
  }
  return columns;
}

std::string Quote(std::string_view text, std::size_t columns) {
  std::string shown;
  WalkQuoted(text, columns, [&shown](std::string_view piece) {
    shown.append(piece);
    return true;
  });
  return shown;
}

std::size_t QuoteInto(std::string_view text, std::span<char> out, std::size_t columns) {
  std::size_t used = 0;
  WalkQuoted(text, columns, [&out, &used](std::string_view piece) {
    if (piece.size() > out.size() - used) {
      return false;  // a piece is never split: no half of an escape or a character
    }
    for (const char ch : piece) {
      out[used++] = ch;
    }
    return true;
  });
  return used;
}

std::string Quoted(std::string_view text, std::size_t columns) { return "'" + Quote(text, columns) + "'"; }
