#include "cli/options.h"
#include "console/quote.h"
#include "list_tools/check_lists.h"
#include "list_tools/check_setting.h"
#include "list_tools/fix_list.h"
#include "lists/list_folders.h"
#include "prep/prep.h"
#include "runtime/log_file.h"
#include "runtime/program.h"
#include "setting/setting.h"
#include "table/dialogue.h"

namespace {

// What the list check needs of a setting: its name and the lists it reads from files of its own.
CheckedSetting ForTheCheck(const Setting& setting) {
  CheckedSetting checked{SettingHeadingName(setting), {}, {}};
  for (const SettingList& list : setting.lists) {
    if (list.kind != ListKind::kLookUp) {
      checked.lists.push_back({list.path, list.kind == ListKind::kPlain, list.bytes});
    }
  }
  return checked;
}

}  // namespace

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  const Options options = ParseCommandLine(argc, argv);
  if (!options.fix_lists.empty()) {
    return FixLists(options.fix_lists);
  }
  SetListFolders(options.lists ? std::vector<std::string>{*options.lists} : DefaultListFolders());
  if (options.check_lists) {
    const Setting* setting = SettingInUse();
    if (setting == nullptr) {
      return CheckLists();
    }
    CheckedSetting checked = ForTheCheck(*setting);
    return CheckLists(&checked);
  }
  if (!options.choices.empty()) {
    return RunPrep(PrepRun{options.seed, options.choices, options.count, options.format});
  }
  NightLog log;
  if (options.log) {
    if (const std::string refused = log.Open(*options.log); !refused.empty()) {
      UsageError("--log: " + Quote(*options.log, kQuotePathColumns) + ": " + refused);
    }
    if (const Setting* setting = SettingInUse(); setting != nullptr) {
      log.SetSetting(SettingHeadingName(*setting));
    }
  }
  StartProgram();
  RunProgram(DialogueSettings{options.seed, options.log ? &log : nullptr});
  EndProgram(log.Finish());
}
