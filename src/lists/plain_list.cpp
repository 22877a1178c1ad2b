#include "lists/plain_list.h"

#include "console/utf8.h"

namespace {

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

// The 0-based character column, in text, of the character that holds the byte at offset: a
// column a message names counts characters, as an editor shows them.
std::size_t CharacterAt(std::string_view text, std::size_t offset) {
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

std::vector<PlainLine> PlainLines(std::string_view bytes) {
  std::vector<PlainLine> lines;
  if (bytes.starts_with(kByteOrderMark)) {
    bytes.remove_prefix(kByteOrderMark.size());
  }
  std::size_t line = 0;
  while (!bytes.empty()) {
    ++line;
    const std::size_t end = bytes.find('\n');
    std::string_view text = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    if (text.ends_with('\r')) {
      text.remove_suffix(1);
    }
    // What a sheet shows of it; the rest is never drawn.
    const std::string_view shown = text.substr(0, text.find('\0'));
    std::size_t first = 0;
    while (first < shown.size() && IsBlank(shown[first])) {
      ++first;
    }
    std::size_t last = shown.size();
    while (last > first && IsBlank(shown[last - 1])) {
      --last;
    }
    std::string_view entry = shown.substr(first, last - first);
    if (entry.starts_with('#')) {
      entry = {};
    }
    lines.push_back({text, {entry, line, Utf8Characters(text.substr(0, first)) + 1}});
  }
  return lines;
}

std::vector<PlainEntry> PlainEntryLines(std::string_view bytes) {
  std::vector<PlainEntry> found;
  for (const PlainLine& line : PlainLines(bytes)) {
    if (!line.entry.text.empty()) {
      found.push_back(line.entry);
    }
  }
  return found;
}

PlainList ReadPlainList(std::string_view bytes) {
  PlainList list;
  for (const PlainEntry& entry : PlainEntryLines(bytes)) {
    if (entry.text.size() > kMaxPlainEntryBytes) {
      list.error_line = entry.line;
      list.error_column = entry.column + CharacterAt(entry.text, kMaxPlainEntryBytes);
      list.error = "the entry is longer than " + std::to_string(kMaxPlainEntryBytes) + " bytes";
      return list;
    }
    if (list.entries.size() == kMaxPlainEntries) {
      list.error_line = entry.line;
      list.error_column = entry.column;
      list.error = "more than " + std::to_string(kMaxPlainEntries) + " entries";
      return list;
    }
    list.entries.push_back(entry);
  }
  if (list.entries.empty()) {
    list.error = "no entry: every line is blank or a comment";
  }
  return list;
}
