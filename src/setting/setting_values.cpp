/*
 * Turns single nodes of a parsed TOML file into plain C++ values, or throws a SettingMistake that
 * carries the finished message. Each check tests the node's type first, then its size or range,
 * and refuses at the node's place through Refuse and RefuseAt. The raw bytes of the file are
 * needed only to find a column inside a text, since the parsed value no longer shows how it was
 * written.
 */
#include "setting/setting_values.h"

#include <algorithm>

#include "console/quote.h"
#include "console/terminal_text.h"
#include "console/utf8.h"
#include "setting/toml_guard.h"

void SettingValues::Refuse(const toml::source_region& where, const std::string& what) const {
  RefuseAt(where.begin.line, where.begin.column, what);
}

void SettingValues::RefuseAt(std::size_t line, std::size_t column, const std::string& what) const {
  throw SettingMistake{Quote(path_, kQuotePathColumns) + ":" + std::to_string(line) + ":" + std::to_string(column) +
                       ": " + what};
}

void SettingValues::CheckKeys(const toml::table& table, std::initializer_list<std::string_view> known) const {
  // toml++ keeps the keys of a table sorted, so of two unknown keys the first by name is reported,
  // not the first in the file.
  for (const auto& [key, value] : table) {
    if (std::find(known.begin(), known.end(), key.str()) == known.end()) {
      Refuse(key.source(), "unknown key " + Quoted(key.str()) + " (known here: " + JoinedNames(known) + ")");
    }
  }
}

const toml::table& SettingValues::Table(const toml::node& node, std::string_view key) const {
  if (!node.is_table()) {
    Refuse(node.source(), Quoted(key) + " must be a table, such as { ... }");
  }
  return *node.as_table();
}

std::string SettingValues::Text(const toml::node& node, std::string_view key, std::size_t max_bytes,
                                bool may_be_empty) const {
  // The type has to be checked first: as_string() gives a null pointer for any other kind of node.
  if (!node.is_string()) {
    Refuse(node.source(), Quoted(key) + " must be a text in quotes");
  }
  const std::string& text = node.as_string()->get();
  if (text.empty() && !may_be_empty) {
    Refuse(node.source(), Quoted(key) + " is empty");
  }
  // Counts bytes, not characters: an "é" in UTF-8 takes two.
  if (text.size() > max_bytes) {
    Refuse(node.source(), Quoted(key) + " is longer than " + std::to_string(max_bytes) + " bytes");
  }
  CheckCharacters(node, key, text);
  return text;
}

void SettingValues::CheckCharacters(const toml::node& node, std::string_view key, std::string_view text) const {
  for (std::size_t k = 0; k < text.size();) {
    const std::size_t length = Utf8CharLength(text.substr(k));
    // A length of 0 marks ill-formed UTF-8 and must be refused here, or k would stop advancing and
    // the loop would not end.
    if (length == 0 || IsControlCharacter(text.substr(k, length))) {
      Refuse(node.source(), Quoted(key) + " holds a control character");
    }
    k += length;
  }
}

std::size_t SettingValues::ColumnInText(const toml::node& node, std::size_t column) const {
  const toml::source_position start = node.source().begin;
  if (!node.is_string() || start.line == 0 || start.column == 0) {
    return start.column;
  }
  // The value's quote, where the parser placed it.
  const std::size_t quote = TomlOffset(bytes_, start.line, start.column);
  // On a last line without a line feed, find gives npos; the length is then huge and substr cuts
  // it at the end of the bytes.
  const std::string_view line = bytes_.substr(quote, bytes_.find('\n', quote) - quote);
  const std::string& text = node.as_string()->get();
  // The size test comes first because it keeps the indexes below within the line. A text written
  // with an escape differs from its raw bytes, so its columns cannot be mapped and the value's own
  // column is used.
  if (line.size() < text.size() + 2 || (line[0] != '"' && line[0] != '\'') || line.substr(1, text.size()) != text ||
      line[text.size() + 1] != line[0]) {
    return start.column;
  }
  // The quote takes one column, which the 1-based column makes up for: with the quote at 8,
  // character 2 is at 8 + 2 = 10.
  return start.column + column;
}

bool SettingValues::Flag(const toml::node& node, std::string_view key) const {
  if (!node.is_boolean()) {
    Refuse(node.source(), Quoted(key) + " must be true or false");
  }
  return node.as_boolean()->get();
}

std::int64_t SettingValues::Number(const toml::node& node, std::string_view key, std::int64_t low,
                                   std::int64_t high) const {
  // Both bounds are allowed values, and both messages below end with them.
  const std::string range = "from " + std::to_string(low) + " to " + std::to_string(high);
  if (!node.is_integer()) {
    Refuse(node.source(), Quoted(key) + " must be a whole number " + range);
  }
  const std::int64_t value = node.as_integer()->get();
  if (value < low || value > high) {
    Refuse(node.source(), Quoted(key) + " is " + std::to_string(value) + "; it must be " + range);
  }
  return value;
}

namespace {

// Serves both overloads of JoinedNames; std::string(name) accepts a string_view as well as a
// string.
template <class Names>
std::string Joined(const Names& names) {
  std::string joined;
  for (const auto& name : names) {
    joined += (joined.empty() ? "" : ", ") + std::string(name);
  }
  return joined;
}

}  // namespace

std::string JoinedNames(std::initializer_list<std::string_view> names) { return Joined(names); }

std::string JoinedNames(const std::vector<std::string>& names) { return Joined(names); }
