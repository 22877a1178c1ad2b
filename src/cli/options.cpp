/*
 * Turns argv into an Options value, writes the texts for help and version, and ends the run with
 * status 2 on a command line it cannot take. The work is in two steps because the choices depend
 * on a table that may come from a setting. ParseCommandLine runs first and keeps the CHOICEs as
 * plain words; once the caller has a table, either ShowHelp answers a pending --help or
 * ResolveChoices turns the words into menu numbers. Checks between options sit after the getopt
 * loop, and those that involve CHOICEs or sheet options wait for ResolveChoices. The answers and
 * refusals leave through _exit, so control does not come back from them.
 */
#include "cli/options.h"

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <span>
#include <utility>

#include "console/quote.h"
#include "console/write_all.h"
#include "folkforge/version.h"
#include "generator/table.h"
#include "lists/list_folders.h"
#include "runtime/failure.h"
#include "runtime/program.h"
#include "setting/setting.h"

namespace {

// The choice that draws each sheet's choice.
constexpr std::string_view kAnyWord = "any";

// Values from 256 up lie above every character, so a long option without a letter cannot be
// mistaken for a short one in the switch, nor for an unknown letter in optopt.
constexpr int kLogOption = 256;
constexpr int kCheckListsOption = 257;
constexpr int kFixListOption = 258;
constexpr int kSettingOption = 259;
constexpr int kNoSettingOption = 260;
constexpr int kPrintSettingOption = 261;
constexpr int kNoRepeatsOption = 262;

// Order matters: LongOptionFor returns the first entry with a given value, so "seed" has to stand
// before "s" and "se" for messages to say --seed. Each letter of the short option string also
// needs an entry here, since RefuseOption takes a value without one for an unknown letter. The
// entry of nulls ends the table for getopt_long.
constexpr std::array<option, 16> kLongOptions{{
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"seed", required_argument, nullptr, 's'},
    // --s and --se were --seed before --setting came, and stay it: an exact name wins over
    // the abbreviations. The help names neither.
    {"s", required_argument, nullptr, 's'},
    {"se", required_argument, nullptr, 's'},
    {"lists", required_argument, nullptr, 'l'},
    {"count", required_argument, nullptr, 'n'},
    {"format", required_argument, nullptr, 'f'},
    {"log", required_argument, nullptr, kLogOption},
    {"check-lists", no_argument, nullptr, kCheckListsOption},
    {"fix-list", required_argument, nullptr, kFixListOption},
    {"setting", required_argument, nullptr, kSettingOption},
    {"no-setting", no_argument, nullptr, kNoSettingOption},
    {"print-setting", no_argument, nullptr, kPrintSettingOption},
    {"no-repeats", no_argument, nullptr, kNoRepeatsOption},
    {nullptr, 0, nullptr, 0},
}};

// The status of a usage error.
constexpr int kUsageStatus = 2;

// The numbers the options take.
constexpr std::uint32_t kMaxSeed = std::numeric_limits<std::uint16_t>::max();
// Ten digits long (2147483647), which is as many as ParseNumber accepts after leading zeros.
constexpr std::uint32_t kMaxCount = std::numeric_limits<std::int32_t>::max();

