#include "cli/options.h"
#include "console/quote.h"
#include "generator/table.h"
#include "list_tools/check_lists.h"
#include "list_tools/check_setting.h"
#include "list_tools/fix_list.h"
#include "lists/list_folders.h"
#include "prep/prep.h"
#include "runtime/log_file.h"
#include "runtime/program.h"
#include "setting/setting.h"
#include "setting/setting_lookup.h"
#include "table/dialogue.h"

namespace {

// What the list check needs of a setting: its name and the lists it reads from files of its
// own, which it borrows.
CheckedSetting ForTheCheck(const Setting& setting) {
  return CheckedSetting{SettingHeadingName(setting), {}, setting.files, setting.looked_up};
}

// The setting file this run reads: the one named, else the one found; none with --no-setting.
std::optional<std::string> SettingPath(const Options& options) {
  return options.no_setting ? std::nullopt : options.setting ? options.setting : FindSettingFile();
}

}  // namespace

// The map of a run: the command line parsed, the run's table made (the setting's or the
// built-in nine), then one of the four runs: mend lists, check them, prep, or the table.
int main(int argc, char** argv) {
  OpenStandardDescriptors();
  Options options = ParseCommandLine(argc, argv);
  // A list is mended by the rules it is read by: the setting a run here would find tells its
  // plain lists apart, which a count line would change.
  if (!options.fix_lists.empty()) {
    ResolveChoices(options, BuiltInTable());
    FixSetting in_use;
    if (const std::optional<std::string> path = FindSettingFile()) {
      Setting setting;
      in_use.path = *path;
      in_use.refused = ReadSetting(*path, setting, true);
      for (const ListFile& file : setting.files) {
        if (file.plain) {
          in_use.plain.push_back(file.path);
        }
      }
    }
    return FixLists(options.fix_lists, in_use);
  }
  Setting setting;
  const Table* table = &BuiltInTable();
  HelpSetting help;
  if (const std::optional<std::string> path = SettingPath(options)) {
    help.refused = ReadSetting(*path, setting, options.check_lists && !options.help);
    if (help.refused.empty()) {
      table = &setting.table;
      help.path = &setting.path;
    }
  }
  if (options.help) {
    ShowHelp(options, *table, help);
  }
  if (!help.refused.empty()) {
    SettingError(help.refused);
  }
  ResolveChoices(options, *table);
  const bool no_repeats = options.no_repeats || !table->repeats;
  SetListFolders(options.lists ? std::vector<std::string>{*options.lists} : DefaultListFolders());
  if (help.path != nullptr && !options.check_lists) {
    help.refused = FindLookedUpLists(setting);
    if (!help.refused.empty()) {
      SettingError(help.refused);
    }
  }
  if (options.check_lists) {
    if (help.path == nullptr) {
      return CheckLists(*table);
    }
    CheckedSetting checked = ForTheCheck(setting);
    return CheckLists(*table, &checked);
  }
  if (!options.choices.empty()) {
    return RunPrep(*table, PrepRun{options.seed, options.choices, options.count, options.format, no_repeats});
  }
  NightLog log;
  if (options.log) {
    if (const std::string refused = log.Open(*options.log); !refused.empty()) {
      UsageError("--log: " + Quote(*options.log, kQuotePathColumns) + ": " + refused);
    }
    if (help.path != nullptr) {
      log.SetSetting(SettingHeadingName(setting));
    }
  }
  StartProgram();
  RunProgram(*table, DialogueSettings{options.seed, options.log ? &log : nullptr, no_repeats});
  EndProgram(log.Finish());
}
