#include "cli/options.h"

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/write_all.h"
#include "runtime/list_folders.h"

namespace {

constexpr std::string_view kProgramName = "folkforge";

constexpr std::array<std::string_view, 9> kChoiceWords = {
    "male-human", "female-human", "male-elf",    "female-elf",    "male-dwarf",
    "female-dwarf", "male-wolfen", "female-wolfen", "d-bee",
};

constexpr int kLogOption = 256;

constexpr std::array<option, 8> kLongOptions{{
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"seed", required_argument, nullptr, 's'},
    {"lists", required_argument, nullptr, 'l'},
    {"count", required_argument, nullptr, 'n'},
    {"format", required_argument, nullptr, 'f'},
    {"log", required_argument, nullptr, kLogOption},
    {nullptr, 0, nullptr, 0},
}};

constexpr std::string_view kUsage =
    "Usage: folkforge [OPTION]...\n"
    "  or:  folkforge [OPTION]... CHOICE...\n"
    "Make minor non-player characters for the game master.\n"
    "\n"
    "With no CHOICE, show the menu and make one character sheet for each choice.\n"
    "With one or more CHOICEs (prep mode), write their sheets to standard output\n"
    "and exit: no title, menu, pause or screen clear, and no keys are read.\n"
    "\n"
    "  -s, --seed=N         roll with the seed N (0 to 65535) instead of the clock;\n"
    "                         the same seed and the same keys give the same run\n"
    "  -l, --lists=DIR      read every list from DIR and nowhere else\n"
    "  -n, --count=COUNT    prep mode: make each CHOICE COUNT times in a row\n"
    "                         (1 to 2147483647, default 1)\n"
    "  -f, --format=FORMAT  prep mode: text (default), json (JSON Lines) or csv\n"
    "      --log=FILE       append every sheet shown to FILE (not in prep mode)\n"
    "  -h, --help           display this help and exit\n"
    "  -V, --version        output version information and exit\n"
    "\n"
    "CHOICE is a menu number or its word:\n"
    "  1 male-human     4 female-elf     7 male-wolfen\n"
    "  2 female-human   5 male-dwarf     8 female-wolfen\n"
    "  3 male-elf       6 female-dwarf   9 d-bee\n"
    "\n";

constexpr std::string_view kExamples =
    "\n"
    "Examples:\n"
    "  folkforge -n 6 1 2                  six human men, then six human women\n"
    "  folkforge -s 7 -n 3 male-dwarf      the same three dwarves every time\n"
    "  folkforge -f json -n 100 9 > dbees.jsonl\n"
    "  folkforge --log ~/night.txt         play, and keep every sheet shown\n";

constexpr std::string_view kExitStatus =
    "\n"
    "The dump file ERRORINF.$$$ is written to the current folder.\n"
    "\n"
    "Exit status:\n"
    "  0    success\n"
    "  1    sheets could not be written (prep mode, --log)\n"
    "  2    usage error\n"
    "  4    a number overflowed\n"
    "  5    a negative number where none may be\n"
    "  160  a list file could not be closed\n"
    "  162  a list file could not be opened\n";

constexpr std::string_view kVersion =
    "folkforge " FOLKFORGE_VERSION "\n"
    "Copyright (C) 2026 The Folkforge authors.\n"
    "License MIT: the MIT License, in the file LICENSE of the source, in\n"
    "share/doc/folkforge/LICENSE under the prefix of an install (by default\n"
    "/usr/local), and in /usr/share/doc/folkforge/copyright of the Debian package.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// --help and --version answer on standard output, and a lost answer is a failure.
[[noreturn]] void Answer(const std::string& text) {
  if (!WriteAll(STDOUT_FILENO, text) || (close(STDOUT_FILENO) != 0 && errno != EBADF && errno != EINTR)) {
    ExitForWriteError(errno);
  }
  _exit(EXIT_SUCCESS);
}

// The folders are this run's: the environment's, or the one --lists named before --help.
std::string HelpText(const std::optional<std::string>& lists) {
  std::string text(kUsage);
  if (lists) {
    text += "With --lists, every list file is read from\n  " + *lists + "\n";
  } else {
    text += "Without --lists, each list file is read from the first of these folders that\n"
            "holds it:\n";
    for (const std::string& folder : DefaultListFolders()) {
      text += "  " + (folder.empty() ? std::string(". (the current folder)") : folder) + "\n";
    }
  }
  text += kExamples;
  text += kExitStatus;
  return text;
}

// A decimal number from low to high, digits only; nothing for anything else.
std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t low, std::uint32_t high) {
  if (text.empty()) {
    return std::nullopt;
  }
  while (text.size() > 1 && text.front() == '0') {
    text.remove_prefix(1);
  }
  if (text.size() > 10) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') {
      return std::nullopt;
    }
    value = value * 10 + static_cast<unsigned>(ch - '0');
  }
  if (value < low || value > high) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

const option* LongOptionFor(int value) {
  for (const option& entry : kLongOptions) {
    if (entry.name != nullptr && entry.val == value) {
      return &entry;
    }
  }
  return nullptr;
}

