#include "lists/plain_list.h"

#include <map>

#include "console/terminal_text.h"
#include "console/utf8.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

}  // namespace

PlainList ReadPlainList(std::string_view bytes) {
  PlainList list;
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
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) {
      ++first;
    }
    std::size_t last = text.size();
    while (last > first && IsBlank(text[last - 1])) {
      --last;
    }
    const std::string_view entry = text.substr(first, last - first);
    if (entry.empty() || entry.front() == '#') {
      continue;
    }
    if (entry.size() > kMaxPlainEntryBytes) {
      list.error_line = line;
      list.error_column = first + kMaxPlainEntryBytes + 1;
      list.error = "the entry is longer than " + std::to_string(kMaxPlainEntryBytes) + " bytes";
      return list;
    }
    if (list.entries.size() == kMaxPlainEntries) {
      list.error_line = line;
      list.error_column = first + 1;
      list.error = "more than " + std::to_string(kMaxPlainEntries) + " entries";
      return list;
    }
    list.entries.push_back({entry, line});
  }
  if (list.entries.empty()) {
    list.error = "no entry: every line is blank or a comment";
  }
  return list;
}

PlainListCheck CheckPlainList(std::string_view bytes) {
  PlainListCheck check;
  std::vector<PlainListProblem>& problems = check.problems;
  if (bytes.starts_with(kByteOrderMark)) {
    bytes.remove_prefix(kByteOrderMark.size());
  }
  std::map<std::string_view, std::size_t> first_line;
  std::size_t& entries = check.entries;
  std::size_t line = 0;
  while (!bytes.empty()) {
    ++line;
    const std::size_t end = bytes.find('\n');
    std::string_view text = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    if (text.ends_with('\r')) {
      text.remove_suffix(1);
    }
    while (!text.empty() && IsBlank(text.front())) {
      text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
      text.remove_suffix(1);
    }
    if (text.empty() || text.front() == '#') {
      continue;
    }
    if (++entries == kMaxPlainEntries + 1) {
      problems.push_back({line, "more than " + std::to_string(kMaxPlainEntries) +
                                    " entries (a run refuses the list); split it, or shorten it"});
    }
    if (text.size() > kMaxPlainEntryBytes) {
      problems.push_back({line, std::to_string(text.size()) + " bytes, more than the " +
                                    std::to_string(kMaxPlainEntryBytes) +
                                    " an entry may have (a run refuses the list); shorten it"});
    }
    bool control = false;
    bool ill_formed = false;
    for (std::size_t k = 0; k < text.size();) {
      const std::size_t length = Utf8CharLength(text.substr(k));
      if (length == 0) {
        ill_formed = true;
        k += Utf8IllFormedLength(text.substr(k));
        continue;
      }
      control = control || IsControlCharacter(text.substr(k, length));
      k += length;
    }
    if (control) {
      problems.push_back({line, "holds a control character, which a terminal shows as '?'; remove it"});
    }
    if (ill_formed) {
      problems.push_back({line,
                          "holds bytes that are not UTF-8, shown as U+FFFD in JSON and Markdown; save the "
                          "list as UTF-8"});
    }
    if (const auto [at, fresh] = first_line.emplace(text, line); !fresh) {
      problems.push_back(
          {line, "repeats line " + std::to_string(at->second) + ", so it is drawn twice as often; remove one of them"});
    }
  }
  if (entries == 0) {
    problems.push_back({0, "no entry: every line is blank or a comment (a run refuses the list); add entries"});
  }
  return check;
}