// The help, up to the choices; the numbers go in where "{seed}" and "{count}" stand.
constexpr std::string_view kUsage =
    "Usage: folkforge [OPTION]...\n"
    "  or:  folkforge [OPTION]... CHOICE...\n"
    "Make minor non-player characters for the game master.\n"
    "\n"
    "With no CHOICE, show the menu and make one character sheet for each choice.\n"
    "With one or more CHOICEs (prep mode), write their sheets to standard output\n"
    "and exit: no title, menu, pause or screen clear, and no keys are read.\n"
    "\n"
    "  -s, --seed=N         roll with the seed N (0 to {seed}) instead of the clock\n"
    "                         (prep mode: the system's random source); the same\n"
    "                         seed and the same keys or CHOICEs give the same run\n"
    "  -l, --lists=DIR      read every list from DIR and nowhere else\n"
    "  -n, --count=COUNT    prep mode: make each CHOICE COUNT times in a row\n"
    "                         (1 to {count}, default 1)\n"
    "  -f, --format=FORMAT  prep mode: write the sheets in FORMAT (below)\n"
    "      --log=FILE       append every sheet shown to FILE under a heading that\n"
    "                         names the run's seed (not in prep mode); n at a\n"
    "                         sheet's pause adds a note under it\n"
    "      --check-lists    report where each list is read from and what in it is\n"
    "                         wrong, then exit (with --lists: the lists in DIR)\n"
    "      --fix-list=FILE  rewrite the list FILE to read as its lines show (CR LF\n"
    "                         line ends, the count, no blank lines), keeping the old\n"
    "                         one as FILE~; may be given more than once\n"
    "      --setting=FILE   read the setting FILE: choices, lists and extra sheet\n"
    "                         lines of your own (see below)\n"
    "      --no-setting     read no setting: the built-in choices\n"
    "      --print-setting  write the built-in choices as a setting to start from,\n"
    "                         then exit\n"
    "      --no-repeats     draw no entry of a list again before every entry of it\n"
    "                         has been drawn (a setting's repeats = false)\n"
    "  -h, --help           display this help and exit\n"
    "  -V, --version        output version information and exit\n"
    "\n"
    "CHOICE is a menu number or its word:\n";

// The formats' table of the help: each word, then what it is.
constexpr std::string_view kFormatsHeading = "FORMAT is one of:\n";
constexpr std::size_t kFormatIndent = 2;
constexpr std::size_t kFormatGap = 2;

// The choices' table of the help: numbers and words, down each column first.
constexpr std::size_t kChoiceColumns = 3;
constexpr std::size_t kChoiceIndent = 2;
// A minimum that just fits the longest built-in word: "female-wolfen" has 13 characters, plus the
// 4 that ChoiceTable adds for the number and blanks.
constexpr std::size_t kChoiceCellWidth = 17;

constexpr std::string_view kExamples =
    "\n"
    "Examples:\n"
    "  folkforge -n 6 1 2                  six human men, then six human women\n"
    "  folkforge -s 7 -n 3 male-dwarf      the same three dwarves every time\n"
    "  folkforge -f json -n 100 9 > dbees.jsonl\n"
    "  folkforge -f line -n 12 any         twelve mixed townsfolk, a line each\n"
    "  folkforge -f markdown -n 5 any > inn.md\n"
    "  folkforge --log ~/night.txt         play, and keep every sheet shown\n";

constexpr std::string_view kDumpNote =
    "\n"
    "The dump file ERRORINF.$$$ is written to the current folder.\n"
    "\n"
    "Exit status:\n";

// The help's exit statuses, the run-time errors' numbers from the failure layer.
struct ExitStatusLine {
  unsigned status;
  std::string_view meaning;
};

// A line break inside a meaning carries no indent of its own; HelpText inserts it, so the texts
// here stay free of layout.
constexpr std::array<ExitStatusLine, 7> kExitStatuses{{
    {EXIT_SUCCESS, "success"},
    {EXIT_FAILURE,
     "sheets could not be written (prep mode, --log); a list has a problem\n"
     "(--check-lists) or is not in shape (--fix-list)"},
    {kUsageStatus, "usage error"},
    {kArithmeticOverflow, "a number overflowed"},
    {kNegativeToUnsigned, "a negative number where none may be"},
    {kFileCloseFailed, "a list file could not be closed"},
    {kFileOpenFailed, "a list file could not be opened"},
}};
constexpr std::size_t kStatusIndent = 2;
constexpr std::size_t kStatusWidth = 5;
// Meanings start at column 2 + 5 = 7, so a continuation line at 9 hangs two columns deeper than
// the text it continues.
constexpr std::size_t kStatusFollowIndent = 9;

constexpr std::string_view kCopyright =
    "Copyright (C) 2026 The Folkforge authors.\n"
    "License MIT: the MIT License, in the file LICENSE of the source, in\n"
    "share/doc/folkforge/LICENSE under the prefix of an install (by default\n"
    "/usr/local), and in /usr/share/doc/folkforge/copyright of the Debian package.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// --help and --version answer on standard output, and a lost answer is a failure.
