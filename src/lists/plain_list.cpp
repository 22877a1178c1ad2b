/*
 * Cuts a buffer into lines from front to back and hands out views into it, so the buffer must
 * outlive every line and entry returned. PlainLineReader::Next takes one line off rest_ and finds
 * its entry; NextEntry repeats it until a line holds one, and the free functions loop over either.
 * ReadPlainList and PlainEntryTexts test the same length and count limits and both refuse a list
 * with no entry, so a change to one rule belongs in both.
 */
#include "lists/plain_list.h"

#include <algorithm>
#include <cstring>

#include "console/utf8.h"

namespace {

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

// The 0-based character column, in text, of the character that holds the byte at offset: a
// column a message names counts characters, as an editor shows them.
std::size_t CharacterAt(std::string_view text, std::size_t offset) {
  // Counts the characters that end at or before offset. For 40 two-byte characters and offset 79,
  // k is 78 after 39 of them; the next takes it to 80 and the break skips the increment, giving
  // 39. An ill-formed byte, of length 0, steps by one so that the loop moves on.
  std::size_t characters = 0;
  for (std::size_t k = 0; k < text.size(); ++characters) {
    const std::size_t length = Utf8CharLength(text.substr(k));
    k += length == 0 ? 1 : length;
    if (k > offset) {
      break;
    }
  }
  return characters;
}

}  // namespace

PlainLineReader::PlainLineReader(std::string_view bytes) : rest_(bytes) {
  if (rest_.starts_with(kByteOrderMark)) {
    rest_.remove_prefix(kByteOrderMark.size());
  }
  has_zero_ = std::memchr(rest_.data(), '\0', rest_.size()) != nullptr;
}

bool PlainLineReader::Next(PlainLine& line) {
  if (rest_.empty()) {
    return false;
  }
  ++line_;
  const auto* found = static_cast<const char*>(std::memchr(rest_.data(), '\n', rest_.size()));
  const std::size_t end = found == nullptr ? rest_.size() : static_cast<std::size_t>(found - rest_.data());
  std::string_view text = rest_.substr(0, end);
  // The line feed goes with its line, so "a\n" leaves nothing behind and gives one line, not a
  // blank second.
  rest_.remove_prefix(found == nullptr ? end : end + 1);
  if (text.ends_with('\r')) {
    text.remove_suffix(1);
  }
  // What a sheet shows of it; the rest is never drawn.
  const auto* zero = has_zero_ ? static_cast<const char*>(std::memchr(text.data(), '\0', text.size())) : nullptr;
  const std::string_view shown =
      text.substr(0, zero == nullptr ? text.size() : static_cast<std::size_t>(zero - text.data()));
  std::size_t first = 0;
  while (first < shown.size() && IsBlank(shown[first])) {
    ++first;
  }
  std::size_t last = shown.size();
  while (last > first && IsBlank(shown[last - 1])) {
    --last;
  }
  std::string_view entry = shown.substr(first, last - first);
  // Tested after trimming, so an indented '#' also makes a comment.
  if (entry.starts_with('#')) {
    entry = {};
  }
  line = {text, {entry, line_, first == 0 ? 1 : Utf8Characters(text.substr(0, first)) + 1}};
  return true;
}

bool PlainLineReader::NextEntry(PlainEntry& entry) {
  for (PlainLine line{}; Next(line);) {
    if (!line.entry.text.empty()) {
      entry = line.entry;
      return true;
    }
  }
  return false;
}

// One more than the line feeds left: "a\n" gives 2 for its one line, a bound and not a count.
std::size_t PlainLineReader::MostLinesLeft() const {
  std::size_t lines = rest_.empty() ? 0 : 1;
  for (const char* at = rest_.data();
       const void* found = std::memchr(at, '\n', static_cast<std::size_t>(rest_.data() + rest_.size() - at));) {
    ++lines;
    at = static_cast<const char*>(found) + 1;
  }
  return lines;
}

std::vector<PlainLine> PlainLines(std::string_view bytes) {
  PlainLineReader reader(bytes);
  std::vector<PlainLine> lines;
  lines.reserve(reader.MostLinesLeft());
  for (PlainLine line{}; reader.Next(line);) {
    lines.push_back(line);
  }
  return lines;
}

std::vector<PlainEntry> PlainEntryLines(std::string_view bytes) {
  PlainLineReader reader(bytes);
  std::vector<PlainEntry> found;
  found.reserve(reader.MostLinesLeft());
  for (PlainEntry entry{}; reader.NextEntry(entry);) {
    found.push_back(entry);
  }
  return found;
}

PlainList ReadPlainList(std::string_view bytes) {
  PlainList list;
  PlainLineReader reader(bytes);
  list.entries.reserve(std::min(reader.MostLinesLeft(), kMaxPlainEntries));
  for (PlainEntry entry{}; reader.NextEntry(entry);) {
    if (entry.text.size() > kMaxPlainEntryBytes) {
      list.error_line = entry.line;
      // A 1-based start plus a 0-based offset: an entry after two blanks starts at column 3, so
      // its 80th one-byte character is at 3 + 79 = 82.
      list.error_column = entry.column + CharacterAt(entry.text, kMaxPlainEntryBytes);
      list.error = "the entry is longer than " + std::to_string(kMaxPlainEntryBytes) + " bytes";
      return list;
    }
    // Tested before the push, so entry 32,767 is kept and the next one refused.
    if (list.entries.size() == kMaxPlainEntries) {
      list.error_line = entry.line;
      list.error_column = entry.column;
      list.error = "more than " + std::to_string(kMaxPlainEntries) + " entries";
      return list;
    }
    list.entries.push_back(entry);
  }
  // error_line stays 0, as no single line is at fault.
  if (list.entries.empty()) {
    list.error = "no entry: every line is blank or a comment";
  }
  return list;
}

// Every call within inlined: an entry handed back through memory a piece at a time and read
// as a whole would wait on the stores at every line.
[[gnu::flatten]] bool PlainEntryTexts(std::string_view bytes, std::vector<std::string_view>& texts) {
  texts.clear();
  PlainLineReader reader(bytes);
  for (PlainEntry entry{}; reader.NextEntry(entry);) {
    if (entry.text.size() > kMaxPlainEntryBytes || texts.size() == kMaxPlainEntries) {
      return false;
    }
    texts.push_back(entry.text);
  }
  return !texts.empty();
}
