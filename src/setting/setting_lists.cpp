/*
 * Reads the lists a setting names into setting.table.lists and answers each key with a ListSource,
 * either a place in that vector or a built-in list to look up. ReadNamed has to run before other
 * keys are read, because List and the templates match against the names it collects. List reuses
 * what is already held and otherwise reads the file, through ReadPlain and ReadTemplates when it
 * is a plain list; MadeFrom learns a name maker from examples. Lists are only ever appended, so a
 * place handed out stays good. When reading for the check, some failures are recorded in
 * setting.files instead of thrown.
 */
#include "setting/setting_lists.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <variant>

#include "console/quote.h"
#include "dice/roll.h"
#include "lists/entry_template.h"
#include "lists/list_naming.h"
#include "lists/name_maker.h"
#include "lists/plain_list.h"
#include "lists/text_file.h"

namespace {

// For the check, a list the setting names that cannot be read: reported as missing or
// unreadable, and held empty so that the rest of the setting is read as a run reads it.
ListSource UnreadList(Setting& setting, const std::string& path, bool plain, const std::string& refused) {
  struct stat info {};
  // errno means something only after stat fails, hence the order of the tests. ENOTDIR counts as
  // missing too: a part of the path that should be a folder is not one. For other failures the
  // reader's own message is kept.
  const bool missing = stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
  setting.files.push_back({path, plain, {}, missing, missing ? std::string() : refused});
  // The empty list still takes a place, so the returned index is valid, and its path lets List
  // find it when the same file is named again.
  setting.table.lists.push_back({path, {}, {}, {}, {}, {}, {}});
  return Held(setting.table.lists.size() - 1);
}

}  // namespace

SettingLists::SettingLists(const SettingValues& values, Setting& setting, bool for_the_check)
    : values_(values), setting_(setting), for_the_check_(for_the_check) {
  // The slash stays on the folder: "sets/elf.toml" gives "sets/", and "elf.toml" gives "".
  const std::size_t slash = values.Path().rfind('/');
  folder_ = slash == std::string::npos ? std::string() : values.Path().substr(0, slash + 1);
}

void SettingLists::RefuseInList(const std::string& path, std::size_t line, std::size_t column,
                                const std::string& what) {
  // The place given is in the list file, whereas values_.Refuse is handed a place in the setting
  // file.
  throw SettingMistake{Quote(path, kQuotePathColumns) + ":" + std::to_string(line) + ":" + std::to_string(column) +
                       ": " + what};
}

void SettingLists::ReadNamed(const toml::node& node) {
  const toml::table& table = values_.Table(node, "lists");
  // All names are collected before any list is read, so an entry of the first list may refer to
  // the last one.
  for (const auto& [name, value] : table) {
    const std::string_view text = name.str();
    const bool fits = !text.empty() && std::isalpha(static_cast<unsigned char>(text.front())) != 0 &&
                      std::all_of(text.begin(), text.end(), [](char ch) {
                        // The cast matters: isalnum is undefined for a negative char, which a byte
                        // above 127 can be.
                        return std::isalnum(static_cast<unsigned char>(ch)) != 0 || ch == '_' || ch == '-';
                      });
    if (!fits) {
      values_.Refuse(name.source(),
                     "the list name " + Quoted(text) + " must be a letter, then letters, digits, '_' or '-'");
    }
    names_.emplace_back(text);
  }
  for (const auto& [name, value] : table) {
    const std::string key = "lists." + std::string(name.str());
    // Only a string gets through, so List cannot take its { made_from } branch from here.
    if (!value.is_string()) {
      values_.Refuse(value.source(), Quoted(key) + " must be a plain list's file, in quotes");
    }
    const ListSource list = List(value, key);
    // The kind is tested first because list.held is a place in table.lists only for a held list.
    if (list.kind != ListSource::Kind::kHeld || setting_.table.lists[list.held].maker) {
      values_.Refuse(value.source(), Quoted(key) + " must be a plain list: entries draw from it by name");
    }
    HeldList& held = setting_.table.lists[list.held];
    // List gives back the same held list when two names point to one file. A held list has room
    // for one name, so the second is refused.
    if (!held.name.empty()) {
      values_.Refuse(value.source(), Quoted(key) + " names the list of 'lists." + held.name + "' again");
    }
    held.name = name.str();
  }
  // This waits until every list has its name, since references are followed by name.
  CheckReferences();
}