[[noreturn]] void Answer(const std::string& text) {
  // errno is handed over straight after the failed write, before another call can change it.
  if (!WriteStandardOutput(text)) {
    ExitForWriteError(errno);
  }
  // Has to come before _exit, which runs no atexit handlers and flushes no stdio buffers.
  FinishStandardOutput();
  _exit(EXIT_SUCCESS);
}

// The text with each "{name}" replaced by its number.
std::string WithNumbers(std::string_view text,
                        std::initializer_list<std::pair<std::string_view, std::uint32_t>> numbers) {
  std::string filled(text);
  for (const auto& [name, number] : numbers) {
    const std::string mark = "{" + std::string(name) + "}";
    // The search resumes at the start of the number just put in. That cannot loop, because digits
    // hold no "{": "(0 to {seed})" becomes "(0 to 65535)" and the next find moves on.
    for (std::size_t at = 0; (at = filled.find(mark, at)) != std::string::npos;) {
      filled.replace(at, mark.size(), std::to_string(number));
    }
  }
  return filled;
}

std::string FormatTable() {
  std::size_t width = 0;
  // A first pass finds the longest word, so that the second can start every description in the
  // same column. With "markdown" as the longest, that is 2 + 8 + 2 = 12.
  for (const SheetFormat& format : SheetFormats()) {
    width = std::max(width, format.word.size());
  }
  std::string table(kFormatsHeading);
  for (const SheetFormat& format : SheetFormats()) {
    std::string line(kFormatIndent, ' ');
    line += format.word;
    line.resize(kFormatIndent + width + kFormatGap, ' ');
    table += line + std::string(format.help) + "\n";
  }
  return table;
}

std::string ChoiceTable(const Table& run_table) {
  const std::vector<Choice>& choices = run_table.rows;
  // Rounds up, so a last, shorter column still gets its rows: 9 choices give 3 rows, 10 give 4. An
  // empty table gives 0 rows, and the loop below is then skipped before anything is divided by
  // rows.
  const std::size_t rows = (choices.size() + kChoiceColumns - 1) / kChoiceColumns;
  std::string table;
  // A setting's longer words widen the columns.
  std::size_t width = kChoiceCellWidth;
  for (const Choice& choice : choices) {
    // The 4 covers a one-digit number, the blank after it and two blanks before the next column; a
    // two-digit number leaves one blank.
    width = std::max(width, choice.word.size() + 4);
  }
  for (std::size_t row = 0; row < rows; ++row) {
    std::string line;
    // Stepping by rows walks across the columns: with nine choices in 3 rows, the first line shows
    // the entries at 0, 3 and 6.
    for (std::size_t k = row; k < choices.size(); k += rows) {
      // Pads the line to where column k / rows starts. At the least width these are columns 2, 19
      // and 36. Since resize would also cut a longer line, width must cover the longest cell.
      line.resize(kChoiceIndent + (k / rows) * width, ' ');
      line += std::to_string(choices[k].number) + " " + std::string(choices[k].word);
    }
    table += line + "\n";
  }
  return table;
}

// The folders are this run's: the environment's, or the one --lists named before --help.
std::string HelpText(const std::optional<std::string>& lists, const Table& table, const HelpSetting& setting) {
  std::string text = WithNumbers(kUsage, {{"seed", kMaxSeed}, {"count", kMaxCount}});
  text += ChoiceTable(table);
  text += "or any: each sheet's choice drawn at random.\n\n";
  // Three cases: a setting in use is named by its path; one that was refused is shown with the
  // reason, while the table above it lists the built-in choices; with neither, the help says where
  // a setting is looked for.
  if (setting.path != nullptr) {
    text += "The choices are those of the setting\n  " + Quote(*setting.path, kQuotePathColumns) + "\n\n";
  } else if (!setting.refused.empty()) {
    text += "The choices are the built-in ones: the setting cannot be used:\n  " + setting.refused + "\n\n";
  } else {
    text +=
        "The choices are the built-in ones. A setting of your own (choices, lists,\n"
        "extra sheet lines) is read from --setting FILE, else folkforge.toml in the\n"
        "current folder, else $XDG_CONFIG_HOME/folkforge/folkforge.toml (by default\n"
        "~/.config/folkforge/folkforge.toml); folkforge --print-setting writes one.\n\n";
  }
  text += FormatTable() + "\n";
  if (lists) {
    text += "With --lists, every list file is read from\n  " + Quote(*lists, kQuotePathColumns) + "\n";
  } else {
    text +=
        "Without --lists, each list file is read from the first of these folders that\n"
        "holds it:\n";
    for (const std::string& folder : DefaultListFolders()) {
      // An empty folder name stands for the current folder and is spelt out, as a quoted empty
      // string would tell the reader nothing.
      text += "  " + (folder.empty() ? std::string(". (the current folder)") : Quote(folder, kQuotePathColumns)) + "\n";
    }
  }
  text += kExamples;
  text += kDumpNote;
  for (const ExitStatusLine& line : kExitStatuses) {
    std::string number(kStatusIndent, ' ');
    number += std::to_string(line.status);
    number.resize(kStatusIndent + kStatusWidth, ' ');
    std::string meaning(line.meaning);
    // Each step skips the line break and the indent just inserted after it, 1 + 9 characters, and
    // so lands on the first character of the continuation text.
    for (std::size_t at = 0; (at = meaning.find('\n', at)) != std::string::npos; at += 1 + kStatusFollowIndent) {
      meaning.insert(at + 1, kStatusFollowIndent, ' ');
    }
    text += number + meaning + "\n";
  }
  return text;
}

