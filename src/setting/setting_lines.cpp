#include "setting/setting_lines.h"

#include <algorithm>
#include <optional>
#include <string>

#include "console/quote.h"
#include "generator/sheet_layout.h"

namespace {

char Upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

char Lower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

// Letters, digits, spaces, '-' and '_', starting with a letter.
std::string Label(const SettingValues& values, const toml::node& node) {
  std::string label = values.Text(node, "label", 20, false);
  const auto letter = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); };
  const bool fits = letter(label.front()) && std::all_of(label.begin(), label.end(), [&](char ch) {
                      return letter(ch) || (ch >= '0' && ch <= '9') || ch == ' ' || ch == '-' || ch == '_';
                    });
  if (!fits || label.back() == ' ') {
    values.Refuse(node.source(), "'label' " + Quoted(label) +
                                     " must start with a letter and hold only letters, digits, spaces, '-' and '_'");
  }
  std::transform(label.begin(), label.end(), label.begin(), Upper);
  return label;
}

// The data formats' key of a label: lower case, spaces and '-' as '_'.
std::string KeyOf(std::string_view label) {
  std::string key;
  for (const char ch : label) {
    key += ch == ' ' || ch == '-' ? '_' : Lower(ch);
  }
  return key;
}

// Neither an earlier line's, nor a field of the data formats, nor a label of the sheet.
void CheckKey(const SettingValues& values, const Table& table, const SheetLine& line, const toml::node& node) {
  for (std::size_t k = 0; k < table.lines.size(); ++k) {
    if (table.lines[k].key == line.key) {
      values.Refuse(node.source(), "'label' " + Quoted(line.label) + " is an earlier line's (line " +
                                       std::to_string(k + 1) + ", at " + std::to_string(table.lines[k].place.line) +
                                       ":" + std::to_string(table.lines[k].place.column) + ")");
    }
  }
  bool taken = false;
  for (const SheetField& field : SheetFields(table)) {
    taken = taken || (field.source != FieldSource::kLine && KeyOf(field.key) == line.key);
  }
  for (const std::string_view label : SheetLabels()) {
    taken = taken || KeyOf(label) == line.key;
  }
  if (taken) {
    values.Refuse(node.source(), "'label' " + Quoted(line.label) + " is taken by the sheet itself");
  }
}

// NdS, NdS+M or NdS-M: N 1 to 20, S 1 to 1000, M at most 9999.
std::optional<LineRoll> DiceOf(std::string_view text) {
  std::size_t at = 0;
  const auto number = [&](std::int64_t low, std::int64_t high) -> std::optional<std::int64_t> {
    const std::size_t start = at;
    std::int64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 6) {
      value = value * 10 + (text[at++] - '0');
    }
    return at == start || value < low || value > high ? std::nullopt : std::optional(value);
  };
  const auto count = number(1, 20);
  if (!count || at == text.size() || (text[at] != 'd' && text[at] != 'D')) {
    return std::nullopt;
  }
  ++at;
  const auto sides = number(1, 1000);
  if (!sides) {
    return std::nullopt;
  }
  std::int64_t modifier = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const bool minus = text[at++] == '-';
    const auto value = number(0, 9999);
    if (!value) {
      return std::nullopt;
    }
    modifier = minus ? -*value : *value;
  }
  if (at != text.size()) {
    return std::nullopt;
  }
  return LineRoll{static_cast<std::uint16_t>(*count), static_cast<std::uint16_t>(*sides),
                  static_cast<std::int16_t>(modifier)};
}

// The choices a line is drawn for: words of the table's rows.
std::uint16_t Choices(const SettingValues& values, const Table& table, const toml::node& node) {
  if (!node.is_array() || node.as_array()->empty()) {
    values.Refuse(node.source(), "'choices' must be a list of this setting's words, such as [\"male-human\"]");
  }
  std::uint16_t choices = 0;
  for (const toml::node& element : *node.as_array()) {
    const std::string word = values.Text(element, "choices", 24, false);
    std::size_t k = 0;
    while (k < table.rows.size() && table.rows[k].word != word) {
      ++k;
    }
    if (k == table.rows.size()) {
      std::vector<std::string> words;
      for (const Choice& row : table.rows) {
        words.push_back(row.word);
      }
      values.Refuse(element.source(),
                    "'choices': " + Quoted(word) + " is no choice of this setting (" + JoinedNames(words) + ")");
    }
    choices = static_cast<std::uint16_t>(choices | 1U << k);
  }
  return choices;
}

SheetLine ReadLine(const SettingValues& values, SettingLists& lists, const Table& table, const toml::table& entry) {
  values.CheckKeys(entry, {"label", "list", "roll", "choices"});
  SheetLine line;
  const toml::node* label = entry.get("label");
  if (label == nullptr) {
    values.Refuse(entry.source(), "this line has no 'label'");
  }
  line.label = Label(values, *label);
  line.key = KeyOf(line.label);
  line.place = {label->source().begin.line, label->source().begin.column};
  CheckKey(values, table, line, *label);
  const toml::node* list = entry.get("list");
  const toml::node* roll = entry.get("roll");
  if ((list == nullptr) == (roll == nullptr)) {
    values.Refuse(entry.source(), "a line has either a 'list' or a 'roll'");
  }
  line.is_roll = roll != nullptr;
  if (list != nullptr) {
    line.list = lists.List(*list, "list");
  } else {
    const std::string text = values.Text(*roll, "roll", 40, false);
    const std::optional<LineRoll> dice = DiceOf(text);
    if (!dice) {
      values.Refuse(roll->source(), "'roll' " + Quoted(text) +
                                        " is no dice: write NdS, NdS+M or NdS-M, such as 2d6+16 (N from 1 to 20, "
                                        "S from 1 to 1000, M at most 9999)");
    }
    line.roll = *dice;
  }
  if (const toml::node* choices = entry.get("choices")) {
    line.choices = Choices(values, table, *choices);
  }
  return line;
}

}  // namespace

void ReadSheetLines(const toml::node* node, const SettingValues& values, SettingLists& lists, Table& table) {
  if (node == nullptr) {
    return;
  }
  if (!node->is_array_of_tables()) {
    values.Refuse(node->source(), "'line' must be tables, each under [[line]]");
  }
  const toml::array& entries = *node->as_array();
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (k == kMaxSheetLines) {
      values.Refuse(entries[k].source(), "more than " + std::to_string(kMaxSheetLines) +
                                             " lines: a sheet with more would not fit on the screen");
    }
    table.lines.push_back(ReadLine(values, lists, table, *entries[k].as_table()));
  }
}
