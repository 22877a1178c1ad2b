#include "setting/setting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <string_view>

#include "console/quote.h"
#include "console/terminal_text.h"
#include "console/utf8.h"
#include "lists/list_draw.h"
#include "lists/list_names.h"
#include "lists/plain_list.h"
#include "lists/text_file.h"
#include "runtime/failure.h"
#include "setting/toml_guard.h"

namespace {

constexpr std::string_view kFileName = "folkforge.toml";

// A mistake in the setting, thrown from deep in the checks to the one place that reports it.
struct Refusal {
  std::string text;
};

// A path as every message shows it: the one quoting of outside text, never cut.
std::string ShownPath(std::string_view path) { return Quote(path, kQuotePathColumns); }

// Reads a whole regular file; "" or why it cannot be read.
std::string ReadWhole(const std::string& path, std::string& bytes) {
  int fd = -1;
  while ((fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) < 0 && errno == EINTR) {
  }
  if (fd < 0) {
    return std::strerror(errno);
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return S_ISDIR(info.st_mode) ? "is a folder, not a file" : "is not a regular file";
  }
  bytes.clear();
  const int error = static_cast<std::size_t>(info.st_size) > kMaxListBytes ? EFBIG : ReadRest(fd, bytes);
  close(fd);
  if (error == EFBIG) {
    return "is larger than " + std::to_string(kMaxListBytes >> 20U) + " MiB";
  }
  return error == 0 ? std::string() : std::strerror(error);
}

// The checks of one setting file: each value by its place in the file.
class Reader {
 public:
  Reader(const std::string& path, Setting& setting, bool lists_checked)
      : path_(path), setting_(setting), lists_checked_(lists_checked) {
    const std::size_t slash = path.rfind('/');
    folder_ = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  }

  void Read(const toml::table& document) {
    CheckKeys(document, {"name", "repeats", "choice", "line"});
    if (const toml::node* name = document.get("name")) {
      setting_.name = Text(*name, "name", 60, false);
    }
    if (const toml::node* repeats = document.get("repeats")) {
      setting_.repeats = Flag(*repeats, "repeats");
    }
    ReadRows(document.get("choice"));
    ReadLines(document.get("line"));
  }

 private:
  [[noreturn]] void Refuse(const toml::source_region& where, const std::string& what) const {
    throw Refusal{ShownPath(path_) + ":" + std::to_string(where.begin.line) + ":" + std::to_string(where.begin.column) +
                  ": " + what};
  }

  void CheckKeys(const toml::table& table, std::initializer_list<std::string_view> known) const {
    for (const auto& [key, value] : table) {
      if (std::find(known.begin(), known.end(), key.str()) == known.end()) {
        std::string names;
        for (const std::string_view name : known) {
          names += (names.empty() ? "" : ", ") + std::string(name);
        }
        Refuse(key.source(), "unknown key " + Quoted(key.str()) + " (known here: " + names + ")");
      }
    }
  }

  [[nodiscard]] const toml::table& Table(const toml::node& node, std::string_view key) const {
    if (!node.is_table()) {
      Refuse(node.source(), Quoted(key) + " must be a table, such as { ... }");
    }
    return *node.as_table();
  }

  // A text of at most max_bytes, UTF-8 with no control characters; empty only when allowed.
  [[nodiscard]] std::string Text(const toml::node& node, std::string_view key, std::size_t max_bytes,
                                 bool may_be_empty) const {
    if (!node.is_string()) {
      Refuse(node.source(), Quoted(key) + " must be a text in quotes");
    }
    const std::string& text = node.as_string()->get();
    if (text.empty() && !may_be_empty) {
      Refuse(node.source(), Quoted(key) + " is empty");
    }
    if (text.size() > max_bytes) {
      Refuse(node.source(), Quoted(key) + " is longer than " + std::to_string(max_bytes) + " bytes");
    }
    for (std::size_t k = 0; k < text.size();) {
      const std::size_t length = Utf8CharLength(std::string_view(text).substr(k));
      if (length == 0 || IsControlCharacter(std::string_view(text).substr(k, length))) {
        Refuse(node.source(), Quoted(key) + " holds a control character");
      }
      k += length;
    }
    return text;
  }

