#include "list_tools/check_setting.h"

#include "console/quote.h"
#include "list_tools/list_text.h"

std::string SettingReport(const CheckedSetting& setting, std::size_t& lists, std::size_t& with_problems) {
  std::string report = "setting: " + setting.path + (setting.name.empty() ? "" : " (" + Quoted(setting.name) + ")");
  report += setting.lists.empty() ? ", no lists of its own\n" : "\n";
  for (const CheckedSetting::List& list : setting.lists) {
    const std::size_t slash = list.path.rfind('/');
    const ListJudgement judged =
        list.plain ? JudgePlainList(list.bytes, list.path)
                   : JudgeList(list.bytes, list.path.substr(slash == std::string::npos ? 0 : slash + 1), list.path);
    const std::vector<ListProblem>& problems = judged.problems;
    const std::size_t entries = judged.entries;
    report += Quote(list.path, kQuotePathColumns) + (list.plain ? " (plain), " : ", ") + std::to_string(entries) +
              (entries == 1 ? " entry\n" : " entries\n");
    for (const ListProblem& problem : problems) {
      report += problem.line == 0 ? "  " : "  line " + std::to_string(problem.line) + ": ";
      report += problem.text + "\n";
    }
    ++lists;
    with_problems += problems.empty() ? 0 : 1;
  }
  return report;
}
