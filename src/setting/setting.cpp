#include "setting/setting.h"

#include <sys/stat.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <string_view>

#include "console/quote.h"
#include "dice/roll.h"
#include "lists/text_file.h"
#include "runtime/failure.h"
#include "setting/setting_lines.h"
#include "setting/setting_lists.h"
#include "setting/setting_lookup.h"
#include "setting/setting_rolls.h"
#include "setting/setting_rows.h"
#include "setting/setting_values.h"
#include "setting/toml_guard.h"

namespace {

constexpr std::string_view kFileName = "folkforge.toml";

// attributes = ["STR", ...]: 1 to 12 names, each a letter then letters, digits or '_', at most
// 6 bytes, no dice, each once.
std::vector<std::string> Attributes(const SettingValues& values, const toml::node& node) {
  if (!node.is_array() || node.as_array()->empty() || node.as_array()->size() > kMaxAttributes) {
    values.Refuse(node.source(), "'attributes' must be a list of 1 to " + std::to_string(kMaxAttributes) +
                                     R"( names, such as ["STR", "DEX"])");
  }
  std::vector<std::string> names;
  for (const toml::node& element : *node.as_array()) {
    std::string name = values.Text(element, "attributes", 6, false);
    if (!IsRollName(name)) {
      values.Refuse(element.source(), "the attribute " + Quoted(name) +
                                          " must be a letter, then letters, digits or '_', and not read as dice");
    }
    if (std::find(names.begin(), names.end(), name) != names.end()) {
      values.Refuse(element.source(), "the attribute " + Quoted(name) + " is named twice");
    }
    for (const std::string_view taken : {"HEIGHT", "WEIGHT", "HITPOINTS", "max", "min"}) {
      if (name == taken) {
        values.Refuse(element.source(), "the attribute " + Quoted(name) + " is a name rolls use for something else");
      }
    }
    names.push_back(std::move(name));
  }
  return names;
}

// title = """..."""': at most 20 lines of 79 columns.
std::vector<std::string> Title(const SettingValues& values, const toml::node& node) {
  constexpr std::size_t kMaxLines = 20;
  constexpr std::size_t kMaxColumns = 79;
  if (!node.is_string()) {
    values.Refuse(node.source(), "'title' must be a text in quotes");
  }
  std::string_view text = node.as_string()->get();
  if (text.ends_with('\n')) {
    text.remove_suffix(1);
  }
  std::vector<std::string> lines;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string line(text.substr(at, end - at));
    if (line.ends_with('\r')) {
      line.pop_back();
    }
    values.CheckCharacters(node, "title", line);
    if (ScreenColumns(line) > kMaxColumns) {
      values.Refuse(node.source(), "line " + std::to_string(lines.size() + 1) + " of 'title' is wider than " +
                                       std::to_string(kMaxColumns) + " columns");
    }
    lines.push_back(std::move(line));
    at = end + 1;
  }
  if (lines.size() > kMaxLines) {
    values.Refuse(node.source(), "'title' has more than " + std::to_string(kMaxLines) + " lines");
  }
  return lines;
}

// The top level's own keys, the defaults it gives every row among them.
SettingDefaults ReadTopLevel(const toml::table& document, const SettingValues& values, SettingLists& lists,
                             Setting& setting) {
  values.CheckKeys(document, {"name", "repeats", "attributes", "roll", "hit_points", "personality", "title", "heading",
                              "lists", "choice", "line"});
  Table& table = setting.table;
  if (const toml::node* name = document.get("name")) {
    setting.name = values.Text(*name, "name", 60, false);
  }
  if (const toml::node* repeats = document.get("repeats")) {
    table.repeats = values.Flag(*repeats, "repeats");
  }
  table.attributes = BuiltInTable().attributes;
  if (const toml::node* attributes = document.get("attributes")) {
    table.attributes = Attributes(values, *attributes);
    if (table.attributes != BuiltInTable().attributes && !document.contains("choice")) {
      values.Refuse(attributes->source(), "a setting of its own attributes needs its own [[choice]] rows");
    }
  }
  if (const toml::node* title = document.get("title")) {
    table.title = Title(values, *title);
  }
  if (const toml::node* heading = document.get("heading")) {
    table.heading = values.Text(*heading, "heading", 79, false);
  }
  // Named first, so that every list read after may draw from them.
  if (const toml::node* named = document.get("lists")) {
    lists.ReadNamed(*named);
  }
  SettingDefaults defaults;
  defaults.roll = document.get("roll");
  defaults.hit_points = document.get("hit_points");
  if (const toml::node* personality = document.get("personality")) {
    defaults.personality = lists.List(*personality, "personality");
  }
  return defaults;
}