  [[nodiscard]] bool Flag(const toml::node& node, std::string_view key) const {
    if (!node.is_boolean()) {
      Refuse(node.source(), Quoted(key) + " must be true or false");
    }
    return node.as_boolean()->get();
  }

  [[nodiscard]] std::uint16_t Number(const toml::node& node, std::string_view key, std::int64_t low,
                                     std::int64_t high) const {
    const std::string range = "from " + std::to_string(low) + " to " + std::to_string(high);
    if (!node.is_integer()) {
      Refuse(node.source(), Quoted(key) + " must be a whole number " + range);
    }
    const std::int64_t value = node.as_integer()->get();
    if (value < low || value > high) {
      Refuse(node.source(), Quoted(key) + " is " + std::to_string(value) + "; it must be " + range);
    }
    return static_cast<std::uint16_t>(value);
  }

  // A choice's word: a-z, 0-9 and '-', neither a number nor "any", not starting with '-'.
  [[nodiscard]] std::string Word(const toml::node& node) const {
    std::string word = Text(node, "word", 24, false);
    const bool fits = std::all_of(word.begin(), word.end(), [](char ch) {
      return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-';
    });
    if (!fits || word.front() == '-') {
      Refuse(node.source(), "'word' " + Quoted(word) + " must be of a-z, 0-9 and '-', and not start with '-'");
    }
    if (word == "any" || std::all_of(word.begin(), word.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
      Refuse(node.source(), "'word' " + Quoted(word) + " would stand for " +
                                (word == "any" ? "a drawn choice" : "a menu number") + "; choose another");
    }
    return word;
  }

  // The list a key names: one of the fourteen by the lookup, else a file beside the setting.
  std::size_t List(const toml::node& node, std::string_view key) {
    const std::string given = Text(node, key, 4096, false);
    const std::size_t slash = given.rfind('/');
    const std::string_view file_name = std::string_view(given).substr(slash == std::string::npos ? 0 : slash + 1);
    std::optional<ListId> built_in;
    for (std::size_t k = 0; k < kListCount; ++k) {
      if (ListFileName(static_cast<ListId>(k)) == file_name) {
        built_in = static_cast<ListId>(k);
      }
    }
    if (built_in && slash == std::string::npos) {
      return LookUpList(*built_in);
    }
    const std::string path = given.front() == '/' ? given : folder_ + given;
    for (std::size_t k = 0; k < setting_.lists.size(); ++k) {
      if (setting_.lists[k].kind != ListKind::kLookUp && setting_.lists[k].path == path) {
        return k;
      }
    }
    SettingList list{built_in ? ListKind::kCounted : ListKind::kPlain, ListId::kLastName, path, {}, {}};
    if (const std::string refused = ReadWhole(path, list.bytes); !refused.empty()) {
      Refuse(node.source(), Quoted(key) + ": " + ShownPath(path) + ": " + refused);
    }
    if (built_in) {
      list.read = ReadCountedBytes(list.bytes);
    } else {
      const PlainList plain = ReadPlainList(list.bytes);
      // --check-lists reports what is wrong in a list, line by line; a run refuses it.
      if (!plain.error.empty() && !lists_checked_ && plain.error_line == 0) {
        Refuse(node.source(), Quoted(key) + ": " + ShownPath(path) + ": " + plain.error);
      }
      if (!plain.error.empty() && !lists_checked_) {
        throw Refusal{ShownPath(path) + ":" + std::to_string(plain.error_line) + ":" +
                      std::to_string(plain.error_column) + ": " + plain.error};
      }
      std::vector<std::string_view> entries;
      entries.reserve(plain.entries.size());
      for (const PlainEntry& entry : plain.entries) {
        entries.push_back(entry.text);
      }
      list.read = ListOfEntries(entries);
    }
    setting_.lists.push_back(std::move(list));
    return setting_.lists.size() - 1;
  }

  // A file in the fourteen lists' format, read by their reader from the bytes read whole.
  static ReadList ReadCountedBytes(std::string_view bytes) {
    const TextFile file = OpenTextBytes(bytes);
    ReadList read = ReadCountedList(file);
    CloseTextFile(file);
    return read;
  }

  std::size_t LookUpList(ListId id) {
    for (std::size_t k = 0; k < setting_.lists.size(); ++k) {
      if (setting_.lists[k].kind == ListKind::kLookUp && setting_.lists[k].built_in == id) {
        return k;
      }
    }
    setting_.lists.push_back({ListKind::kLookUp, id, std::string(ListFileName(id)), {}, {}});
    return setting_.lists.size() - 1;
  }

  // The attributes of a table such as dice or bonus: each given one from low to high.
  void Attributes(const toml::table& table, std::string_view key, std::int64_t low, std::int64_t high,
                  std::array<std::uint16_t, kAttributeCount>& values, std::array<bool, kAttributeCount>& given) const {
    for (const auto& [name, value] : table) {
      const auto* found = std::find(kAttributeNames.begin(), kAttributeNames.end(), name.str());
      if (found == kAttributeNames.end()) {
        Refuse(name.source(),
               Quoted(key) + " has no attribute " + Quoted(name.str()) + " (IQ, ME, MA, PS, PP, PE, PB, SPD)");
      }
      const auto a = static_cast<std::size_t>(found - kAttributeNames.begin());
      values[a] = Number(value, std::string(key) + "." + std::string(name.str()), low, high);
      given[a] = true;
    }
  }

  void ReadRows(const toml::node* node) {
    if (node == nullptr) {
      for (const Choice& choice : BuiltInChoices()) {
        setting_.rows.push_back(RowOf(choice));
      }
      return;
    }
    if (!node->is_array_of_tables()) {
      Refuse(node->source(), "'choice' must be tables, each under [[choice]]");
    }
    const toml::array& rows = *node->as_array();
    if (rows.empty()) {
      Refuse(node->source(), "'choice' has no rows");
    }
    std::vector<std::size_t> word_lines;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      if (k == kMaxChoices) {
        Refuse(rows[k].source(), "more than 9 choices: the menu has rows 1 to 9");
      }
      setting_.rows.push_back(ReadRow(*rows[k].as_table()));
      const SettingRow& row = setting_.rows.back();
      for (std::size_t other = 0; other < k; ++other) {
        if (setting_.rows[other].word == row.word) {
          Refuse(word_sources_.back(),
                 "the word " + Quoted(row.word) + " is the word of choice " + std::to_string(other + 1) + " too");
        }
      }
    }
  }

