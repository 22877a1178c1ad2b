// Plain lists: one entry a line, LF or CR LF line ends, UTF-8; an entry ends at a zero byte;
// blank lines and lines that start with '#' hold no entry; blanks at both ends are trimmed;
// there is no count line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lists/pick_rule.h"

// The most entries a plain list may hold, as many as a count can give, and the longest entry,
// as long as a counted list's own: one of kEntryCapacity bytes would draw an empty one after it.
inline constexpr std::size_t kMaxPlainEntries = kMaxListCount;
inline constexpr std::size_t kMaxPlainEntryBytes = kEntryCapacity - 1;

// One line of a plain list that holds an entry: the entry's text (trimmed, a view into the
// bytes read), its 1-based line and the 1-based column it starts at, in characters.
struct PlainEntry {
  std::string_view text;
  std::size_t line;
  std::size_t column;
};

// One line of a plain list's bytes as the reader splits them: its text without the line end,
// its 1-based number, and the entry it holds, if any (as in PlainEntry, its text empty for none).
// An entry is the line's text up to its first zero byte, as a counted list's is (EntryText).
struct PlainLine {
  std::string_view text;
  PlainEntry entry;
};

// The lines of a plain list's bytes, one at a time: each list is read in one pass, with no
// line kept that holds no entry. A byte order mark at the start is passed over.
class PlainLineReader {
 public:
  explicit PlainLineReader(std::string_view bytes);

  // Sets line to the next line; false after the last.
  bool Next(PlainLine& line);

  // Sets entry to the next line's that holds one; false after the last.
  bool NextEntry(PlainEntry& entry);

  // How many lines are left at most: room for them can be made at once.
  [[nodiscard]] std::size_t MostLinesLeft() const;

 private:
  std::string_view rest_;
  std::size_t line_ = 0;
  bool has_zero_ = false;  // a line may end early at a zero byte: looked for only then
};

// Every line of a plain list's bytes, a byte order mark at the start passed over.
std::vector<PlainLine> PlainLines(std::string_view bytes);

// Every line of a plain list's bytes that holds an entry, in order, however long or many they
// are: the one reading that a run and the list check share. A byte order mark at the start is
// passed over.
std::vector<PlainEntry> PlainEntryLines(std::string_view bytes);

// A plain list's entries, or what keeps it from being one: the 1-based line and column, in
// characters, of the first byte that is wrong (line 0 for the file as a whole) and what is wrong.
struct PlainList {
  std::vector<PlainEntry> entries;
  std::size_t error_line = 0;
  std::size_t error_column = 0;
  std::string error;  // empty when the list can be used
};

// Reads a plain list from its bytes: its entries, or the first line that keeps it from being one.
PlainList ReadPlainList(std::string_view bytes);

// The texts of a plain list's entries alone, in order, into texts (cleared first), as a run
// takes them: false, texts then unfinished, when the list is not one a run can use, which
// ReadPlainList tells of. Room made for one list serves the next.
bool PlainEntryTexts(std::string_view bytes, std::vector<std::string_view>& texts);
