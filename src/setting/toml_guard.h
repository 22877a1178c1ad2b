// A setting file's bytes looked at before and after the TOML parser: nesting it cannot survive
// refused up front, and its own messages made safe and placed at the byte that is wrong.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The most parts a key or a table header may have; no setting needs more than four.
inline constexpr std::size_t kMaxKeyParts = 32;

// The deepest arrays and inline tables may nest in a value.
inline constexpr std::size_t kMaxValueNesting = 64;

// A place in a setting file and what is wrong there: a 1-based line and a 1-based column in
// characters (an ill-formed byte counts one); line 0 when nothing is.
struct TomlFault {
  std::size_t line = 0;
  std::size_t column = 0;
  std::string what;
};

// The first key with more than kMaxKeyParts parts, or value nested more than kMaxValueNesting
// deep, placed at the part or bracket that goes over. Reads enough TOML (strings of the four
// kinds, comments, quoted keys, values with dots) to tell key parts from the rest; linear in
// the size of bytes, and allocates only for the fault it finds.
TomlFault CheckTomlNesting(std::string_view bytes);

// The parser's error as a message shows it: line and column as the parser gave them (column in
// code points) moved to the byte that is wrong, a key shown as written in bytes, and every part
// of the description that comes from the file quoted.
TomlFault ShownTomlError(std::string_view bytes, std::size_t line, std::size_t column, std::string_view description);

// The offset in bytes of the character at a 1-based line and a 1-based column in code points,
// as the parser places a value (a byte order mark takes no column); the end of the line or of
// the bytes when it has fewer.
std::size_t TomlOffset(std::string_view bytes, std::size_t line, std::size_t column);
