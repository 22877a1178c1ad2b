#include "list_tools/list_text.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>

#include "console/terminal_text.h"
#include "console/utf8.h"
#include "generator/choices.h"
#include "generator/sheet_layout.h"
#include "lists/list_pick.h"

namespace {

std::string Number(std::size_t value) { return std::to_string(value); }

std::string Hex(unsigned value, int digits) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    text += kDigits[(value >> static_cast<unsigned>(shift)) & 0xFU];
  }
  return text;
}

// Enough of the terminal's rule for names and traits: combining marks take no column, the
// wide scripts and emoji two.
std::size_t CodePointColumns(std::uint32_t cp) {
  struct Range {
    std::uint32_t first;
    std::uint32_t last;
  };
  constexpr std::array<Range, 6> kZero = {{
      {0x0300, 0x036F},
      {0x1AB0, 0x1AFF},
      {0x1DC0, 0x1DFF},
      {0x200B, 0x200F},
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

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// An optional sign and at least one digit.
bool IsNumber(std::string_view token) {
  if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
    token.remove_prefix(1);
  }
  return !token.empty() && std::ranges::all_of(token, IsDigit);
}

// The value of a number that IsNumber accepts, held at kMaxListCount + 1 above; negative as 0.
std::uint32_t CountValue(std::string_view token) {
  if (token.front() == '-') {
    return 0;
  }
  if (token.front() == '+') {
    token.remove_prefix(1);
  }
  std::uint32_t value = 0;
  for (const char ch : token) {
    value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(ch - '0'), kMaxListCount + 1);
  }
  return value;
}

std::string EndsText(LineEnd end) {
  switch (end) {
    case LineEnd::kCrLf:
      return "CR LF";
    case LineEnd::kLf:
      return "a line feed alone";
    case LineEnd::kCr:
      return "a carriage return alone";
    case LineEnd::kNone:
      break;
  }
  return "nothing";
}

void LineEndProblems(const std::vector<ListLine>& lines, std::vector<ListProblem>& found) {
  std::size_t first_lf = 0;
  std::size_t first_other = 0;
  std::size_t first_cr = 0;
  std::size_t first_crlf = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const LineEnd end = lines[k].end;
    if (end == LineEnd::kLf && first_lf == 0) {
      first_lf = k + 1;
    }
    if (end != LineEnd::kLf && end != LineEnd::kNone && first_other == 0) {
      first_other = k + 1;
    }
    if (end == LineEnd::kCr && first_cr == 0) {
      first_cr = k + 1;
    }
    if (end == LineEnd::kCrLf && first_crlf == 0) {
      first_crlf = k + 1;
    }
  }
  constexpr std::string_view kDo = "save the file with CR LF line ends (folkforge --fix-list does)";
  if (first_lf != 0 && first_other == 0) {
    found.push_back(
        {first_lf, "lines end with a line feed alone, so the entries run together into one; " + std::string(kDo)});
  } else if (first_lf != 0) {
    found.push_back({first_lf, "ends with a line feed alone, but line " + Number(first_other) + " with " +
                                   EndsText(lines[first_other - 1].end) +
                                   ": mixed line ends, and lines ended by a line feed alone run together; " +
                                   std::string(kDo)});
  } else if (first_cr != 0 && first_crlf != 0) {
    const std::size_t later = std::max(first_cr, first_crlf);
    const std::size_t earlier = std::min(first_cr, first_crlf);
    found.push_back({later, "ends with " + EndsText(lines[later - 1].end) + ", but line " + Number(earlier) + " with " +
                                EndsText(lines[earlier - 1].end) + ": mixed line ends; " + std::string(kDo)});
  }
}

// The count line's own faults; true when its count can be held against the lines after it.
bool CountProblems(const std::vector<ListLine>& lines, std::size_t index, std::vector<ListProblem>& found,
                   std::uint32_t& count) {
  const std::size_t line = index + 1;
  if (index == lines.size()) {
    found.push_back({1,
                     "no count line: the file holds no number of entries, so every draw gives an empty "
                     "name; write the number of entries on the first line, then one entry per line"});
    return false;
  }
  std::string_view text = lines[index].text;
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) {
    ++start;
  }
  text.remove_prefix(start);
  std::size_t stop = 0;
  while (stop < text.size() && !IsBlank(text[stop])) {
    ++stop;
  }
  const std::string_view token = text.substr(0, stop);
  const std::string_view rest = text.substr(stop);
  const bool looks_like_number =
      IsDigit(token.front()) || (token.size() > 1 && (token.front() == '+' || token.front() == '-'));
  if (!looks_like_number) {
    found.push_back({line, "no count line: " + Quoted(lines[index].text) +
                               " stands where the number of entries belongs and reads as a count, so "
                               "draws give empty names; put the number of entries on a line of its own "
                               "before the entries (folkforge --fix-list adds it)"});
    return false;
  }
  if (!IsNumber(token)) {
    found.push_back({line, "the count " + Quoted(token) +
                               " is not a well-formed number; write the number of entries in digits "
                               "alone on the line"});
    return false;
  }
  bool comparable = true;
  if (!rest.empty()) {
    if (TrimBlanks(rest).empty()) {
      found.push_back({line,
                       "blanks after the count make the rest of its line the first entry, an empty "
                       "name, and push the last entry out; remove them"});
    } else {
      found.push_back({line, "text after the count (" + Quoted(TrimBlanks(rest)) +
                                 ") becomes the first entry and pushes the last one out; put the count "
                                 "alone on its line"});
    }
  }
  count = CountValue(token);
  if (count < 1 || count > kMaxListCount) {
    found.push_back({line, "the count " + Quoted(token) +
                               " lies outside 1 to 32767; write the number of entries (a list holds at "
                               "most 32767)"});
    comparable = false;
  }
  return comparable;
}

