#include "cli/options.h"
#include "generator/main_flow.h"
#include "prep/prep.h"
#include "runtime/list_folders.h"
#include "runtime/log_file.h"
#include "runtime/program.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  const Options options = ParseCommandLine(argc, argv);
  SetListFolders(options.lists ? std::vector<std::string>{*options.lists} : DefaultListFolders());
  if (!options.choices.empty()) {
    return RunPrep(PrepRun{options.seed, options.choices, options.count, options.format});
  }
  if (options.log) {
    if (const std::string refused = OpenLog(*options.log); !refused.empty()) {
      UsageError("--log: " + ShownArgument(*options.log) + ": " + refused);
    }
  }
  StartProgram();
  RunProgram(DialogueSettings{options.seed});
  EndProgram(FinishLog());
}