// A decimal number from low to high, digits only; nothing for anything else.
std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t low, std::uint32_t high) {
  if (text.empty()) {
    return std::nullopt;
  }
  // Leading zeros carry no value and must not count towards the length limit below. The last digit
  // is kept, so "000" still reads as 0 and "00000000007" as 7.
  while (text.size() > 1 && text.front() == '0') {
    text.remove_prefix(1);
  }
  // Ten digits are enough for any 32-bit limit, and the cap keeps the sum below 10,000,000,000, so
  // the 64-bit value cannot overflow. In 32 bits, 4294967297 would wrap to 1 and pass the range
  // check.
  if (text.size() > 10) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char ch : text) {
    // Signs, blanks and a trailing letter are refused here, so "+7", " 7" and "7x" give nothing.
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

// Several names may share a value; the first in the table wins, so 's' yields "seed". The name
// check keeps the closing entry of nulls from matching.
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
  // With "--help=x", optopt is 'h', which is in the table, so the message names --help. An unknown
  // letter is not in the table and is shown as a character.
  const option* taken = refused == 0 ? nullptr : LongOptionFor(refused);
  if (refused != 0 && taken == nullptr) {
    UsageError("invalid option -- " + Quoted(std::string(1, static_cast<char>(refused))));
  }
  if (taken != nullptr) {
    UsageError("option '--" + std::string(taken->name) + "' doesn't allow an argument");
  }
  const std::string_view given = index > 0 ? argv[index - 1] : "";
  // Takes what lies between the dashes and any "=". Without an "=", find gives npos, and npos - 2
  // is still so large that substr runs to the end.
  const std::string_view name = given.substr(2, given.find('=') - 2);
  std::vector<std::string_view> matches;
  for (const option& entry : kLongOptions) {
    // getopt_long reports an ambiguous abbreviation and an unknown name alike, so the prefix match
    // is repeated here. "--l=x" gives the name "l", which fits both lists and log and is
    // ambiguous; a name that fits nothing falls through to the last message.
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
  // The message gives the full name from the table even for an abbreviation. Options without a
  // letter can be given in the long form alone, so the cast to char below gets a real letter, such
  // as 'n' for a trailing "-n".
  if (given.starts_with("--") && entry != nullptr) {
    UsageError("option '--" + std::string(entry->name) + "' requires an argument");
  }
  UsageError("option requires an argument -- " + Quoted(std::string(1, static_cast<char>(option_value))));
}

void CheckFolder(const std::string& folder) {
  // stat follows symbolic links, so a link to a folder is accepted.
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) {
    UsageError("--lists: " + Quote(folder, kQuotePathColumns) + ": " + std::strerror(errno));
  }
  if (!S_ISDIR(info.st_mode)) {
    UsageError("--lists: " + Quote(folder, kQuotePathColumns) + ": " + std::strerror(ENOTDIR));
  }
}