// Where the text a draw gives would cut a character: the reader hands out 80 bytes at a time.
bool CutsCharacter(std::string_view text) {
  for (std::size_t cut = kEntryCapacity; cut < text.size(); cut += kEntryCapacity) {
    if ((static_cast<unsigned char>(text[cut]) & 0xC0U) != 0x80U) {
      continue;
    }
    // A continuation byte after the cut belongs to a character that starts before it.
    for (std::size_t back = 1; back <= 3 && back <= cut; ++back) {
      const std::size_t length = Utf8CharLength(text.substr(cut - back));
      if (length > back) {
        return true;
      }
    }
  }
  return false;
}

void TextProblems(std::string_view text, std::size_t line, std::vector<ListProblem>& found) {
  bool control = false;
  bool not_utf8 = false;
  for (std::size_t k = 0; k < text.size();) {
    const auto byte = static_cast<unsigned char>(text[k]);
    const std::size_t length = Utf8CharLength(text.substr(k));
    const std::string at = " at byte " + Number(k + 1);
    if (length == 0) {
      if (!not_utf8) {
        found.push_back({line, "byte 0x" + Hex(byte, 2) + at +
                                   " is not UTF-8 (the text format and a UTF-8 terminal show it wrongly); "
                                   "save the file as UTF-8"});
        not_utf8 = true;
      }
      ++k;
      continue;
    }
    const std::uint32_t cp = Utf8CodePoint(text.substr(k, length));
    if (!control && IsControlCharacter(text.substr(k, length))) {
      const std::string name = cp < 0x80U ? "0x" + Hex(cp, 2) : "U+" + Hex(cp, 4);
      std::string what = "control character " + name;
      what += at;
      found.push_back({line, what + " (shown as '?' on a terminal, passed on raw to files); remove it"});
      control = true;
    }
    k += length;
  }
}

}  // namespace

int ReadRest(int fd, std::string& bytes) {
  std::array<char, 65536> block{};
  for (;;) {
    const ssize_t got = read(fd, block.data(), block.size());
    if (got > 0) {
      bytes.append(block.data(), static_cast<std::size_t>(got));
    } else if (got == 0) {
      return 0;
    } else if (errno != EINTR) {
      return errno;
    }
  }
}

std::string_view WithoutMarkBeforeCount(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark) && bytes.size() > kByteOrderMark.size() &&
      IsDigit(bytes[kByteOrderMark.size()])) {
    bytes.remove_prefix(kByteOrderMark.size());
  }
  return bytes;
}

std::vector<ListLine> SplitLines(std::string_view bytes) {
  std::vector<ListLine> lines;
  std::size_t start = 0;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    if (bytes[k] == '\n') {
      lines.push_back({bytes.substr(start, k - start), LineEnd::kLf});
      start = k + 1;
    } else if (bytes[k] == '\r') {
      const bool crlf = k + 1 < bytes.size() && bytes[k + 1] == '\n';
      lines.push_back({bytes.substr(start, k - start), crlf ? LineEnd::kCrLf : LineEnd::kCr});
      k += crlf ? 1 : 0;
      start = k + 1;
    }
  }
  if (start < bytes.size()) {
    lines.push_back({bytes.substr(start), LineEnd::kNone});
  }
  return lines;
}

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

bool IsCountLine(std::string_view text) { return IsNumber(TrimBlanks(text)); }

std::size_t CountLineIndex(const std::vector<ListLine>& lines) {
  std::size_t index = 0;
  while (index < lines.size() && TrimBlanks(lines[index].text).empty()) {
    ++index;
  }
  return index;
}

std::size_t EntryLineCount(const std::vector<ListLine>& lines) {
  const std::size_t index = CountLineIndex(lines);
  if (index == lines.size()) {
    return 0;
  }
  const std::string_view first = TrimBlanks(lines[index].text);
  const bool counted = IsDigit(first.front()) || (first.size() > 1 && (first.front() == '+' || first.front() == '-'));
  return counted ? lines.size() - index - 1 : lines.size() - index;
}