  SettingRow RowOf(const Choice& choice) {
    return {std::string(choice.word),
            std::string(choice.label),
            std::string(choice.race),
            std::string(choice.sex),
            LookUpList(choice.last_name),
            LookUpList(choice.first_name),
            choice.profile,
            choice.drawn,
            choice.bonus,
            choice.share};
  }

  SettingRow ReadRow(const toml::table& table) {
    CheckKeys(table, {"use", "word", "label", "race", "sex", "last_names", "first_names", "dice", "height", "weight",
                      "bonus", "drawn", "share"});
    SettingRow row{};
    row.share = 1;
    const toml::node* use = table.get("use");
    if (use != nullptr) {
      const std::string word = Text(*use, "use", 24, false);
      const auto built_in = BuiltInChoices();
      const auto found =
          std::find_if(built_in.begin(), built_in.end(), [&](const Choice& choice) { return choice.word == word; });
      if (found == built_in.end()) {
        std::string words;
        for (const Choice& choice : built_in) {
          words += (words.empty() ? "" : ", ") + std::string(choice.word);
        }
        Refuse(use->source(), "'use': " + Quoted(word) + " is no built-in choice (" + words + ")");
      }
      row = RowOf(*found);
      word_sources_.push_back(use->source());
    } else {
      for (const std::string_view key :
           {"word", "label", "race", "sex", "last_names", "first_names", "dice", "height", "weight"}) {
        if (table.get(key) == nullptr) {
          Refuse(table.source(), "this choice has no " + Quoted(key) +
                                     " (without 'use' a choice needs word, label, race, sex, last_names, "
                                     "first_names, dice, height and weight)");
        }
      }
    }
    if (const toml::node* word = table.get("word")) {
      row.word = Word(*word);
      if (use == nullptr) {
        word_sources_.push_back(word->source());
      } else {
        word_sources_.back() = word->source();
      }
    }
    if (const toml::node* label = table.get("label")) {
      row.label = Text(*label, "label", 60, false);
    }
    if (const toml::node* race = table.get("race")) {
      row.race = Text(*race, "race", 40, true);
    }
    if (const toml::node* sex = table.get("sex")) {
      row.sex = Text(*sex, "sex", 40, true);
    }
    if (const toml::node* list = table.get("last_names")) {
      row.last_names = List(*list, "last_names");
    }
    if (const toml::node* list = table.get("first_names")) {
      row.first_names = List(*list, "first_names");
    }
    if (const toml::node* dice = table.get("dice")) {
      std::array<bool, kAttributeCount> given{};
      Attributes(Table(*dice, "dice"), "dice", 1, 10, row.profile.dice, given);
      for (std::size_t a = 0; a < kAttributeCount && use == nullptr; ++a) {
        if (!given[a]) {
          Refuse(dice->source(), "'dice' has no " + std::string(kAttributeNames[a]) + " (all eight are needed)");
        }
      }
    }
    Size(table, "height", "feet", 0, 30, row.profile.height_base_feet, 360, row.profile.height_range_inches,
         use == nullptr);
    Size(table, "weight", "base", 0, 20000, row.profile.weight_base_pounds, 20000, row.profile.weight_range_pounds,
         use == nullptr);
    if (const toml::node* bonus = table.get("bonus")) {
      std::array<bool, kAttributeCount> given{};
      Attributes(Table(*bonus, "bonus"), "bonus", 0, 20, row.bonus, given);
    }
    if (const toml::node* drawn = table.get("drawn")) {
      row.drawn = Flag(*drawn, "drawn");
    }
    if (const toml::node* share = table.get("share")) {
      row.share = Number(*share, "share", 0, 1000);
    }
    return row;
  }