// The list tools run alone: a sheet option beside one would be silently ignored.
void CheckListTools(const Options& options, bool sheet_options) {
  // Comes first so that, from here on, at most one tool is asked for and the name chosen below is
  // the right one.
  if (options.check_lists && !options.fix_lists.empty()) {
    UsageError("--check-lists and --fix-list are separate runs; mend first, then check");
  }
  const std::string_view tool = options.check_lists ? "--check-lists" : "--fix-list";
  if (!options.check_lists && options.fix_lists.empty()) {
    return;
  }
  if (!options.choices.empty() || options.log || sheet_options) {
    UsageError(std::string(tool) + " makes no sheets: it takes no CHOICE, --seed, --count, --format or --log");
  }
  if (!options.fix_lists.empty() && options.lists) {
    UsageError("--fix-list takes the files themselves, not --lists");
  }
}

}  // namespace

std::uint16_t ParseChoice(const Table& table, std::string_view text) {
  for (const Choice& choice : table.rows) {
    // The text is compared with the number's plain decimal form instead of being parsed, so "01",
    // "+1" and "1 " match nothing. As 0 is the answer for no match, a row must not carry the
    // number 0.
    if (text == choice.word || text == std::to_string(choice.number)) {
      return choice.number;
    }
  }
  return 0;
}

void UsageError(std::string_view message) {
  (void)WriteAll(STDERR_FILENO, std::string(kProgramName) + ": " + std::string(message) + "\n" + "Try '" +
                                    std::string(kProgramName) + " --help' for more information.\n");
  // The result of the write is dropped: a failed write to standard error leaves nowhere to report
  // it, and the status still tells.
  _exit(kUsageStatus);
}

Options ParseCommandLine(int argc, char** argv) {
  Options options;
  // Stops getopt_long from printing messages of its own; RefuseOption and MissingArgument word
  // them instead.
  opterr = 0;
  // getopt keeps its place in globals, so a second parse in the same process has to start again at
  // the first argument.
  optind = 1;
  int value = 0;
  // A leading ':' tells a missing argument from an unknown option.
  while ((value = getopt_long(argc, argv, ":hVs:l:n:f:", kLongOptions.data(), nullptr)) != -1) {
    switch (value) {
      case 'h':
        // Answered at once, whatever follows, as soon as the table is known.
        options.help = true;
        // Leaves before the checks below and before any CHOICE is collected, so options after
        // --help are not looked at. An error in an option before it has already ended the run.
        return options;
      case 'V':
        Answer(std::string(kProgramName) + " " + std::string(kProgramVersion) + "\n" + std::string(kCopyright));
      case 's': {
        const auto seed = ParseNumber(optarg, 0, kMaxSeed);
        if (!seed) {
          UsageError("invalid seed " + Quoted(optarg) + " (a number from 0 to " + std::to_string(kMaxSeed) + ")");
        }
        // Nothing is lost in the cast, as kMaxSeed is the largest 16-bit value.
        options.seed = static_cast<std::uint16_t>(*seed);
        break;
      }
      case 'l':
        // Checked on each --lists, even one that a later --lists replaces.
        CheckFolder(optarg);
        options.lists = optarg;
        break;
      case 'n': {
        const auto count = ParseNumber(optarg, 1, kMaxCount);
        if (!count) {
          UsageError("invalid count " + Quoted(optarg) + " (a number from 1 to " + std::to_string(kMaxCount) + ")");
        }
        options.count = *count;
        // Kept apart from count because "-n 1" equals the default, and ResolveChoices must still
        // refuse it without a CHOICE.
        options.count_given = true;
        break;
      }
      case 'f': {
        options.format = FindSheetFormat(optarg);
        if (options.format == nullptr) {
          UsageError("invalid format " + Quoted(optarg) + " (" + SheetFormatWords() + ")");
        }
        options.format_given = true;
        break;
      }
      case kLogOption:
        if (*optarg == '\0') {
          UsageError("--log: the file name is empty");
        }
        // A run keeps one log: a second would quietly drop the first.
        if (options.log) {
          UsageError("--log given twice (" + Quote(*options.log, kQuotePathColumns) + ", " +
                     Quote(optarg, kQuotePathColumns) + "); a run keeps one log");
        }
        options.log = optarg;
        break;
      case kCheckListsOption:
        options.check_lists = true;
        break;
      case kFixListOption:
        if (*optarg == '\0') {
          UsageError("--fix-list: the file name is empty");
        }
        options.fix_lists.emplace_back(optarg);
        break;
      case kSettingOption:
        if (*optarg == '\0') {
          UsageError("--setting: the file name is empty");
        }
        // A run reads one setting: a second would quietly drop the first.
        if (options.setting) {
          UsageError("--setting given twice (" + Quote(*options.setting, kQuotePathColumns) + ", " +
                     Quote(optarg, kQuotePathColumns) + "); a run reads one setting");
        }
        options.setting = optarg;
        break;
      case kNoSettingOption:
        options.no_setting = true;
        break;
      case kPrintSettingOption:
        // Answer does not return, so no break is needed and control cannot run on into the next
        // case.
        Answer(PrintedSetting());
      case kNoRepeatsOption:
        options.no_repeats = true;
        break;
      case ':':
        MissingArgument(argv, optind, optopt);
      default:
        RefuseOption(argv, optind, optopt);
    }
  }
  // These checks wait for the end of the loop because the options may come in either order.
  if (options.setting && options.no_setting) {
    UsageError("--setting and --no-setting ask for opposite things; give one");
  }
  // Silently ignored, they would seem to have done something.
  if (!options.fix_lists.empty() && (options.setting || options.no_setting || options.no_repeats)) {
    UsageError("--fix-list mends list files alone: it takes no --setting, --no-setting or --no-repeats");
  }
  if (options.check_lists && options.no_repeats) {
    UsageError("--check-lists draws nothing: it takes no --no-repeats");
  }
  // getopt_long moves the words that are not options to the end of argv, keeping their order, so
  // "3 -n 2 d-bee" leaves 3 and d-bee here. With POSIXLY_CORRECT set, glibc stops at the first
  // such word instead, and everything after it is taken as a CHOICE.
  for (int k = optind; k < argc; ++k) {
    options.choice_words.emplace_back(argv[k]);
  }
  return options;
}

