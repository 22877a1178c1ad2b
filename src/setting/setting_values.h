// The checks of single values of a setting file, each refused at its line and column.
#pragma once

#include <toml++/toml.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// A mistake in the setting, thrown from deep in the checks to the one place that reports it.
struct SettingMistake {
  std::string text;  // "PATH:LINE:COLUMN: what is wrong"
};

// Checks values of the setting file at path, refusing each mistake with its place.
class SettingValues {
 public:
  // bytes are the file's, which outlive the checks.
  SettingValues(std::string path, std::string_view bytes) : path_(std::move(path)), bytes_(bytes) {}

  // The setting file as messages name it.
  [[nodiscard]] const std::string& Path() const { return path_; }

  // Throws what is wrong at where.
  [[noreturn]] void Refuse(const toml::source_region& where, const std::string& what) const;

  // Throws what is wrong at line and column (1-based) of the file.
  [[noreturn]] void RefuseAt(std::size_t line, std::size_t column, const std::string& what) const;

  // Refuses a key of table that is not among known.
  void CheckKeys(const toml::table& table, std::initializer_list<std::string_view> known) const;

  // node as a table, such as { ... }.
  [[nodiscard]] const toml::table& Table(const toml::node& node, std::string_view key) const;

  // A text of at most max_bytes, UTF-8 with no control characters; empty only when allowed.
  [[nodiscard]] std::string Text(const toml::node& node, std::string_view key, std::size_t max_bytes,
                                 bool may_be_empty) const;

  // Refuses text, node's or a part of it, when it holds ill-formed UTF-8 or a control character.
  void CheckCharacters(const toml::node& node, std::string_view key, std::string_view text) const;

  // true or false.
  [[nodiscard]] bool Flag(const toml::node& node, std::string_view key) const;

  // The 1-based file column of the character at column (1-based, in characters) of node's text,
  // when the text is written as it is, in plain quotes on one line; else node's own column.
  [[nodiscard]] std::size_t ColumnInText(const toml::node& node, std::size_t column) const;

  // A whole number from low to high.
  [[nodiscard]] std::int64_t Number(const toml::node& node, std::string_view key, std::int64_t low,
                                    std::int64_t high) const;

 private:
  std::string path_;
  std::string_view bytes_;
};

// Names joined by ", ", as a message lists what would be right.
std::string JoinedNames(std::initializer_list<std::string_view> names);
std::string JoinedNames(const std::vector<std::string>& names);