ListSource SettingLists::List(const toml::node& node, std::string_view key) {
  if (node.is_table()) {
    return MadeFrom(node, key);
  }
  const std::string given = values_.Text(node, key, 4096, false);
  for (std::size_t k = 0; k < setting_.table.lists.size(); ++k) {
    // A name of [lists] wins over a built-in list or a file of the same name. Lists outside
    // [lists] have an empty name and are passed over.
    if (!setting_.table.lists[k].name.empty() && setting_.table.lists[k].name == given) {
      return Held(k);
    }
  }
  const NamedList named = ResolveListName(given, folder_);
  if (named.kind == ListKind::kLookUp) {
    return LookedUp(named.built_in);
  }
  std::vector<HeldList>& held = setting_.table.lists;
  for (std::size_t k = 0; k < held.size(); ++k) {
    // A list with a maker is not reused even for the same path, because it stands for made names
    // and not for the file's entries.
    if (held[k].path == named.path && !held[k].maker) {
      return Held(k);
    }
  }
  std::string bytes;
  if (const std::string refused = ReadWholeFile(named.path, bytes); !refused.empty()) {
    if (for_the_check_) {
      return UnreadList(setting_, named.path, named.kind == ListKind::kPlain, refused);
    }
    values_.Refuse(node.source(), Quoted(key) + ": " + Quote(named.path, kQuotePathColumns) + ": " + refused);
  }
  if (named.kind == ListKind::kPlain) {
    return Held(ReadPlain(node, key, named.path, std::move(bytes)));
  }
  // The check keeps a copy of the bytes; a run holds them once, in the list.
  if (for_the_check_) {
    // The copy has to be taken before the bytes are moved into the list below.
    setting_.files.push_back({named.path, false, bytes, false, {}});
  }
  HeldList list{named.path, {}, CountedListInBytes(std::move(bytes)), {}, {}, {}, {}};
  held.push_back(std::move(list));
  return Held(held.size() - 1);
}

std::size_t SettingLists::ReadPlain(const toml::node& node, std::string_view key, const std::string& path,
                                    std::string bytes) {
  std::vector<HeldList>& held = setting_.table.lists;
  // Nearly every list holds no template mark at all. A run's entries are then taken where
  // they lie, with neither a line nor a column kept of each.
  const bool no_marks = IsPlainEntry(bytes);
  // This short way keeps no line numbers, so when PlainEntryTexts fails the file is read again by
  // ReadPlainList, which can say where the mistake is.
  if (!for_the_check_ && no_marks && PlainEntryTexts(bytes, texts_)) {
    held.push_back({path, {}, ListInBytes(std::move(bytes), texts_), {}, {}, {}, {}});
    return held.size() - 1;
  }
  const PlainList plain = ReadPlainList(bytes);
  // --check-lists reports what is wrong in a list, line by line; a run refuses it.
  if (!plain.error.empty() && !for_the_check_ && plain.error_line == 0) {
    values_.Refuse(node.source(), Quoted(key) + ": " + Quote(path, kQuotePathColumns) + ": " + plain.error);
  }
  if (!plain.error.empty() && !for_the_check_) {
    RefuseInList(path, plain.error_line, plain.error_column, plain.error);
  }
  if (for_the_check_) {
    setting_.files.push_back({path, true, bytes, false, {}});
  }
  // The list is added while still empty because ReadTemplates fills it by its place, and the
  // references it records carry that place as their origin.
  held.push_back({path, {}, {}, {}, {}, {}, {}});
  const std::size_t place = held.size() - 1;
  ReadTemplates(place, plain.entries, no_marks, std::move(bytes));
  return place;
}