// The whole document: its own keys, then the rows, then the lines that name the rows, then the
// rows' rolls, which name the lines.
void ReadDocument(const toml::table& document, const SettingValues& values, SettingLists& lists, Setting& setting) {
  const SettingDefaults defaults = ReadTopLevel(document, values, lists, setting);
  Table& table = setting.table;
  std::vector<RowRollNodes> nodes = ReadChoices(document.get("choice"), values, lists, defaults, table);
  const std::vector<LineDefault> line_defaults = ReadSheetLines(document.get("line"), values, lists, nodes, table);
  for (std::size_t k = 0; k < table.rows.size(); ++k) {
    table.rows[k].number = static_cast<MenuChoice>(k + 1);
    if (nodes[k].table == nullptr) {
      nodes[k].table = &document;
    }
    CompileRowRolls(values, lists, table, table.rows[k], nodes[k], defaults, line_defaults);
  }
  // A menu of fewer rows than the nine asks again for a number past them; a full one keeps the
  // sheet the nine show for 10 or more.
  table.asks_past_rows = table.rows.size() < kMaxChoices;
  FinishTable(table);
  // From the table made, so that the lists no key names (a used row's, the nine's personality
  // list) are among them.
  setting.looked_up = LookedUpLists(table);
}

}  // namespace

std::optional<std::string> FindSettingFile() {
  std::vector<std::string> candidates{std::string(kFileName)};
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  if (config_home != nullptr && *config_home == '/') {
    candidates.push_back(std::string(config_home) + "/folkforge/" + std::string(kFileName));
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    candidates.push_back(std::string(home) + "/.config/folkforge/" + std::string(kFileName));
  }
  for (const std::string& candidate : candidates) {
    struct stat info {};
    // Anything by the name counts, so that a setting that cannot be read is reported, not passed
    // over; only one that is not there, or a folder that cannot be searched, sends the search on.
    if (stat(candidate.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR && errno != EACCES)) {
      return candidate;
    }
    if (errno == EACCES && access(candidate.c_str(), F_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::string ReadSetting(const std::string& path, Setting& setting, bool for_the_check) {
  setting = Setting{};
  setting.path = path;
  std::string bytes;
  if (const std::string refused = ReadWholeFile(path, bytes); !refused.empty()) {
    return Quote(path, kQuotePathColumns) + ": " + refused;
  }
  try {
    if (const TomlFault deep = CheckTomlNesting(bytes); deep.line != 0) {
      return Quote(path, kQuotePathColumns) + ":" + std::to_string(deep.line) + ":" + std::to_string(deep.column) +
             ": " + deep.what;
    }
    const toml::table document = toml::parse(bytes, path);
    const SettingValues values(path, bytes);
    SettingLists lists(values, setting, for_the_check);
    ReadDocument(document, values, lists, setting);
  } catch (const toml::parse_error& error) {
    const toml::source_region& where = error.source();
    const TomlFault shown = ShownTomlError(bytes, where.begin.line, where.begin.column, error.description());
    return Quote(path, kQuotePathColumns) + ":" + std::to_string(shown.line) + ":" + std::to_string(shown.column) +
           ": " + shown.what;
  } catch (const SettingMistake& mistake) {
    return mistake.text;
  } catch (const std::bad_alloc&) {
    FatalError(kNoMemoryAtStart, LocationOf(nullptr), {});
  }
  return {};
}

std::string SettingHeadingName(const Setting& setting) {
  std::string path = setting.path;
  if (!path.empty() && path.front() != '/') {
    std::array<char, 4096> folder{};
    if (getcwd(folder.data(), folder.size()) != nullptr) {
      path = std::string(folder.data()) + "/" + path;
    }
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/') {
    std::string_view base(home);
    while (base.size() > 1 && base.back() == '/') {
      base.remove_suffix(1);
    }
    if (path.starts_with(base) && path.size() > base.size() && path[base.size()] == '/') {
      path = "~" + path.substr(base.size());
    }
  }
  // Cut where it is very long: a heading goes out in one write with a sheet, in a fixed buffer.
  constexpr std::size_t kHeadingPathColumns = 400;
  path = Quote(path, kHeadingPathColumns);
  return setting.name.empty() ? path : path + " (" + Quote(setting.name) + ")";
}