std::vector<ListProblem> FindListProblems(std::string_view bytes, std::string_view file_name) {
  std::vector<ListProblem> found;
  if (bytes.starts_with(kByteOrderMark)) {
    found.push_back({1,
                     "the file starts with a byte order mark (bytes EF BB BF), which is read as part of the "
                     "first line; save it as UTF-8 without one (folkforge --fix-list drops it)"});
  }
  const std::vector<ListLine> lines = SplitLines(WithoutMarkBeforeCount(bytes));
  LineEndProblems(lines, found);
  const std::size_t count_index = CountLineIndex(lines);
  std::uint32_t count = 0;
  const bool comparable = CountProblems(lines, count_index, found, count);
  const std::size_t entries = EntryLineCount(lines);
  const std::size_t first_entry = lines.size() - entries;
  if (comparable && count < entries) {
    const std::size_t never = first_entry + count + 1;
    found.push_back({never, "never drawn: the count is " + Number(count) + " but " + Number(entries) +
                                " lines follow it; set the count to " + Number(entries)});
  } else if (comparable && count > entries) {
    found.push_back({count_index + 1, "the count " + Number(count) + " is above the " + Number(entries) +
                                          " entries, so a draw can give an empty name; set the count to " +
                                          Number(entries)});
  }
  std::map<std::string_view, std::size_t> seen;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::size_t line = k + 1;
    const std::string_view text = lines[k].text;
    const std::string_view trimmed = TrimBlanks(text);
    if (trimmed.empty()) {
      found.push_back({line, std::string(text.empty() ? "empty line" : "blank line") +
                                 (k < first_entry ? " before the count" : ", a draw can give an empty name") +
                                 "; delete it"});
      continue;
    }
    if (k < first_entry) {
      continue;
    }
    if (IsBlank(text.front())) {
      found.push_back({line, "blanks before " + Quoted(trimmed) + " show on the sheet; remove them"});
    }
    if (IsBlank(text.back())) {
      found.push_back({line, "blanks after " + Quoted(trimmed) + " show on the sheet; remove them"});
    }
    // The reader hands out 80 bytes at a time, and a line that fills them leaves its line end
    // for the next read: an empty entry after a line of exactly 80.
    if (text.size() >= kEntryCapacity) {
      const std::size_t parts = text.size() / kEntryCapacity + 1;
      const bool empty_rest = text.size() % kEntryCapacity == 0;
      found.push_back({line, Number(text.size()) + " bytes, 80 or more: it reads as " + Number(parts) + " entries" +
                                 (empty_rest ? ", the last one empty," : "") +
                                 " and pushes later lines out; shorten it to 79 bytes"});
      if (CutsCharacter(text)) {
        found.push_back({line,
                         "its 80th byte cuts a UTF-8 character in two, so a draw gives ill-formed text; "
                         "shorten the line"});
      }
    } else if (file_name == ListFileName(ListId::kPersonality)) {
      const std::size_t columns = PersonalityLineOwnColumns() + ScreenColumns(text);
      if (columns > kSheetColumns) {
        found.push_back({line, "\"PERSONALITY: \" and this trait take " + Number(columns) +
                                   " columns, more than the 80 of a sheet line; shorten it to " +
                                   Number(kSheetColumns - PersonalityLineOwnColumns()) + " columns"});
      }
    }
    TextProblems(text, line, found);
    if (const auto [it, added] = seen.emplace(trimmed, line); !added) {
      found.push_back({line, "repeats line " + Number(it->second) + " (" + Quoted(trimmed) +
                                 "), which makes it twice as likely; delete one of them"});
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const ListProblem& a, const ListProblem& b) { return a.line < b.line; });
  return found;
}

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

std::string Quoted(std::string_view text) {
  std::string shown = "\"";
  for (std::size_t k = 0; k < text.size();) {
    const auto byte = static_cast<unsigned char>(text[k]);
    const std::size_t length = Utf8CharLength(text.substr(k));
    if (byte == '"' || byte == '\\') {
      shown += '\\';
      shown += text[k++];
    } else if (length == 0 || IsControlCharacter(text.substr(k, length))) {
      // Every byte of a control as an escape: nothing of it reaches the reader's terminal.
      const std::size_t bytes = length == 0 ? 1 : length;
      for (std::size_t b = 0; b < bytes; ++b) {
        shown += "\\x" + Hex(static_cast<unsigned char>(text[k + b]), 2);
      }
      k += bytes;
    } else {
      shown.append(text.substr(k, length));
      k += length;
    }
  }
  return shown + "\"";
}

std::string ShownPath(std::string_view path) {
  const std::string quoted = Quoted(path);
  const bool plain = quoted.size() == path.size() + 2 && path.find(' ') == std::string_view::npos;
  return plain ? std::string(path) : quoted;
}