void SettingLists::ReadTemplates(std::size_t place, const std::vector<PlainEntry>& entries, bool no_marks,
                                 std::string&& bytes) {
  // This reference stays valid because nothing below appends to table.lists.
  HeldList& list = setting_.table.lists[place];
  // A list plain throughout (a mark, if any, where no entry reads it): its entries are taken where
  // they lie, with nothing parsed.
  if (no_marks ||
      std::all_of(entries.begin(), entries.end(), [](const PlainEntry& entry) { return IsPlainEntry(entry.text); })) {
    texts_.clear();
    for (const PlainEntry& entry : entries) {
      texts_.push_back(entry.text.substr(0, kMaxPlainEntryBytes));
    }
    list.read = ListInBytes(std::move(bytes), texts_);
    return;
  }
  std::vector<std::string_view> views;
  std::vector<EntryTemplate> templates;
  // Weights and templates are stored only when some entry needs them. When stored, they have one
  // element for each entry, in entry order; an empty vector means every weight is 1, or that no
  // entry draws.
  bool weighted = false;
  bool drawing = false;
  bool in_place = true;
  views.reserve(entries.size());
  templates.reserve(entries.size());
  for (const PlainEntry& entry : entries) {
    std::variant<EntryTemplate, EntryError> parsed = ParseEntry(entry.text);
    if (const auto* error = std::get_if<EntryError>(&parsed)) {
      // Both columns count from 1, hence the minus 1: an error at column 3 of an entry that starts
      // at column 5 is at column 7 of the line.
      RefuseInList(list.path, entry.line, entry.column + error->column - 1, error->message);
    }
    auto& made = std::get<EntryTemplate>(parsed);
    for (const TemplateReference& reference : made.References()) {
      const std::size_t column = entry.column + reference.column - 1;
      if (reference.kind == ReferenceKind::kRoll) {
        ParsedRoll roll = ParseRoll(reference.text, {});
        if (const auto* error = std::get_if<RollError>(&roll)) {
          RefuseInList(list.path, entry.line, column, "{{" + reference.text + "}} is no dice: " + error->message);
        }
        list.rolls.push_back({reference.text, std::get<DiceRoll>(roll)});
        continue;
      }
      // The test is against the collected names and not the held lists, as the list referred to
      // may not have been read yet.
      if (std::find(names_.begin(), names_.end(), reference.text) == names_.end()) {
        RefuseInList(list.path, entry.line, column,
                     "{{" + reference.text + "}} names no list of the setting's [lists]" +
                         (names_.empty() ? std::string() : " (" + JoinedNames(names_) + ")"));
      }
      // One reference a pair of lists is enough to find a cycle, and keeps the search small.
      const bool known = std::any_of(references_.begin(), references_.end(), [&](const Reference& other) {
        return other.from == place && other.to == reference.text;
      });
      if (!known) {
        // The place kept is that of the first such reference, and that is where CheckReferences
        // reports a cycle.
        references_.push_back({place, reference.text, entry.line, column});
      }
    }
    weighted = weighted || made.Weight() != 1;
    drawing = drawing || !made.IsPlain();
    // An entry that draws gets an empty text but still takes its position, so texts, weights and
    // templates stay in step.
    const std::string_view text = made.IsPlain() ? made.Text().substr(0, kMaxPlainEntryBytes) : std::string_view();
    // Nearly always the entry is its line, or its line's start before a weight: it is taken
    // where it lies in the file's bytes.
    in_place = in_place && text == entry.text.substr(0, text.size());
    // While in place, the view is taken from the file's bytes and not from made, which is moved
    // away on the next line.
    views.push_back(in_place ? entry.text.substr(0, text.size()) : text);
    templates.push_back(std::move(made));
  }
  if (in_place) {
    list.read = ListInBytes(std::move(bytes), views);
  } else {
    // Escapes changed some entry: the texts are the templates', copied.
    views.clear();
    for (const EntryTemplate& made : templates) {
      // The texts are taken afresh from the templates where they now lie, because the earlier
      // views may refer to made from before its move.
      views.push_back(made.IsPlain() ? made.Text().substr(0, kMaxPlainEntryBytes) : std::string_view());
    }
    list.read = ListOfEntries(views);
  }
  if (weighted) {
    for (const EntryTemplate& made : templates) {
      list.weights.push_back(made.Weight());
    }
  }
  if (drawing) {
    // The templates are moved last, as the texts and weights above are read from them.
    list.templates = std::move(templates);
  }
}

