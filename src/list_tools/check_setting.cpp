#include "list_tools/check_setting.h"

#include <algorithm>
#include <map>
#include <set>
#include <variant>

#include "console/quote.h"
#include "dice/roll.h"
#include "generator/table.h"
#include "list_tools/list_text.h"
#include "lists/entry_template.h"
#include "lists/plain_list.h"

namespace {

// What the check says of a list the setting names that could not be read: a run refuses it.
ListProblem Unread(const ListFile& list) {
  if (list.missing) {
    return {0, "missing: a run refuses the setting (status 2); put the file there, or name another in the setting"};
  }
  return {0, "cannot be read: " + list.unread +
                 " (a run refuses the setting, status 2); put a readable list there, or name another in the setting"};
}

// What a list's entries can expand to: the longest in bytes, uncut, and how many there are.
struct Reach {
  std::size_t longest = 0;
  std::uint64_t distinct = 0;
};

// A number with a comma every three digits, as the report writes large ones.
std::string Number(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string text;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (k != 0 && (digits.size() - k) % 3 == 0) {
      text += ',';
    }
    text += digits[k];
  }
  return text;
}

// The setting's plain lists by path, and what each can expand to, worked out once a list,
// following {{name}} through the setting's [lists].
class Expansions {
 public:
  Expansions(const Table& table, const CheckedSetting& setting) : table_(table) {
    for (const ListFile& list : setting.lists) {
      if (list.plain) {
        bytes_.emplace(list.path, &list.bytes);
      }
    }
  }

  // The reach of the plain list at path; problems, when given, gets each entry that can expand
  // past what a sheet shows.
  Reach Of(const std::string& path, std::vector<ListProblem>* problems = nullptr) {
    if (const auto known = reach_.find(path); known != reach_.end() && problems == nullptr) {
      return known->second;
    }
    const auto found = bytes_.find(path);
    // A list drawn while its own reach is worked out leads back to itself: a run refuses that
    // loop when the setting is read, and here it counts for nothing.
    if (found == bytes_.end() || !open_.insert(path).second) {
      return {};
    }
    Reach reach;
    for (const PlainEntry& entry : PlainEntryLines(*found->second)) {
      std::variant<EntryTemplate, EntryError> parsed = ParseEntry(entry.text);
      // The setting's read refuses a mistake in an entry, a name that is no list and a roll
      // that is no dice before the check runs: what is left here parses.
      if (std::holds_alternative<EntryError>(parsed)) {
        continue;
      }
      const EntryTemplate& made = std::get<EntryTemplate>(parsed);
      std::vector<std::size_t> longest;
      std::vector<std::uint64_t> counts;
      for (const TemplateReference& reference : made.References()) {
        const Reach part = OfReference(reference);
        longest.push_back(part.longest);
        counts.push_back(part.distinct);
      }
      const std::size_t bytes = made.LongestExpansion(longest);
      if (problems != nullptr && !made.IsPlain() && bytes > kMaxPlainEntryBytes) {
        problems->push_back({entry.line, "can expand to " + std::to_string(bytes) + " bytes; a sheet shows the first " +
                                             std::to_string(kMaxPlainEntryBytes)});
      }
      reach.longest = std::max(reach.longest, bytes);
      reach.distinct = std::min(reach.distinct + made.CountExpansions(counts), kManyExpansions);
    }
    open_.erase(path);
    reach_[path] = reach;
    return reach;
  }

  // True when an entry of the list at path draws from elsewhere.
  [[nodiscard]] bool Draws(const std::string& path) const {
    const auto found = bytes_.find(path);
    if (found == bytes_.end()) {
      return false;
    }
    const std::vector<PlainEntry> entries = PlainEntryLines(*found->second);
    return std::any_of(entries.begin(), entries.end(), [](const PlainEntry& entry) {
      const std::variant<EntryTemplate, EntryError> parsed = ParseEntry(entry.text);
      const auto* made = std::get_if<EntryTemplate>(&parsed);
      return made != nullptr && !made->IsPlain();
    });
  }

 private:
  // The reach of one {{...}}: a roll gives each value of its range, a name its list's entries.
  Reach OfReference(const TemplateReference& reference) {
    if (reference.kind == ReferenceKind::kRoll) {
      const ParsedRoll roll = ParseRoll(reference.text, {});
      const auto* dice = std::get_if<DiceRoll>(&roll);
      if (dice == nullptr) {
        return {};
      }
      const RollRange range = RangeOfRoll(*dice);
      const std::size_t longest = std::max(std::to_string(range.low).size(), std::to_string(range.high).size());
      return {longest, static_cast<std::uint64_t>(static_cast<std::int64_t>(range.high) - range.low + 1)};
    }
    const auto named = std::find_if(table_.lists.begin(), table_.lists.end(),
                                    [&](const HeldList& list) { return list.name == reference.text; });
    return named == table_.lists.end() ? Reach{} : Of(named->path);
  }

  const Table& table_;
  std::map<std::string, const std::string*> bytes_;
  std::map<std::string, Reach> reach_;
  std::set<std::string> open_;
};

// What the setting's table makes of the list at path, for its heading: the name entries draw
// from it by, and whether names are made from it.
std::string Uses(const Table& table, const std::string& path) {
  std::string uses;
  for (const HeldList& held : table.lists) {
    if (held.path != path) {
      continue;
    }
    if (!held.name.empty()) {
      uses += ", drawn from as {{" + held.name + "}}";
    }
    if (held.maker) {
      uses += ", examples names are made from";
    }
  }
  return uses;
}

}  // namespace

std::string SettingReport(const Table& table, const CheckedSetting& setting, std::size_t& lists,
                          std::size_t& with_problems) {
  std::string report = "setting: " + setting.path + (setting.name.empty() ? "" : " (" + Quoted(setting.name) + ")");
  report += setting.lists.empty() ? ", no lists of its own\n" : "\n";
  Expansions expansions(table, setting);
  for (const ListFile& list : setting.lists) {
    ++lists;
    const std::string shown = Quote(list.path, kQuotePathColumns) + (list.plain ? " (plain)" : "");
    if (list.missing || !list.unread.empty()) {
      report += shown + "\n" + ProblemLines({Unread(list)});
      ++with_problems;
      continue;
    }
    const std::size_t slash = list.path.rfind('/');
    ListJudgement judged =
        list.plain ? JudgePlainList(list.bytes, list.path)
                   : JudgeList(list.bytes, list.path.substr(slash == std::string::npos ? 0 : slash + 1), list.path);
    std::vector<ListProblem>& problems = judged.problems;
    const std::size_t entries = judged.entries;
    report += shown + ", " + std::to_string(entries) + (entries == 1 ? " entry" : " entries");
    if (list.plain) {
      report += Uses(table, list.path);
      if (expansions.Draws(list.path)) {
        const std::uint64_t distinct = expansions.Of(list.path, &problems).distinct;
        report += distinct >= kManyExpansions ? ", more than " + Number(kManyExpansions - 1) + " distinct when drawn"
                                              : ", " + Number(distinct) + " distinct when drawn";
        std::stable_sort(problems.begin(), problems.end(),
                         [](const ListProblem& a, const ListProblem& b) { return a.line < b.line; });
      }
    }
    report += "\n" + ProblemLines(problems);
    with_problems += problems.empty() ? 0 : 1;
  }
  return report;
}