  // height = { feet, range } and weight = { base, range }: a base and a range from 1.
  void Size(const toml::table& row, std::string_view key, std::string_view base_key, std::int64_t base_low,
            std::int64_t base_high, std::uint16_t& base, std::int64_t range_high, std::uint16_t& range,
            bool needed) const {
    const toml::node* node = row.get(key);
    if (node == nullptr) {
      return;
    }
    const toml::table& table = Table(*node, key);
    CheckKeys(table, {base_key, "range"});
    const std::string name(key);
    if (const toml::node* value = table.get(base_key)) {
      base = Number(*value, name + "." + std::string(base_key), base_low, base_high);
    } else if (needed) {
      Refuse(node->source(), Quoted(key) + " has no " + Quoted(base_key));
    }
    if (const toml::node* value = table.get("range")) {
      range = Number(*value, name + ".range", 1, range_high);
    } else if (needed) {
      Refuse(node->source(), Quoted(key) + " has no 'range'");
    }
  }

  void ReadLines(const toml::node* node) {
    if (node == nullptr) {
      return;
    }
    if (!node->is_array_of_tables()) {
      Refuse(node->source(), "'line' must be tables, each under [[line]]");
    }
    const toml::array& lines = *node->as_array();
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (k == kMaxSheetLines) {
        Refuse(lines[k].source(), "more than 8 lines: a sheet with more would not fit on the screen");
      }
      setting_.lines.push_back(ReadLine(*lines[k].as_table()));
    }
  }

