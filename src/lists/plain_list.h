// Plain lists: one entry a line, LF or CR LF line ends, UTF-8; blank lines and lines that
// start with '#' hold no entry; blanks at both ends are trimmed; there is no count line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The most entries a plain list may hold, and the longest entry.
inline constexpr std::size_t kMaxPlainEntries = 32767;
inline constexpr std::size_t kMaxPlainEntryBytes = 79;

// One entry of a plain list: its text, a view into the bytes read, and its 1-based line.
struct PlainEntry {
  std::string_view text;
  std::size_t line;
};

// A plain list's entries, or what keeps it from being one: the 1-based line and column
// (line 0 for the file as a whole) and what is wrong.
struct PlainList {
  std::vector<PlainEntry> entries;
  std::size_t error_line = 0;
  std::size_t error_column = 0;
  std::string error;  // empty when the list can be used
};

// Reads a plain list from its bytes; a byte order mark at the start is passed over.
PlainList ReadPlainList(std::string_view bytes);

// One thing a plain list's user should mend: its 1-based line (0 for the file as a whole) and
// "what is wrong; what to do".
struct PlainListProblem {
  std::size_t line;
  std::string text;
};

// What a check finds in a plain list: its entries, long ones too, and every problem in line
// order: no entry, an entry too long, too many entries, control characters, bytes that are not
// UTF-8, an entry that repeats an earlier one.
struct PlainListCheck {
  std::size_t entries = 0;
  std::vector<PlainListProblem> problems;
};

// Checks a plain list's bytes.
PlainListCheck CheckPlainList(std::string_view bytes);
