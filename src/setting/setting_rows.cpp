/*
 * Reads the setting's choices into table.rows and returns, for each row, the nodes its rolls are
 * compiled from later. ReadChoices takes the built-in rows when the setting has none; otherwise
 * ReadRow starts each row empty or from a built-in choice and lays the written keys over it. The
 * table's attributes must be read first, as dice, rolls and bonus are matched against them. The
 * returned nodes point into the parsed document, which must outlive them, and stand in the same
 * order as the rows.
 */
#include "setting/setting_rows.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "console/quote.h"

namespace {

// The place of a value in the file, as a row keeps it.
SourcePlace PlaceOf(const toml::node& node) { return {node.source().begin.line, node.source().begin.column}; }

// A choice's word: a-z, 0-9 and '-', neither a number nor "any", not starting with '-'.
std::string Word(const SettingValues& values, const toml::node& node) {
  std::string word = values.Text(node, "word", 24, false);
  const bool fits = std::all_of(word.begin(), word.end(), [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-';
  });
  // front() needs a word that is not empty, so this relies on Text having refused an empty one.
  if (!fits || word.front() == '-') {
    values.Refuse(node.source(), "'word' " + Quoted(word) + " must be of a-z, 0-9 and '-', and not start with '-'");
  }
  // Only a word of digits alone is mistaken for a menu number: "12" is refused, "12-b" is not.
  if (word == "any" || std::all_of(word.begin(), word.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
    values.Refuse(node.source(), "'word' " + Quoted(word) + " would stand for " +
                                     (word == "any" ? "a drawn choice" : "a menu number") + "; choose another");
  }
  return word;
}

// The attributes of a table such as dice or bonus: each given one from low to high.
template <class Value>
void Attributes(const SettingValues& values, const toml::table& table, std::string_view key,
                const std::vector<std::string>& names, std::int64_t low, std::int64_t high,
                std::array<Value, kMaxAttributes>& set, std::array<bool, kMaxAttributes>& given) {
  // Only the attributes written are changed, in set and in given alike. A used row with dice = {
  // IQ = 4 } so keeps its other built-in dice.
  for (const auto& [name, value] : table) {
    const auto found = std::find(names.begin(), names.end(), name.str());
    if (found == names.end()) {
      values.Refuse(name.source(),
                    Quoted(key) + " has no attribute " + Quoted(name.str()) + " (" + JoinedNames(names) + ")");
    }
    const auto a = static_cast<std::size_t>(found - names.begin());
    // The cast relies on low and high fitting Value; the callers pass 1 to 10 for dice and -20 to
    // 20 for bonus.
    set[a] = static_cast<Value>(values.Number(value, std::string(key) + "." + std::string(name.str()), low, high));
    given[a] = true;
  }
}

// The row a `use` starts from: a built-in choice by its word.
Choice UsedRow(const SettingValues& values, const toml::node& use) {
  const std::string word = values.Text(use, "use", 24, false);
  const std::vector<Choice>& built_in = BuiltInTable().rows;
  const auto found =
      std::find_if(built_in.begin(), built_in.end(), [&](const Choice& choice) { return choice.word == word; });
  if (found == built_in.end()) {
    std::vector<std::string> words;
    words.reserve(built_in.size());
    for (const Choice& choice : built_in) {
      words.push_back(choice.word);
    }
    values.Refuse(use.source(), "'use': " + Quoted(word) + " is no built-in choice (" + JoinedNames(words) + ")");
  }
  // A copy, so that what the setting changes never reaches the built-in table.
  Choice row = *found;
  // The word came from the `use`, so messages about it point there until ReadNames finds a word of
  // the row's own.
  row.place = PlaceOf(use);
  return row;
}

// height = { feet, range } and weight = { base, range }: a base and a range from 1.
struct SizeKeys {
  std::string_view key;
  std::string_view base_key;
  // The highest values accepted. A base may be 0, but a range starts at 1, because the highest
  // size is base + range - 1 and a range of 1 means a fixed size.
  std::int64_t base_high;
  std::int64_t range_high;
};

// A size given as a roll is left for the rolls; returns its node.
const toml::node* Size(const SettingValues& values, const toml::table& row, const SizeKeys& keys, std::uint16_t& base,
                       std::uint16_t& range, bool needed) {
  const toml::node* node = row.get(keys.key);
  // A string is returned for CompileSizes to compile, and base and range stay as they were. An
  // absent key gives null, as a table does, so null means the size comes from base and range.
  if (node == nullptr || node->is_string()) {
    return node;
  }
  if (!node->is_table()) {
    values.Refuse(node->source(), Quoted(keys.key) + " must be a roll in quotes or a table, such as { " +
                                      std::string(keys.base_key) + " = 5, range = 18 }");
  }
  const toml::table& table = values.Table(*node, keys.key);
  values.CheckKeys(table, {keys.base_key, "range"});
  const std::string name(keys.key);
  if (const toml::node* value = table.get(keys.base_key)) {
    // A used row may give one of the two keys and keep the built-in value of the other; needed is
    // true only for a row without `use`.
    base =
        static_cast<std::uint16_t>(values.Number(*value, name + "." + std::string(keys.base_key), 0, keys.base_high));
  } else if (needed) {
    values.Refuse(node->source(), Quoted(keys.key) + " has no " + Quoted(keys.base_key));
  }
  if (const toml::node* value = table.get("range")) {
    range = static_cast<std::uint16_t>(values.Number(*value, name + ".range", 1, keys.range_high));
  } else if (needed) {
    values.Refuse(node->source(), Quoted(keys.key) + " has no 'range'");
  }
  return nullptr;
}

// The texts and lists of a row.
void ReadNames(const SettingValues& values, SettingLists& lists, const toml::table& table, Choice& row) {
  // Each key replaces the row's value only when it is written, so a used row keeps the rest of its
  // built-in texts and lists.
  if (const toml::node* word = table.get("word")) {
    row.word = Word(values, *word);
    // The place moves along with the word, so a refusal for a repeated word points at the line
    // that gave it.
    row.place = PlaceOf(*word);
  }
  if (const toml::node* label = table.get("label")) {
    row.label = values.Text(*label, "label", 60, false);
  }
  if (const toml::node* race = table.get("race")) {
    row.race = values.Text(*race, "race", 40, true);
  }
  if (const toml::node* sex = table.get("sex")) {
    row.sex = values.Text(*sex, "sex", 40, true);
  }
  if (const toml::node* list = table.get("last_names")) {
    row.last_names = lists.List(*list, "last_names");
  }
  if (const toml::node* list = table.get("first_names")) {
    row.first_names = lists.List(*list, "first_names");
  }
  if (const toml::node* list = table.get("personality")) {
    row.personality = lists.List(*list, "personality");
  }
}

// sexes = [{ sex = "Female", first_names = "...", share = 1 }, ...]: drawn for each sheet.
void ReadSexes(const SettingValues& values, SettingLists& lists, const toml::node& node, Choice& row) {
  // The order matters: as_array() is looked into only once the node is known to be an array of
  // tables.
  if (!node.is_array_of_tables() || node.as_array()->empty()) {
    values.Refuse(node.source(),
                  "'sexes' must be a list of tables, such as [{ sex = \"Female\", first_names = "
                  "\"lists/female.txt\" }]");
  }
  // Summed in 32 bits, so that a sum too large for one draw is seen below and not cut short.
  std::uint32_t shares = 0;
  for (const toml::node& element : *node.as_array()) {
    const toml::table& entry = *element.as_table();
    values.CheckKeys(entry, {"sex", "first_names", "share"});
    const toml::node* sex = entry.get("sex");
    const toml::node* first_names = entry.get("first_names");
    if (sex == nullptr || first_names == nullptr) {
      values.Refuse(element.source(), std::string("this sex has no ") + (sex == nullptr ? "'sex'" : "'first_names'"));
    }
    SexChoice choice{values.Text(*sex, "sex", 40, false), lists.List(*first_names, "first_names"), 1};
    if (const toml::node* share = entry.get("share")) {
      // A share left out counts as 1. A share of 0 is accepted, as long as another sex has more
      // than 0.
      choice.share = static_cast<std::uint16_t>(values.Number(*share, "share", 0, 1000));
    }
    shares += choice.share;
    row.sexes.push_back(std::move(choice));
  }
  if (shares == 0) {
    values.Refuse(node.source(), "every share of 'sexes' is 0: no sex could be drawn");
  }
  // The sex is one draw of the 16-bit generator over the shares summed.
  if (shares > std::numeric_limits<std::uint16_t>::max()) {
    values.Refuse(node.source(), "the shares of 'sexes' add up to " + std::to_string(shares) +
                                     "; one draw takes at most " +
                                     std::to_string(std::numeric_limits<std::uint16_t>::max()));
  }
}

// The numbers of a row: its dice, sizes, bonus, whether drawn, and its share.
void ReadNumbers(const SettingValues& values, const Table& built, const toml::table& table, Choice& row, bool used,
                 const SettingDefaults& defaults, RowRollNodes& nodes) {
  if (const toml::node* dice = table.get("dice")) {
    Attributes(values, values.Table(*dice, "dice"), "dice", built.attributes, 1, 10, row.profile.dice, nodes.dice);
    for (std::size_t a = 0; a < built.attributes.size(); ++a) {
      // nodes.rolls must be set before this runs. A rolls that is not a table counts as giving
      // nothing here; CompileAttributes asks for it as a table later.
      const bool rolled = defaults.roll != nullptr || (nodes.rolls != nullptr && nodes.rolls->is_table() &&
                                                       nodes.rolls->as_table()->contains(built.attributes[a]));
      // A used row that keeps the built-in attributes has every flag set already, so it can give
      // dice for a few of them. A row without any dice key is checked in CompileAttributes
      // instead, so that rolls or a top-level roll can serve it.
      if (!nodes.dice[a] && !rolled) {
        values.Refuse(dice->source(), "'dice' has no " + built.attributes[a] +
                                          " (every attribute needs dice, a roll in 'rolls' or the top-level 'roll')");
      }
    }
  }
  // A row without `use` has no size to fall back on, so it must give both the base and the range.
  nodes.height = Size(values, table, {"height", "feet", 30, 360}, row.profile.height_base_feet,
                      row.profile.height_range_inches, !used);
  nodes.weight = Size(values, table, {"weight", "base", 20000, 20000}, row.profile.weight_base_pounds,
                      row.profile.weight_range_pounds, !used);
  if (const toml::node* bonus = table.get("bonus")) {
    // Attributes needs somewhere to note which names were given, but nothing depends on that for
    // bonus: an attribute left out keeps what the row had.
    std::array<bool, kMaxAttributes> given{};
    Attributes(values, values.Table(*bonus, "bonus"), "bonus", built.attributes, -20, 20, row.bonus, given);
  }
  if (const toml::node* drawn = table.get("drawn")) {
    row.drawn = values.Flag(*drawn, "drawn");
  }
  if (const toml::node* share = table.get("share")) {
    row.share = static_cast<std::uint16_t>(values.Number(*share, "share", 0, 1000));
  }
}

// The keys a row without `use` must give itself.
void CheckNeededKeys(const SettingValues& values, const toml::table& table) {
  const bool sexes = table.contains("sexes");
  for (const std::string_view key : {"word", "label", "race", "sex", "last_names", "first_names", "height", "weight"}) {
    // With sexes, each entry brings its own sex and first names, so those two keys are not needed.
    // Dice are not asked for here, because the top-level roll may stand in for them.
    if (table.get(key) == nullptr && !(sexes && (key == "sex" || key == "first_names"))) {
      values.Refuse(table.source(), "this choice has no " + Quoted(key) +
                                        " (without 'use' a choice needs word, label, race, sex and first_names or "
                                        "sexes, last_names, dice or rolls, height and weight)");
    }
  }
}

Choice ReadRow(const SettingValues& values, SettingLists& lists, const Table& built, const toml::table& table,
               const SettingDefaults& defaults, RowRollNodes& nodes) {
  values.CheckKeys(table, {"use", "word", "label", "race", "sex", "sexes", "last_names", "first_names", "dice", "rolls",
                           "height", "weight", "hit_points", "bonus", "drawn", "share", "personality", "lines"});
  const toml::node* use = table.get("use");
  Choice row;
  if (use != nullptr) {
    row = UsedRow(values, *use);
    // The built-in dice and bonus are the eight attributes'; a setting of its own gives its own.
    if (built.attributes == BuiltInTable().attributes) {
      // This marks the built-in dice as given, so a top-level roll does not replace them when the
      // attributes are compiled.
      nodes.dice.fill(true);
    } else {
      // Dice and bonus are stored by index, so with other attributes the built-in numbers would
      // land on whichever attribute has the same place. With the flags unset, each attribute then
      // needs dice or a roll from the setting.
      row.profile.dice.fill(0);
      row.bonus.fill(0);
    }
  } else {
    CheckNeededKeys(values, table);
  }
  // This comes after `use`, so the setting's default replaces the built-in list, and before
  // ReadNames, so the row's own personality still wins.
  row.personality = defaults.personality;
  nodes.table = &table;
  nodes.rolls = table.get("rolls");
  nodes.hit_points = table.get("hit_points");
  nodes.lines = table.get("lines");
  ReadNames(values, lists, table, row);
  if (const toml::node* sexes = table.get("sexes")) {
    // The keys as written are tested, not the row, since a used row already carries the sex of its
    // built-in choice.
    if (table.contains("sex")) {
      values.Refuse(sexes->source(), "a choice has either a 'sex' or 'sexes'");
    }
    ReadSexes(values, lists, *sexes, row);
  }
  ReadNumbers(values, built, table, row, use != nullptr, defaults, nodes);
  return row;
}

}  // namespace

std::vector<RowRollNodes> ReadChoices(const toml::node* node, const SettingValues& values, SettingLists& lists,
                                      const SettingDefaults& defaults, Table& table) {
  std::vector<RowRollNodes> nodes;
  if (node == nullptr) {
    // The nine as they are, each with its own dice, and the setting's personality.
    table.rows = BuiltInTable().rows;
    for (Choice& row : table.rows) {
      row.personality = defaults.personality;
    }
    // One entry for each row, even though nothing was written for them, so both can be walked by
    // the same index.
    nodes.resize(table.rows.size());
    for (RowRollNodes& row : nodes) {
      row.dice.fill(true);
    }
    return nodes;
  }
  if (!node->is_array_of_tables()) {
    values.Refuse(node->source(), "'choice' must be tables, each under [[choice]]");
  }
  const toml::array& rows = *node->as_array();
  if (rows.empty()) {
    values.Refuse(node->source(), "'choice' has no rows");
  }
  for (std::size_t k = 0; k < rows.size(); ++k) {
    // Tested before the row is read, so one row too many is refused at its own place, whatever
    // else is wrong in it.
    if (k == kMaxChoices) {
      values.Refuse(rows[k].source(), "more than " + std::to_string(kMaxChoices) + " choices: the menu has rows 1 to " +
                                          std::to_string(kMaxChoices));
    }
    RowRollNodes row_nodes;
    Choice row = ReadRow(values, lists, table, *rows[k].as_table(), defaults, row_nodes);
    // Words inherited through `use` count too: two rows that use the same built-in choice clash
    // unless one gives a new word. The earlier row's number in the message counts from 1, like the
    // menu.
    for (std::size_t other = 0; other < k; ++other) {
      if (table.rows[other].word == row.word) {
        values.RefuseAt(
            row.place.line, row.place.column,
            "the word " + Quoted(row.word) + " is the word of choice " + std::to_string(other + 1) + " too");
      }
    }
    // Added only after the word proved to be new; row and nodes are pushed together, which keeps
    // their indexes in step.
    table.rows.push_back(std::move(row));
    nodes.push_back(row_nodes);
  }
  return nodes;
}