  SettingLine ReadLine(const toml::table& table) {
    CheckKeys(table, {"label", "list", "roll", "choices"});
    SettingLine line{};
    const toml::node* label = table.get("label");
    if (label == nullptr) {
      Refuse(table.source(), "this line has no 'label'");
    }
    line.label = Label(*label);
    for (char& ch : line.label) {
      ch = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    }
    for (const char ch : line.label) {
      line.key += ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch == ' ' || ch == '-' ? '_' : ch;
    }
    CheckKey(line, *label);
    const toml::node* list = table.get("list");
    const toml::node* roll = table.get("roll");
    if ((list == nullptr) == (roll == nullptr)) {
      Refuse(table.source(), "a line has either a 'list' or a 'roll'");
    }
    line.rolled = roll != nullptr;
    if (list != nullptr) {
      line.list = List(*list, "list");
    } else {
      line.roll = Dice(*roll);
    }
    line.choices = (1U << kMaxChoices) - 1;
    if (const toml::node* choices = table.get("choices")) {
      line.choices = Choices(*choices);
    }
    return line;
  }

  // Letters, digits, spaces, '-' and '_', starting with a letter.
  [[nodiscard]] std::string Label(const toml::node& node) const {
    std::string label = Text(node, "label", 20, false);
    const auto letter = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); };
    const bool fits = letter(label.front()) && std::all_of(label.begin(), label.end(), [&](char ch) {
                        return letter(ch) || (ch >= '0' && ch <= '9') || ch == ' ' || ch == '-' || ch == '_';
                      });
    if (!fits || label.back() == ' ') {
      Refuse(node.source(), "'label' " + Quoted(label) +
                                " must start with a letter and hold only letters, digits, spaces, '-' and '_'");
    }
    return label;
  }

  // Neither a line of the sheet nor a field of the data formats, nor an earlier line's.
  void CheckKey(const SettingLine& line, const toml::node& node) const {
    static constexpr std::array<std::string_view, 24> kTaken{"seed",
                                                             "sheet",
                                                             "choice",
                                                             "last_name",
                                                             "first_name",
                                                             "race",
                                                             "sex",
                                                             "height",
                                                             "weight",
                                                             "height_feet",
                                                             "height_inches",
                                                             "weight_lbs",
                                                             "hit_points",
                                                             "hitpoints",
                                                             "name",
                                                             "iq",
                                                             "me",
                                                             "ma",
                                                             "ps",
                                                             "pp",
                                                             "pe",
                                                             "pb",
                                                             "spd",
                                                             "personality"};
    if (std::find(kTaken.begin(), kTaken.end(), line.key) != kTaken.end()) {
      Refuse(node.source(), "'label' " + Quoted(line.label) + " is taken by the sheet itself");
    }
    for (const SettingLine& earlier : setting_.lines) {
      if (earlier.key == line.key) {
        Refuse(node.source(), "'label' " + Quoted(line.label) + " is an earlier line's");
      }
    }
  }

  // NdS, NdS+M or NdS-M.
  [[nodiscard]] Roll Dice(const toml::node& node) const {
    const std::string text = Text(node, "roll", 40, false);
    const std::string refused = "'roll' " + Quoted(text) + " is no dice: write NdS, NdS+M or NdS-M, such as 2d6+16";
    std::size_t at = 0;
    const auto number = [&](std::int64_t high) -> std::optional<std::int64_t> {
      const std::size_t start = at;
      std::int64_t value = 0;
      while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 6) {
        value = value * 10 + (text[at++] - '0');
      }
      if (at == start || value > high) {
        return std::nullopt;
      }
      return value;
    };
    const auto count = number(20);
    if (!count || at == text.size() || (text[at] != 'd' && text[at] != 'D')) {
      Refuse(node.source(), refused + " (N from 1 to 20, S from 1 to 1000, M at most 9999)");
    }
    ++at;
    const auto sides = number(1000);
    std::int64_t modifier = 0;
    if (sides && at < text.size() && (text[at] == '+' || text[at] == '-')) {
      const bool minus = text[at++] == '-';
      const auto value = number(9999);
      modifier = !value ? -100000 : minus ? -*value : *value;
    }
    if (*count < 1 || !sides || *sides < 1 || at != text.size() || modifier == -100000) {
      Refuse(node.source(), refused + " (N from 1 to 20, S from 1 to 1000, M at most 9999)");
    }
    return {static_cast<std::uint16_t>(*count), static_cast<std::uint16_t>(*sides),
            static_cast<std::int16_t>(modifier)};
  }

  [[nodiscard]] std::uint16_t Choices(const toml::node& node) const {
    if (!node.is_array() || node.as_array()->empty()) {
      Refuse(node.source(), "'choices' must be a list of this setting's words, such as [\"male-human\"]");
    }
    std::uint16_t choices = 0;
    for (const toml::node& element : *node.as_array()) {
      const std::string word = Text(element, "choices", 24, false);
      std::size_t k = 0;
      while (k < setting_.rows.size() && setting_.rows[k].word != word) {
        ++k;
      }
      if (k == setting_.rows.size()) {
        std::string words;
        for (const SettingRow& row : setting_.rows) {
          words += (words.empty() ? "" : ", ") + row.word;
        }
        Refuse(element.source(), "'choices': " + Quoted(word) + " is no choice of this setting (" + words + ")");
      }
      choices = static_cast<std::uint16_t>(choices | 1U << k);
    }
    return choices;
  }

  std::string path_;
  std::string folder_;  // the setting's, with its '/', or "" for the current folder
  Setting& setting_;
  bool lists_checked_;                             // a plain list's own mistakes are left to --check-lists
  std::vector<toml::source_region> word_sources_;  // each row's word, for a word used twice
};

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