// getopt_long is kept quiet so every message has one voice; this names what it refused.
// optopt tells the cases apart: 0 for a long option it could not match (optind is then past
// it), an option's own value for a long option given an argument it does not take, and any
// other character for an unknown letter, perhaps inside a cluster.
[[noreturn]] void RefuseOption(char** argv, int index, int refused) {
  const option* taken = refused == 0 ? nullptr : LongOptionFor(refused);
  if (refused != 0 && taken == nullptr) {
    UsageError("invalid option -- " + Quoted(std::string(1, static_cast<char>(refused))));
  }
  if (taken != nullptr) {
    UsageError("option '--" + std::string(taken->name) + "' doesn't allow an argument");
  }
  const std::string_view given = index > 0 ? argv[index - 1] : "";
  const std::string_view name = given.substr(2, given.find('=') - 2);
  std::vector<std::string_view> matches;
  for (const option& entry : kLongOptions) {
    if (entry.name != nullptr && std::string_view(entry.name).starts_with(name)) {
      matches.emplace_back(entry.name);
    }
  }
  if (matches.size() > 1) {
    std::string message = "option " + Quoted(given.substr(0, given.find('='))) + " is ambiguous; possibilities:";
    for (const std::string_view match : matches) {
      message += " '--" + std::string(match) + "'";
    }
    UsageError(message);
  }
  UsageError("unrecognized option " + Quoted(given));
}

[[noreturn]] void MissingArgument(char** argv, int index, int option_value) {
  const std::string_view given = index > 0 ? argv[index - 1] : "";
  const option* entry = LongOptionFor(option_value);
  if (given.starts_with("--") && entry != nullptr) {
    UsageError("option '--" + std::string(entry->name) + "' requires an argument");
  }
  UsageError("option requires an argument -- " + Quoted(std::string(1, static_cast<char>(option_value))));
}

void CheckFolder(const std::string& folder) {
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) {
    UsageError("--lists: " + folder + ": " + std::strerror(errno));
  }
  if (!S_ISDIR(info.st_mode)) {
    UsageError("--lists: " + folder + ": " + std::strerror(ENOTDIR));
  }
}

}  // namespace

std::string_view ChoiceWord(std::uint16_t choice) {
  return choice >= 1 && choice <= kChoiceWords.size() ? kChoiceWords[choice - 1] : std::string_view();
}

std::uint16_t ParseChoice(std::string_view text) {
  for (std::size_t choice = 1; choice <= kChoiceWords.size(); ++choice) {
    if (text == kChoiceWords[choice - 1] || (text.size() == 1 && text[0] == static_cast<char>('0' + choice))) {
      return static_cast<std::uint16_t>(choice);
    }
  }
  return 0;
}

void UsageError(std::string_view message) {
  (void)WriteAll(STDERR_FILENO, std::string(kProgramName) + ": " + std::string(message) + "\n" +
                              "Try 'folkforge --help' for more information.\n");
  _exit(2);
}

Options ParseCommandLine(int argc, char** argv) {
  Options options;
  bool count_given = false;
  bool format_given = false;
  opterr = 0;
  optind = 1;
  int value = 0;
  // A leading ':' tells a missing argument from an unknown option.
  while ((value = getopt_long(argc, argv, ":hVs:l:n:f:", kLongOptions.data(), nullptr)) != -1) {
    switch (value) {
      case 'h':
        Answer(HelpText(options.lists));
      case 'V':
        Answer(std::string(kVersion));
      case 's': {
        const auto seed = ParseNumber(optarg, 0, 65535);
        if (!seed) {
          UsageError("invalid seed " + Quoted(optarg) + " (a number from 0 to 65535)");
        }
        options.seed = static_cast<std::uint16_t>(*seed);
        break;
      }
      case 'l':
        CheckFolder(optarg);
        options.lists = optarg;
        break;
      case 'n': {
        const auto count = ParseNumber(optarg, 1, 2147483647);
        if (!count) {
          UsageError("invalid count " + Quoted(optarg) + " (a number from 1 to 2147483647)");
        }
        options.count = *count;
        count_given = true;
        break;
      }
      case 'f': {
        const std::string_view format = optarg;
        if (format == "text") {
          options.format = SheetFormat::kText;
        } else if (format == "json") {
          options.format = SheetFormat::kJson;
        } else if (format == "csv") {
          options.format = SheetFormat::kCsv;
        } else {
          UsageError("invalid format " + Quoted(format) + " (text, json or csv)");
        }
        format_given = true;
        break;
      }
      case kLogOption:
        if (*optarg == '\0') {
          UsageError("--log: the file name is empty");
        }
        options.log = optarg;
        break;
      case ':':
        MissingArgument(argv, optind, optopt);
      default:
        RefuseOption(argv, optind, optopt);
    }
  }
  for (int k = optind; k < argc; ++k) {
    const std::uint16_t choice = ParseChoice(argv[k]);
    if (choice == 0) {
      UsageError("invalid choice " + Quoted(argv[k]) + " (1 to 9, or a word such as male-elf)");
    }
    options.choices.push_back(choice);
  }
  if (options.choices.empty() && (count_given || format_given)) {
    UsageError(std::string(count_given ? "--count" : "--format") + " needs a CHOICE (prep mode)");
  }
  if (!options.choices.empty() && options.log) {
    UsageError("--log keeps the sheets of the menu; prep mode writes its own to standard output");
  }
  return options;
}
