#include "cli/options.h"
#include "console/quote.h"
#include "list_tools/check_lists.h"
#include "list_tools/fix_list.h"
#include "lists/list_folders.h"
#include "prep/prep.h"
#include "runtime/log_file.h"
#include "runtime/program.h"
#include "table/dialogue.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  const Options options = ParseCommandLine(argc, argv);
  if (!options.fix_lists.empty()) {
    return FixLists(options.fix_lists);
  }
  SetListFolders(options.lists ? std::vector<std::string>{*options.lists} : DefaultListFolders());
  if (options.check_lists) {
    return CheckLists();
  }
  if (!options.choices.empty()) {
    return RunPrep(PrepRun{options.seed, options.choices, options.count, options.format});
  }
  NightLog log;
  if (options.log) {
    if (const std::string refused = log.Open(*options.log); !refused.empty()) {
      UsageError("--log: " + Quote(*options.log, kQuotePathColumns) + ": " + refused);
    }
  }
  StartProgram();
  RunProgram(DialogueSettings{options.seed, options.log ? &log : nullptr});
  EndProgram(log.Finish());
}