void ShowHelp(const Options& options, const Table& table, const HelpSetting& setting) {
  Answer(HelpText(options.lists, table, setting));
}

// Unlike UsageError, adds no pointer to --help: the fault lies in the setting, not in how the
// command was typed.
void SettingError(std::string_view refused) {
  (void)WriteAll(STDERR_FILENO, std::string(kProgramName) + ": " + std::string(refused) + "\n");
  _exit(kUsageStatus);
}

void ResolveChoices(Options& options, const Table& table) {
  for (const std::string& word : options.choice_words) {
    // Tested before the table is searched, so "any" keeps its meaning even if a row has that word.
    if (word == kAnyWord) {
      // With a total of 0 there is no share to draw by, so the run ends here and not at the first
      // sheet.
      if (table.share_total == 0) {
        UsageError("any draws by the choices' shares, and every share of the setting is 0");
      }
      options.choices.push_back(kAnyChoice);
      continue;
    }
    const std::uint16_t choice = ParseChoice(table, word);
    if (choice == 0) {
      const std::vector<Choice>& rows = table.rows;
      // The sample word is the third row's, or the last row's in a shorter table: with one row,
      // min(2, 0) picks index 0. The table must have at least one row, since size() - 1 would wrap
      // on an empty one.
      UsageError("invalid choice " + Quoted(word) + " (1 to " + std::to_string(rows.size()) + ", a word such as " +
                 rows[std::min<std::size_t>(2, rows.size() - 1)].word + ", or any)");
    }
    options.choices.push_back(choice);
  }
  // Runs before the check for a missing CHOICE, so "--fix-list=a -n 2" is told that the tool makes
  // no sheets, not that --count needs a CHOICE.
  CheckListTools(options, options.seed.has_value() || options.count_given || options.format_given);
  // A seed is left out of this check because it also applies to the menu, while count and format
  // have a use in prep mode alone.
  if (options.choices.empty() && (options.count_given || options.format_given)) {
    UsageError(std::string(options.count_given ? "--count" : "--format") + " needs a CHOICE (prep mode)");
  }
  if (!options.choices.empty() && options.log) {
    UsageError("--log keeps the sheets of the menu; prep mode writes its own to standard output");
  }
}
