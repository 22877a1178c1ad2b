/*
 * Turns the [[line]] tables of a setting into sheet lines, appended to table.lines in the order
 * written. ReadSheetLines checks the limits and hands each entry to ReadLine, which settles the
 * label and key, then whether the line rolls or draws from a list, then its choices. What a line
 * draws by default goes into a LineDefault at the same position in the returned vector. Any
 * mistake goes to values.Refuse, and the code after such a call counts on it not returning.
 */
#include "setting/setting_lines.h"

#include <algorithm>
#include <optional>
#include <string>

#include "console/quote.h"
#include "generator/sheet_layout.h"

namespace {

// Only a to z change, whatever the locale; every other byte passes through as it is.
char Upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

char Lower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

// Letters, digits, spaces, '-' and '_', starting with a letter.
std::string Label(const SettingValues& values, const toml::node& node) {
  std::string label = values.Text(node, "label", 20, false);
  const auto letter = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); };
  // The label must have at least one character here, since front() and back() are undefined on an
  // empty string.
  const bool fits = letter(label.front()) && std::all_of(label.begin(), label.end(), [&](char ch) {
                      return letter(ch) || (ch >= '0' && ch <= '9') || ch == ' ' || ch == '-' || ch == '_';
                    });
  // The character test lets spaces through, so a space at the end needs its own test: "Eye colour"
  // passes, "Eye " does not.
  if (!fits || label.back() == ' ') {
    values.Refuse(node.source(), "'label' " + Quoted(label) +
                                     " must start with a letter and hold only letters, digits, spaces, '-' and '_'");
  }
  // Upper case comes after the checks, so a refusal there quotes the label as it was written.
  // RowsRollIt relies on the stored label being upper case.
  std::transform(label.begin(), label.end(), label.begin(), Upper);
  return label;
}

// The data formats' key of a label: lower case, spaces and '-' as '_'.
std::string KeyOf(std::string_view label) {
  // Different labels can give one key: "HAIR-COLOR" and "HAIR COLOR" both become hair_color.
  // CheckKey therefore compares keys, not labels.
  std::string key;
  for (const char ch : label) {
    key += ch == ' ' || ch == '-' ? '_' : Lower(ch);
  }
  return key;
}

// Neither an earlier line's, nor a field of the data formats, nor a label of the sheet.
void CheckKey(const SettingValues& values, const Table& table, const SheetLine& line, const toml::node& node) {
  // The line being read is not in table.lines yet, so it cannot clash with itself.
  for (std::size_t k = 0; k < table.lines.size(); ++k) {
    if (table.lines[k].key == line.key) {
      values.Refuse(node.source(), "'label' " + Quoted(line.label) + " is an earlier line's (line " +
                                       std::to_string(k + 1) + ", at " + std::to_string(table.lines[k].place.line) +
                                       ":" + std::to_string(table.lines[k].place.column) + ")");
    }
  }
  bool taken = false;
  for (const SheetField& field : SheetFields(table)) {
    // Fields that come from extra lines are skipped, as the loop above has compared those and can
    // name their place.
    taken = taken || (field.source != FieldSource::kLine && KeyOf(field.key) == line.key);
  }
  for (const std::string_view label : SheetLabels()) {
    taken = taken || KeyOf(label) == line.key;
  }
  if (taken) {
    values.Refuse(node.source(), "'label' " + Quoted(line.label) + " is taken by the sheet itself");
  }
}

