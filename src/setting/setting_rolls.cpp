/*
 * Turns the dice texts of one row into compiled rolls and works out the range each value can take.
 * CompileRowRolls makes one RowCompiler and passes it through attributes, sizes, hit points and
 * extra lines, in the order a sheet draws them. Each step compiles or derives a value, checks its
 * range where one is due, and then marks it with Drawn, so later rolls are compiled against it.
 * Changing the order of the steps changes which values a roll can build on.
 */
#include "setting/setting_rolls.h"

#include <algorithm>
#include <string>
#include <variant>

#include "console/quote.h"

namespace {

// The most a number of the sheet (an attribute, a size, the hit points) and an extra line's roll
// may be, either way for the line.
constexpr std::int32_t kMaxSheetNumber = 9999;

// Only ASCII letters are changed, so the result does not depend on the locale.
char Upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

// Labels match whatever their case, so a row may write age for the line labelled AGE.
bool SameLabel(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

// An extra line a roll can name: a number, and a label of one word.
bool IsNamedLine(const SheetLine& line) {
  return line.is_roll && std::all_of(line.label.begin(), line.label.end(), [](char ch) {
           return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
         });
}

// A range as a message gives it.
std::string RangeText(const RollRange& range) {
  return "from " + std::to_string(range.low) + " to " + std::to_string(range.high);
}

// One row's rolls, compiled in the order its sheets draw them, each against the values drawn
// before it with the ranges they can take.
class RowCompiler {
 public:
  RowCompiler(const SettingValues& values, const Table& table, const Choice& row)
      : values_(values), table_(table), row_(row) {
    // Every name starts as not drawn, with an empty range that means nothing until Drawn fills it.
    // An attribute's slot is its index in the table.
    for (std::size_t a = 0; a < table.attributes.size(); ++a) {
      names_.push_back({table.attributes[a], static_cast<std::uint16_t>(a), {0, 0}, false});
    }
    names_.push_back({"HEIGHT", kHeightSlot, {0, 0}, false});
    names_.push_back({"WEIGHT", kWeightSlot, {0, 0}, false});
    names_.push_back({"HITPOINTS", kHitPointsSlot, {0, 0}, false});
    for (std::size_t k = 0; k < table.lines.size(); ++k) {
      if (IsNamedLine(table.lines[k])) {
        names_.push_back({table.lines[k].label, static_cast<std::uint16_t>(kFirstLineSlot + k), {0, 0}, false});
      }
    }
  }

  // The roll node's text for key, compiled against the values drawn so far.
  [[nodiscard]] DiceRoll Roll(const toml::node& node, const std::string& key) const {
    const std::string text = values_.Text(node, key, kMaxRollBytes, false);
    ParsedRoll parsed = ParseRoll(text, names_);
    if (const auto* error = std::get_if<RollError>(&parsed)) {
      // The error's column counts within the roll's text, so ColumnInText turns it into a place in
      // the file. The std::get below relies on RefuseAt not returning, as it would throw on a
      // RollError.
      values_.RefuseAt(node.source().begin.line, values_.ColumnInText(node, error->column),
                       Quoted(key) + " " + Quoted(text) + " is no dice: " + error->message);
    }
    return std::get<DiceRoll>(parsed);
  }

  // Refuses range at node unless it lies in low to high.
  void Check(const toml::node& node, const std::string& key, const RollRange& range, std::int32_t low,
             std::int32_t high) const {
    // The low end is tested first, so a range that fails at both ends is reported for its lowest
    // value.
    if (range.low < low) {
      values_.Refuse(node.source(), Quoted(key) + " can be " + std::to_string(range.low) + " (" + RangeText(range) +
                                        ")" + Where() + "; it must be at least " + std::to_string(low));
    }
    if (range.high > high) {
      values_.Refuse(node.source(), Quoted(key) + " can be " + std::to_string(range.high) + " (" + RangeText(range) +
                                        ")" + Where() + "; it must be at most " + std::to_string(high));
    }
  }

  // The value at slot is drawn from now on, within range.
  void Drawn(std::uint16_t slot, const RollRange& range) {
    // A line that no roll can name has no entry here, but its range is still kept in ranges_
    // below.
    for (RollName& name : names_) {
      if (name.slot == slot) {
        name.range = range;
        name.drawn_before = true;
      }
    }
    ranges_.at(slot) = range;
  }

  [[nodiscard]] RollRange RangeAt(std::uint16_t slot) const { return ranges_.at(slot); }

  // Which row a message is about, when the setting has more than one.
  [[nodiscard]] std::string Where() const {
    return table_.rows.size() < 2 ? std::string() : " for the choice " + Quoted(row_.word);
  }

 private:
  const SettingValues& values_;
  const Table& table_;
  const Choice& row_;
  std::vector<RollName> names_;
  std::array<RollRange, kRollSlots> ranges_{};
};

// The range of the nine's rule for dice six-sided dice (a drawn row: the top of a draw from 1).
RollRange NineRange(std::uint16_t dice, bool drawn) { return {drawn ? 1 : dice, (6 * dice) + 6}; }

RollRange Shifted(const RollRange& range, std::int32_t by) { return {range.low + by, range.high + by}; }

void CompileAttributes(const SettingValues& values, RowCompiler& compiler, const Table& table, Choice& row,
                       const RowRollNodes& nodes, const SettingDefaults& defaults) {
  // A null rolls means the row gives no rolls of its own; anything else must be a table.
  const toml::table* rolls = nodes.rolls != nullptr ? &values.Table(*nodes.rolls, "rolls") : nullptr;
  if (rolls != nullptr) {
    // The loop further down asks only for known attributes, so a misspelt name would go unnoticed
    // without this pass.
    for (const auto& [name, value] : *rolls) {
      if (std::find(table.attributes.begin(), table.attributes.end(), name.str()) == table.attributes.end()) {
        values.Refuse(name.source(),
                      "'rolls' has no attribute " + Quoted(name.str()) + " (" + JoinedNames(table.attributes) + ")");
      }
    }
  }
  // The attributes are compiled in table order, so the roll of the third can build on the first
  // two but not on the fourth.
  for (std::size_t a = 0; a < table.attributes.size(); ++a) {
    const std::string& name = table.attributes[a];
    const toml::node* own = rolls != nullptr ? rolls->get(name) : nullptr;
    // The node a range error points at: the row's own roll, else the row itself; when the default
    // roll is used, it becomes that text below.
    const toml::node* where = own != nullptr ? own : nodes.table;
    RollRange range{};
    // The row's entry in rolls comes first, then its dice, and the top-level roll serves only an
    // attribute without either. With dice for IQ alone and a top-level roll, IQ keeps its dice and
    // the others take the roll.
    if (own != nullptr || (!nodes.dice[a] && defaults.roll != nullptr)) {
      const toml::node& text = own != nullptr ? *own : *defaults.roll;
      const std::string key = own != nullptr ? "rolls." + name : "roll";
      row.rolls[a] = compiler.Roll(text, key);
      range = RangeOfRoll(*row.rolls[a]);
      where = &text;
    } else if (nodes.dice[a]) {
      // Three dice give 3 to 24, or 1 to 24 for a drawn row.
      range = NineRange(row.profile.dice[a], row.drawn);
    } else {
      values.Refuse(nodes.table->source(),
                    "this choice has no roll for " + name + ": give it dice, a roll in 'rolls', or a top-level 'roll'");
    }
    // The bonus is part of the value that is checked and that later rolls see. A roll from 3 to 18
    // with a bonus of -4 becomes -1 to 14 and is refused for being below 0.
    range = Shifted(range, row.bonus[a]);
    compiler.Check(*where, own != nullptr ? "rolls." + name : name, range, 0, kMaxSheetNumber);
    compiler.Drawn(static_cast<std::uint16_t>(a), range);
  }
}

// height and weight: a roll in inches or pounds, or the profile's base and range.
void CompileSizes(RowCompiler& compiler, Choice& row, const RowRollNodes& nodes) {
  // The top is one less than base plus range: 2 feet with a range of 18 give 24 to 41 inches.
  RollRange height{12 * row.profile.height_base_feet,
                   (12 * row.profile.height_base_feet) + row.profile.height_range_inches - 1};
  if (nodes.height != nullptr) {
    row.height = compiler.Roll(*nodes.height, "height");
    height = RangeOfRoll(*row.height);
    compiler.Check(*nodes.height, "height", height, 0, kMaxSheetNumber);
  }
  // Marked before the weight is compiled, so a weight roll can use HEIGHT.
  compiler.Drawn(kHeightSlot, height);
  // In the same way, a base of 40 with a range of 30 gives 40 to 69 pounds.
  RollRange weight{row.profile.weight_base_pounds,
                   row.profile.weight_base_pounds + row.profile.weight_range_pounds - 1};
  if (nodes.weight != nullptr) {
    row.weight = compiler.Roll(*nodes.weight, "weight");
    weight = RangeOfRoll(*row.weight);
    compiler.Check(*nodes.weight, "weight", weight, 0, kMaxSheetNumber);
  }
  compiler.Drawn(kWeightSlot, weight);
}

void CompileHitPoints(const SettingValues& values, RowCompiler& compiler, const Table& table, Choice& row,
                      const RowRollNodes& nodes, const SettingDefaults& defaults) {
  // The row's own roll wins over the top-level one; the built-in rule applies only when both are
  // missing.
  const toml::node* text = nodes.hit_points != nullptr ? nodes.hit_points : defaults.hit_points;
  RollRange range{};
  if (text != nullptr) {
    row.hit_points = compiler.Roll(*text, "hit_points");
    range = RangeOfRoll(*row.hit_points);
    compiler.Check(*text, "hit_points", range, 0, kMaxSheetNumber);
  } else {
    // The nine's PE plus a die, drawn as they draw it.
    const auto pe = std::find(table.attributes.begin(), table.attributes.end(), "PE");
    if (pe == table.attributes.end()) {
      values.Refuse(nodes.table->source(),
                    "this choice has no 'hit_points', and the attributes have no PE for "
                    "the built-in PE + 1d6; give 'hit_points'");
    }
    const auto slot = static_cast<std::uint16_t>(pe - table.attributes.begin());
    // With PE in its usual slot no roll is stored here. When the setting's own attributes put PE
    // elsewhere, the same rule is compiled as a roll whose only name, PE, points at the slot it
    // has now.
    if (slot != kPE) {
      const std::array<RollName, 1> names{{{"PE", slot, compiler.RangeAt(slot), true}}};
      row.hit_points = std::get<DiceRoll>(ParseRoll("PE + 1d6", names));
    }
    // A PE from 3 to 24 gives hit points from 4 to 30. The PE range already holds the bonus, since
    // CompileAttributes ran before.
    range = {compiler.RangeAt(slot).low + 1, compiler.RangeAt(slot).high + 6};
    compiler.Check(*nodes.table, "hit_points", range, 0, kMaxSheetNumber);
  }
  compiler.Drawn(kHitPointsSlot, range);
}

// A line's own value in a row's `lines`: { roll = "..." } or { list = "..." }.
const toml::node* OwnLine(const SettingValues& values, const RowRollNodes& nodes, const SheetLine& line) {
  // Null means the row says nothing about this line, and the line's default then applies. The node
  // returned belongs to the parsed document.
  if (nodes.lines == nullptr) {
    return nullptr;
  }
  for (const auto& [label, value] : values.Table(*nodes.lines, "lines")) {
    if (SameLabel(label.str(), line.label)) {
      return &value;
    }
  }
  return nullptr;
}

void CompileLine(const SettingValues& values, SettingLists& lists, RowCompiler& compiler, const SheetLine& line,
                 const LineDefault& fallback, const toml::node* own, RowLine& value) {
  const std::string key = own != nullptr ? "lines." + line.label : "roll";
  const toml::node* roll = fallback.roll;
  const toml::node* list = nullptr;
  if (own != nullptr) {
    const toml::table& given = values.Table(*own, key);
    values.CheckKeys(given, {"roll", "list"});
    roll = given.get("roll");
    list = given.get("list");
    // Exactly one of the two keys must be given, and it must suit the line. For a line of numbers,
    // { list = "..." } fails on the second test, while giving both keys or neither fails on the
    // first.
    if ((roll == nullptr) == (list == nullptr) || (roll != nullptr) != line.is_roll) {
      values.Refuse(own->source(), Quoted(key) + " has " + (line.is_roll ? "a 'roll'" : "a 'list'") + ", as the line " +
                                       Quoted(line.label) + " draws " + (line.is_roll ? "numbers" : "entries"));
    }
  }
  if (line.is_roll) {
    const std::string text = values.Text(*roll, key, kMaxRollBytes, false);
    // The older form is tried first, so that a text such as 2d6-10 keeps its floor of 0. Only
    // other texts reach the compiler, where they can use values drawn before.
    const std::optional<DiceRoll> older = OlderLineRoll(text);
    value.roll = older ? *older : compiler.Roll(*roll, key);
    // Unlike the other numbers of a sheet, a line may go below 0.
    compiler.Check(*roll, key, RangeOfRoll(*value.roll), -kMaxSheetNumber, kMaxSheetNumber);
  } else {
    // list is set only when the row has its own entry, so the key reads like "lines.kin.list".
    value.list = list != nullptr ? lists.List(*list, key + ".list") : fallback.list;
  }
}

void CompileLines(const SettingValues& values, SettingLists& lists, RowCompiler& compiler, const Table& table,
                  Choice& row, const RowRollNodes& nodes, const std::vector<LineDefault>& line_defaults) {
  // OwnLine looks up only labels the table has, so an entry for an unknown label is refused here,
  // before any line is compiled.
  if (nodes.lines != nullptr) {
    for (const auto& [label, value] : values.Table(*nodes.lines, "lines")) {
      const std::string_view given = label.str();
      const bool known = std::any_of(table.lines.begin(), table.lines.end(),
                                     [given](const SheetLine& line) { return SameLabel(given, line.label); });
      if (!known) {
        values.Refuse(label.source(), "'lines': there is no [[line]] labelled " + Quoted(label.str()));
      }
    }
  }
  for (std::size_t k = 0; k < table.lines.size(); ++k) {
    const SheetLine& line = table.lines[k];
    const toml::node* own = OwnLine(values, nodes, line);
    // Bit 0 of choices stands for row 1, so row 3 tests bit 2. row.number must therefore be set,
    // counting from 1, before the rolls are compiled.
    const bool chosen = (line.choices >> (row.number - 1U) & 1U) != 0;
    RowLine& value = row.lines[k];
    // A chosen line still needs something to draw, from the row or from the line's default.
    // Without it the line is left off this row's sheets and is no error.
    value.shown = chosen && (own != nullptr || line_defaults[k].roll != nullptr || line_defaults[k].has_list);
    if (!value.shown) {
      continue;
    }
    CompileLine(values, lists, compiler, line, line_defaults[k], own, value);
    if (line.is_roll) {
      // A line that is not shown never gets here, so for later rolls on this row it stays undrawn.
      compiler.Drawn(static_cast<std::uint16_t>(kFirstLineSlot + k), RangeOfRoll(*value.roll));
    }
  }
}

}  // namespace

void CompileRowRolls(const SettingValues& values, SettingLists& lists, const Table& table, Choice& row,
                     const RowRollNodes& nodes, const SettingDefaults& defaults,
                     const std::vector<LineDefault>& line_defaults) {
  // A new compiler for each row keeps the ranges of one row out of the next.
  RowCompiler compiler(values, table, row);
  CompileAttributes(values, compiler, table, row, nodes, defaults);
  CompileSizes(compiler, row, nodes);
  CompileHitPoints(values, compiler, table, row, nodes, defaults);
  CompileLines(values, lists, compiler, table, row, nodes, line_defaults);
}

std::optional<DiceRoll> OlderLineRoll(std::string_view text) {
  std::size_t at = 0;
  // Reads a number at the shared position and moves past it. It takes at most six digits, so value
  // cannot overflow, and a seventh digit stays unread and makes the text fail later. No digits, or
  // a value out of bounds, gives nullopt.
  const auto number = [&](std::int64_t low, std::int64_t high) -> std::optional<std::int64_t> {
    const std::size_t start = at;
    std::int64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 6) {
      value = value * 10 + (text[at++] - '0');
    }
    return at == start || value < low || value > high ? std::nullopt : std::optional(value);
  };
  // For "3d6-2" the count is 3, the sides are 6 and the modifier is -2. Without a leading count,
  // as in "d6", the text is not of this form.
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
    // A sign must have digits after it, so "2d6+" is not taken.
    const auto value = number(0, 9999);
    if (!value) {
      return std::nullopt;
    }
    modifier = minus ? -*value : *value;
  }
  // The whole text must be used up. "2d6 + 1" stops at the space, gives nullopt, and is left to
  // the general roll parser.
  if (at != text.size()) {
    return std::nullopt;
  }
  // The bounds above make these casts exact: 20, 1000 and 9999 either way all fit.
  return LegacyLineRoll(static_cast<std::uint16_t>(*count), static_cast<std::uint16_t>(*sides),
                        static_cast<std::int16_t>(modifier));
}
