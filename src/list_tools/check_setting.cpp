#include "list_tools/check_setting.h"

#include "console/quote.h"
#include "list_tools/list_text.h"

namespace {

// What the check says of a list the setting names that could not be read: a run refuses it.
ListProblem Unread(const CheckedSetting::List& list) {
  if (list.missing) {
    return {0, "missing: a run refuses the setting (status 2); put the file there, or name another in the setting"};
  }
  return {0, "cannot be read: " + list.unread +
                 " (a run refuses the setting, status 2); put a readable list there, or name another in the setting"};
}

}  // namespace

std::string SettingReport(const CheckedSetting& setting, std::size_t& lists, std::size_t& with_problems) {
  std::string report = "setting: " + setting.path + (setting.name.empty() ? "" : " (" + Quoted(setting.name) + ")");
  report += setting.lists.empty() ? ", no lists of its own\n" : "\n";
  for (const CheckedSetting::List& list : setting.lists) {
    ++lists;
    const std::string shown = Quote(list.path, kQuotePathColumns) + (list.plain ? " (plain)" : "");
    if (list.missing || !list.unread.empty()) {
      report += shown + "\n" + ProblemLines({Unread(list)});
      ++with_problems;
      continue;
    }
    const std::size_t slash = list.path.rfind('/');
    const ListJudgement judged =
        list.plain ? JudgePlainList(list.bytes, list.path)
                   : JudgeList(list.bytes, list.path.substr(slash == std::string::npos ? 0 : slash + 1), list.path);
    const std::size_t entries = judged.entries;
    report += shown + ", " + std::to_string(entries) + (entries == 1 ? " entry\n" : " entries\n");
    report += ProblemLines(judged.problems);
    with_problems += judged.problems.empty() ? 0 : 1;
  }
  return report;
}