ListSource SettingLists::MadeFrom(const toml::node& node, std::string_view key) {
  const toml::table& table = values_.Table(node, key);
  values_.CheckKeys(table, {"made_from", "order"});
  const toml::node* examples = table.get("made_from");
  if (examples == nullptr) {
    values_.Refuse(node.source(), Quoted(key) + " has no 'made_from': the list of examples names are made from");
  }
  // Without 'order' it is 3; a given one must lie between kMinNameOrder and kMaxNameOrder.
  const std::size_t order = table.contains("order")
                                ? static_cast<std::size_t>(values_.Number(
                                      *table.get("order"), std::string(key) + ".order", kMinNameOrder, kMaxNameOrder))
                                : 3;
  const NamedList named = ResolveListName(values_.Text(*examples, "made_from", 4096, false), folder_);
  // Only a plain list will do: a built-in list reached by the lookup is refused here as well.
  if (named.kind != ListKind::kPlain) {
    values_.Refuse(examples->source(), "'made_from' must be a plain list of examples");
  }
  std::string bytes;
  if (const std::string refused = ReadWholeFile(named.path, bytes); !refused.empty()) {
    if (for_the_check_) {
      return UnreadList(setting_, named.path, true, refused);
    }
    values_.Refuse(examples->source(), "'made_from': " + Quote(named.path, kQuotePathColumns) + ": " + refused);
  }
  const PlainList plain = ReadPlainList(bytes);
  if (!plain.error.empty()) {
    values_.Refuse(examples->source(), "'made_from': " + Quote(named.path, kQuotePathColumns) + ": " + plain.error);
  }
  std::vector<std::string_view> texts;
  for (const PlainEntry& entry : plain.entries) {
    texts.push_back(entry.text);
  }
  std::variant<NameMaker, std::string> maker = LearnNames(texts, order);
  // LearnNames answers with either a maker or the reason it could not make one. The message adds
  // how many examples were found and how many are needed.
  if (const auto* refused = std::get_if<std::string>(&maker)) {
    values_.Refuse(examples->source(), "'made_from': " + Quote(named.path, kQuotePathColumns) + ": " + *refused + " (" +
                                           std::to_string(texts.size()) + " examples; at least " +
                                           std::to_string(kMinNameExamples) + " are needed)");
  }
  // The texts are views into bytes, so the list must be built before the bytes are moved into
  // setting.files.
  HeldList list{named.path, {}, ListOfEntries(texts), {}, {}, {}, std::move(std::get<NameMaker>(maker))};
  if (for_the_check_) {
    setting_.files.push_back({named.path, true, std::move(bytes), false, {}});
  }
  setting_.table.lists.push_back(std::move(list));
  return Held(setting_.table.lists.size() - 1);
}

void SettingLists::CheckReferences() const {
  const std::vector<HeldList>& held = setting_.table.lists;
  // The search gives held.size() when no list has the name. References were checked against the
  // [lists] names as they were read, and ReadNamed has by now given each of those to a held list.
  const auto named = [&held](std::string_view name) {
    return static_cast<std::size_t>(
        std::find_if(held.begin(), held.end(), [name](const HeldList& list) { return list.name == name; }) -
        held.begin());
  };
  // Depth first from each list, the path so far kept to name a cycle by its lists and lines.
  std::vector<const Reference*> path;
  // A lambda cannot call itself by name, so it is passed to itself as self.
  const auto visit = [&](const auto& self, std::size_t list) -> void {
    for (const Reference& reference : references_) {
      if (reference.from != list) {
        continue;
      }
      const std::size_t to = named(reference.to);
      path.push_back(&reference);
      // The reference just added is part of the path, so a list that names itself is found at
      // once. With a -> b and b -> a, the second step leads to a, where the first step starts, and
      // the message reads a -> b -> a with each file and line.
      const auto back = std::find_if(path.begin(), path.end(), [&](const Reference* step) { return step->from == to; });
      if (back != path.end()) {
        std::string cycle = held[(*back)->from].name;
        for (auto step = back; step != path.end(); ++step) {
          cycle += " (" + held[(*step)->from].path + " line " + std::to_string((*step)->line) + ") -> " + (*step)->to;
        }
        RefuseInList(held[reference.from].path, reference.line, reference.column,
                     "{{" + reference.to + "}} leads back to its own list: " + cycle);
      }
      // A chain of exactly kMaxChoiceDepth references passes and one more is refused. The cycle
      // test comes first, so a short cycle is reported as a cycle and not as deep nesting.
      if (path.size() > kMaxChoiceDepth) {
        RefuseInList(
            held[reference.from].path, reference.line, reference.column,
            "{{" + reference.to + "}} nests references more than " + std::to_string(kMaxChoiceDepth) + " deep");
      }
      self(self, to);
      // Taking the step off again keeps the path to the one chain being followed, so two
      // references to the same list from different branches are no cycle.
      path.pop_back();
    }
  };
  // Each list is a starting point, since a cycle need not be reachable from the first one.
  for (std::size_t k = 0; k < held.size(); ++k) {
    visit(visit, k);
  }
}