std::string ReadSetting(const std::string& path, Setting& setting, bool lists_checked) {
  setting = Setting{};
  setting.path = path;
  std::string bytes;
  if (const std::string refused = ReadWhole(path, bytes); !refused.empty()) {
    return ShownPath(path) + ": " + refused;
  }
  try {
    if (const TomlFault deep = CheckTomlNesting(bytes); deep.line != 0) {
      return ShownPath(path) + ":" + std::to_string(deep.line) + ":" + std::to_string(deep.column) + ": " + deep.what;
    }
    const toml::table document = toml::parse(bytes, path);
    Reader(path, setting, lists_checked).Read(document);
  } catch (const toml::parse_error& error) {
    const toml::source_region& where = error.source();
    const TomlFault shown = ShownTomlError(bytes, where.begin.line, where.begin.column, error.description());
    return ShownPath(path) + ":" + std::to_string(shown.line) + ":" + std::to_string(shown.column) + ": " + shown.what;
  } catch (const Refusal& refusal) {
    return refusal.text;
  } catch (const std::bad_alloc&) {
    FatalError(kNoMemoryAtStart, LocationOf(nullptr), {});
  }
  return {};
}

void UseSetting(const Setting& setting) {
  std::vector<ListId> ids;
  ids.reserve(setting.lists.size());
  for (const SettingList& list : setting.lists) {
    ids.push_back(list.kind == ListKind::kLookUp ? list.built_in : AddOwnList(list.read));
  }
  std::vector<Choice> rows;
  for (const SettingRow& row : setting.rows) {
    rows.push_back({0, row.word, row.label, row.race, row.sex, ids.at(row.last_names), ids.at(row.first_names),
                    row.profile, row.drawn, row.bonus, row.share});
  }
  std::vector<SheetLine> lines;
  for (const SettingLine& line : setting.lines) {
    lines.push_back({line.label, line.key, line.rolled, line.rolled ? ListId::kPersonality : ids.at(line.list),
                     line.roll, line.choices});
  }
  SetChoiceTable(std::move(rows), std::move(lines));
  if (!setting.repeats) {
    SetNoRepeats(true);
  }
}

namespace {

// The run's setting, set up once by the command line; never destroyed: nothing runs at exit.
Setting* in_use = nullptr;

}  // namespace

std::string SetUpSetting(const std::optional<std::string>& named, bool none, bool lists_checked) {
  const std::optional<std::string> path = none ? std::nullopt : named ? named : FindSettingFile();
  if (!path) {
    return {};
  }
  auto* setting = new Setting;
  if (std::string refused = ReadSetting(*path, *setting, lists_checked); !refused.empty()) {
    delete setting;
    return refused;
  }
  in_use = setting;
  UseSetting(*in_use);
  return {};
}

const Setting* SettingInUse() { return in_use; }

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