// The choices a line is drawn for: words of the table's rows.
std::uint16_t Choices(const SettingValues& values, const Table& table, const toml::node& node) {
  if (!node.is_array() || node.as_array()->empty()) {
    values.Refuse(node.source(), "'choices' must be a list of this setting's words, such as [\"male-human\"]");
  }
  // Bit k stands for row k of the table, so naming the first and third rows gives 1 | 4 = 5. A
  // word given twice sets the same bit again. The 16 bits hold rows 0 to 15, and the cast drops
  // any higher bit.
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

// Whether a line without a roll or list of its own draws numbers: as the first row that gives
// it one does.
bool RowsRollIt(const SettingValues& values, const std::vector<RowRollNodes>& rows, const SheetLine& line,
                const toml::table& entry) {
  // The first row with a table under this label decides, and later rows are not looked at. A
  // matching value that is not a table decides nothing, and the search goes on.
  for (const RowRollNodes& row : rows) {
    if (row.lines == nullptr) {
      continue;
    }
    for (const auto& [label, value] : values.Table(*row.lines, "lines")) {
      std::string upper(label.str());
      std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
      if (upper == line.label && value.is_table()) {
        return value.as_table()->contains("roll");
      }
    }
  }
  values.Refuse(entry.source(), "the line " + Quoted(line.label) +
                                    " has no 'list' or 'roll', and no choice gives it one in its 'lines'");
}

SheetLine ReadLine(const SettingValues& values, SettingLists& lists, const std::vector<RowRollNodes>& rows,
                   const Table& table, const toml::table& entry, LineDefault& fallback) {
  values.CheckKeys(entry, {"label", "list", "roll", "choices"});
  SheetLine line;
  const toml::node* label = entry.get("label");
  if (label == nullptr) {
    values.Refuse(entry.source(), "this line has no 'label'");
  }
  line.label = Label(values, *label);
  line.key = KeyOf(line.label);
  // Kept so that a later line with the same key can be told where this one stands.
  line.place = {label->source().begin.line, label->source().begin.column};
  CheckKey(values, table, line, *label);
  const toml::node* list = entry.get("list");
  // This points into the parsed TOML document, which must outlive the returned defaults.
  fallback.roll = entry.get("roll");
  if (list != nullptr && fallback.roll != nullptr) {
    values.Refuse(entry.source(), "a line has either a 'list' or a 'roll'");
  }
  // RowsRollIt refuses a line that no row provides for, so it is asked only when the entry has
  // neither 'list' nor 'roll'.
  line.is_roll = fallback.roll != nullptr || (list == nullptr && RowsRollIt(values, rows, line, entry));
  if (list != nullptr) {
    fallback.list = lists.List(*list, "list");
    fallback.has_list = true;
  }
  // Without 'choices' the line keeps the value SheetLine starts with; an empty list is refused
  // instead of being read as no choice.
  if (const toml::node* choices = entry.get("choices")) {
    line.choices = Choices(values, table, *choices);
  }
  return line;
}

}  // namespace

std::vector<LineDefault> ReadSheetLines(const toml::node* node, const SettingValues& values, SettingLists& lists,
                                        const std::vector<RowRollNodes>& rows, Table& table) {
  std::vector<LineDefault> defaults;
  if (node == nullptr) {
    return defaults;
  }
  // Past this test each entry is a table, so as_table() below does not give null.
  if (!node->is_array_of_tables()) {
    values.Refuse(node->source(), "'line' must be tables, each under [[line]]");
  }
  const toml::array& entries = *node->as_array();
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (k == kMaxSheetLines) {
      values.Refuse(entries[k].source(), "more than " + std::to_string(kMaxSheetLines) +
                                             " lines: a sheet with more would not fit on the screen");
    }
    // The screen holds the fixed lines, the attributes, the extra lines and the pause.
    const std::size_t rows_taken = kFixedSheetRows + table.attributes.size() + k + 1;
    // The count includes the line about to be read: with 6 attributes, the first line makes
    // kFixedSheetRows + 7. The refusal thus falls on the first line that does not fit.
    if (rows_taken > kMaxScreenRows) {
      values.Refuse(entries[k].source(), "a sheet of " + std::to_string(table.attributes.size()) + " attributes and " +
                                             std::to_string(k + 1) + " lines takes " + std::to_string(rows_taken) +
                                             " rows of the screen's " + std::to_string(kMaxScreenRows));
    }
    // The default is added first so that ReadLine can fill it in place. The line is added only
    // once ReadLine returns, which leaves CheckKey just the earlier ones to compare.
    defaults.emplace_back();
    table.lines.push_back(ReadLine(values, lists, rows, table, *entries[k].as_table(), defaults.back()));
  }
  return defaults;
}
