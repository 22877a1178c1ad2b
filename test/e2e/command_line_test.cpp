// The command line end to end: usage errors, the forms of a valid command line, --help and
// --version, and answers that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_session.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;
using testing_support::PrintTo;
using Args = std::vector<std::string>;

// The second line of a usage error, kept without its line feed because LinesOf strips line feeds.
// A test that compares the whole of standard error has to add "\n" itself.
const std::string kTryHelp = "Try 'folkforge --help' for more information.";

// Cuts the text at each line feed and leaves the line feeds out: "a\n\nb" gives "a", "" and "b",
// and an empty text gives no line at all. "a\n" and "a" give the same result, so a test that cares
// about the final line feed must check the text itself.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end = 0; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    lines.push_back(text.substr(from, end - from));
  }
  // What follows the last line feed is a line too, but nothing is added when the text ends with
  // one. Without the test, "a\n" would count as two lines and the checks on the number of lines
  // would fail.
  if (from < text.size()) {
    lines.push_back(text.substr(from));
  }
  return lines;
}

// A folder with the fixture lists and a regular file, to run in.
class CommandLineTest : public testing::Test {
 protected:
  // The lists go into the folder the program is run in, so a run without --lists finds them in its
  // current folder.
  CommandLineTest() {
    WriteFixtureLists(dir_);
    dir_.Write("regular.txt", "not a folder\n");
  }

  // "@FILE@" in an argument stands for the regular file.
  [[nodiscard]] Args Expanded(Args args) const {
    // The case tables are built without a fixture, so they cannot know the folder's path; it is
    // put in here, just before the run. Only the first "@FILE@" of an argument is replaced, and 6
    // is the length of that mark.
    for (std::string& arg : args) {
      if (const std::size_t at = arg.find("@FILE@"); at != std::string::npos) {
        arg.replace(at, 6, dir_.File("regular.txt"));
      }
    }
    return args;
  }

  // The arguments come from args alone: whatever the caller put in options.args is overwritten.
  // The other options, such as input, env and stdout_path, pass through unchanged.
  [[nodiscard]] RunResult Run(const Args& args, RunOptions options = {}) const {
    options.args = Expanded(args);
    return RunBinary(kProgram, dir_.path(), options);
  }

  // Test bodies are classes derived from this one, so they reach the private folder through here
  // and can look at it but not replace it.
  [[nodiscard]] const TempDir& dir() const { return dir_; }

 private:
  // gtest builds a new fixture for each test, so no two tests share this object, while several
  // runs within one test do share its folder.
  TempDir dir_;
};

// ---------------------------------------------------------------------------------------------
// Usage errors

struct UsageCase {
  const char* what;
  Args args;
  std::string named;  // what the message names; "@FILE@" as in the arguments
};

// WithParamInterface adds just the parameter. TestWithParam would bring in testing::Test a second
// time, as CommandLineTest already derives from it.
class UsageErrorTest : public CommandLineTest, public testing::WithParamInterface<UsageCase> {};

TEST_P(UsageErrorTest, NothingOnStandardOutputTwoLinesOnStandardErrorStatusTwo) {
  const UsageCase& c = GetParam();
  // Keys waiting, in case the program took the command line for the menu's.
  const RunResult result = Run(c.args, RunOptions{.input = "k1\nk0\n"});
  EXPECT_EQ(result.out, "");
  const std::vector<std::string> lines = LinesOf(result.err);
  // Stops the test here if the count is wrong, since the checks below index both lines.
  ASSERT_EQ(lines.size(), 2U) << result.err;
  EXPECT_TRUE(lines[0].starts_with("folkforge: ")) << lines[0];
  // The expected text takes the same path through Expanded as the arguments, as a list of one, so
  // "@FILE@" becomes the very path the program was given. Text without the mark comes back
  // unchanged.
  EXPECT_NE(lines[0].find(Expanded({c.named})[0]), std::string::npos) << lines[0] << " does not name " << c.named;
  EXPECT_EQ(lines[1], kTryHelp);
  EXPECT_TRUE(result.err.ends_with("\n"));
  // LinesOf cuts at line feeds alone, so a first line ending in CR LF would keep its carriage
  // return and still pass the checks above.
  EXPECT_EQ(result.err.find('\r'), std::string::npos);
  EXPECT_EQ(ExitCode(result), 2) << result.err;
  // A refused command line must not leave this file behind in the folder it was run in.
  EXPECT_FALSE(dir().Exists("ERRORINF.$$$"));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Refused, UsageErrorTest,
    testing::Values(
        UsageCase{"choice 0", {"0"}, "'0'"},
        UsageCase{"choice 10", {"10"}, "'10'"},
        UsageCase{"choice minus 1", {"-1"}, "1"},
        UsageCase{"a word that is no choice", {"elf"}, "'elf'"},
        UsageCase{"a choice word in capitals", {"Male-Elf"}, "'Male-Elf'"},
        UsageCase{"a choice with a space", {"1 "}, "'1 '"},
        UsageCase{"an empty choice", {""}, "''"},
        UsageCase{"a good choice then a bad one", {"1", "2", "x"}, "'x'"},
        UsageCase{"seed too large", {"--seed", "70000"}, "70000"},
        UsageCase{"seed one past the largest", {"--seed", "65536"}, "65536"},
        UsageCase{"seed with letters", {"--seed", "12x"}, "12x"},
        UsageCase{"seed missing", {"--seed"}, "--seed"},
        UsageCase{"seed empty", {"--seed=", "1"}, "seed"},
        UsageCase{"short seed negative", {"-s", "-1"}, "-1"},
        UsageCase{"short seed missing", {"1", "-s"}, "s"},
        UsageCase{"no such folder", {"--lists", "/no/such/folder"}, "/no/such/folder"},
        UsageCase{"a regular file for a folder", {"--lists", "@FILE@", "1"}, "@FILE@"},
        UsageCase{"count 0", {"-n", "0"}, "'0'"},
        UsageCase{"count past the largest", {"-n", "2147483648"}, "2147483648"},
        UsageCase{"count with a sign", {"-n", "+2", "1"}, "+2"},
        UsageCase{"count without a choice", {"-n", "3"}, "CHOICE"},
        UsageCase{"format unknown", {"-f", "xml", "1"}, "xml"},
        UsageCase{"format without a choice", {"-f", "json"}, "CHOICE"},
        UsageCase{"log in prep mode", {"--log", "x", "1"}, "--log"},
        UsageCase{"log with an empty name", {"--log="}, "--log"},
        UsageCase{"log that cannot be opened", {"--log", "/no/such/folder/night.txt"}, "/no/such/folder/night.txt"},
        UsageCase{"unknown long option", {"--bogus"}, "--bogus"},
        UsageCase{"unknown short option", {"-x"}, "'x'"},
        // getopt stays on a word while letters of it are left: the message must still name the
        // letter, not the word before it.
        UsageCase{"unknown letter in a cluster after a long option", {"--seed=7", "-x1"}, "'x'"},
        UsageCase{"unknown letter before a known one after a long option", {"--count=2", "-qn2", "1"}, "'q'"},
        UsageCase{"help with an argument", {"--help=1"}, "--help"},
        UsageCase{"version with an argument", {"--version=yes"}, "--version"},
        UsageCase{"an ambiguous abbreviation", {"--l", "x"}, "--l"},
        UsageCase{"a negative number after the end of options", {"--", "-1"}, "'-1'"},
        UsageCase{"an option after the end of options", {"--", "--help"}, "'--help'"}),
    NameByWhat());
// clang-format on

// ---------------------------------------------------------------------------------------------
// Valid forms: each the same run as --seed 7 1 1

struct FormCase {
  const char* what;
  Args args;
};

class ValidFormTest : public CommandLineTest, public testing::WithParamInterface<FormCase> {};

// The expected sheets are not stored: the plain form is run afresh in the same folder and the two
// outputs are compared. The fixed seed is what makes the comparison possible, and a change to the
// sheets' text needs no change here.
TEST_P(ValidFormTest, MakesTheSameSheetsAsThePlainForm) {
  const RunResult plain = Run({"--seed", "7", "1", "1"});
  // These two checks keep the comparison from passing emptily: two runs that both failed, or both
  // printed nothing, would otherwise count as the same.
  ASSERT_EQ(ExitCode(plain), 0) << plain.err;
  ASSERT_NE(plain.out, "");
  const RunResult result = Run(GetParam().args);
  EXPECT_EQ(result.out, plain.out);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ExitCode(result), 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Accepted, ValidFormTest,
    testing::Values(FormCase{"count before the choice", {"-s", "7", "-n", "2", "1"}},
                    FormCase{"count after the choice", {"-s", "7", "1", "-n", "2"}},
                    FormCase{"options after the choice", {"1", "-n", "2", "--seed", "7"}},
                    FormCase{"joined short options", {"-s7", "-n2", "1"}},
                    FormCase{"long options with equals", {"--seed=7", "--count=2", "1"}},
                    FormCase{"long options apart", {"--seed", "7", "--count", "2", "1"}},
                    FormCase{"abbreviated long options", {"--se=7", "--co", "2", "1"}},
                    FormCase{"choice words", {"-s", "7", "male-human", "male-human"}},
                    FormCase{"a number and a word", {"-s", "7", "1", "male-human"}},
                    FormCase{"double dash ends the options", {"-s", "7", "--", "1", "1"}},
                    FormCase{"double dash after a count", {"-s", "7", "-n", "2", "--", "1"}},
                    FormCase{"format text given", {"-s", "7", "-f", "text", "1", "1"}},
                    FormCase{"format text long", {"--format=text", "-s", "7", "-n2", "1"}},
                    FormCase{"the last seed counts", {"-s", "9", "-s", "7", "1", "1"}},
                    FormCase{"the last count counts", {"-s", "7", "-n", "5", "-n", "2", "1"}},
                    FormCase{"seed with leading zeros", {"-s", "007", "1", "1"}},
                    FormCase{"seed with more than ten digits", {"-s", "00000000007", "1", "1"}},
                    FormCase{"count with more than ten digits", {"-s", "7", "-n", "00000000002", "1"}},
                    FormCase{"lists in the current folder", {"-s", "7", "--lists", ".", "1", "1"}},
                    FormCase{"lists with a trailing slash", {"-s", "7", "--lists=./", "1", "1"}}),
    NameByWhat());
// clang-format on

TEST_F(CommandLineTest, DoubleDashThenOneIsPrepMode) {
  // The waiting keys would carry a menu session through, so a program that wrongly opened the menu
  // would show it in its output instead of stalling for input.
  const RunResult result = Run({"--", "1"}, RunOptions{.input = "k1\nk0\n"});
  EXPECT_EQ(ExitCode(result), 0) << result.err;
  EXPECT_TRUE(result.out.starts_with("NAME: ")) << result.out;
  EXPECT_EQ(result.out.find("Choose a Race"), std::string::npos);
}

// As in every GNU tool: with POSIXLY_CORRECT, what follows the first CHOICE is all choices.
TEST_F(CommandLineTest, PosixlyCorrectEndsTheOptionsAtTheFirstChoice) {
  const std::map<std::string, std::string> posix = {{"POSIXLY_CORRECT", "1"}};
  // GNU getopt normally moves options ahead of the other words. With this variable set it stops at
  // "1", so "-n" is taken as a choice and refused, though the same words are a valid form without
  // the variable.
  const RunResult after = Run({"-s", "7", "1", "-n", "2"}, RunOptions{.env = posix});
  EXPECT_EQ(after.out, "");
  EXPECT_EQ(after.err, "folkforge: invalid choice '-n' (1 to 9, a word such as male-elf, or any)\n" + kTryHelp + "\n");
  EXPECT_EQ(ExitCode(after), 2);
  // Options ahead of the first choice still count, so these sheets must equal those of "1 1" made
  // without the variable.
  const RunResult before = Run({"-s", "7", "-n", "2", "1"}, RunOptions{.env = posix});
  EXPECT_EQ(ExitCode(before), 0) << before.err;
  EXPECT_EQ(before.out, Run({"-s", "7", "1", "1"}).out);
}

// Whatever the message, an argument it names never drives the terminal it is read on.
TEST_F(CommandLineTest, AUsageErrorShowsControlsAndBytesThatAreNotUtf8Escaped) {
  struct Case {
    Args args;
    std::string shown;
  };
  // Each escaped byte shows as a backslash and three octal digits: 0x1B as \033, 0xFF as \377. The
  // bytes C2 9B are valid UTF-8, but for the control character U+009B, so both are escaped, as
  // \302\233. Some literals are split because a hex escape runs on over following hex digits:
  // "\xffb" would be one escape, not a byte and a letter.
  const std::vector<Case> cases = {
      {{"\x1b[2J"}, R"('\033[2J')"},
      {{"1",
        "a\xff"
        "b"},
       R"('a\377b')"},
      {{"--x\x1b[2J"}, R"('--x\033[2J')"},
      {{"-\x07"}, R"('\007')"},
      {{"-\xc3"}, R"('\303')"},
      {{"--seed=\x1b"
        "c"},
       R"('\033c')"},
      {{"-n",
        "\xc2\x9b"
        "2J",
        "1"},
       R"('\302\2332J')"},
      {{"-f", "\x1b]2;x\a", "1"}, R"('\033]2;x\007')"},
      {{"--lists", "/no/\x1b[2J"}, R"(/no/\033[2J)"},
      {{"--log", "/no/\x1b[2J/night.txt"}, R"(/no/\033[2J/night.txt)"},
  };
  for (const Case& c : cases) {
    const RunResult result = Run(c.args);
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(ExitCode(result), 2);
    EXPECT_NE(result.err.find(c.shown), std::string::npos) << Printable(result.err);
    // Finding the escaped form does not prove the raw bytes are absent elsewhere in the message,
    // so the whole of it is scanned. Only line feeds and printable ASCII pass; 0x7F and above
    // count as raw, even where they form valid UTF-8.
    const bool raw = std::any_of(result.err.begin(), result.err.end(), [](char ch) {
      const auto byte = static_cast<unsigned char>(ch);
      return (byte < 0x20 && byte != '\n') || byte >= 0x7F;
    });
    EXPECT_FALSE(raw) << Printable(result.err);
  }
}

// ---------------------------------------------------------------------------------------------
// --help and --version

TEST_F(CommandLineTest, HelpFitsEightyColumnsAndNamesEveryOptionAndChoice) {
  const RunResult help = Run({"--help"});
  EXPECT_EQ(ExitCode(help), 0);
  EXPECT_EQ(help.err, "");
  ASSERT_TRUE(help.out.starts_with("Usage: folkforge")) << help.out;
  EXPECT_TRUE(help.out.ends_with("\n"));
  for (const std::string& line : LinesOf(help.out)) {
    // The size is in bytes, which equals columns only for plain one-column characters. A tab is
    // one byte but can take up to eight columns, hence the check that follows.
    EXPECT_LE(line.size(), 80U) << line;
    EXPECT_EQ(line.find('\t'), std::string::npos) << line;
  }
  // clang-format off
  for (const char* named : {"-s, --seed=N", "-l, --lists=DIR", "-n, --count=COUNT", "-f, --format=FORMAT", "--log=FILE",
                            "-h, --help", "-V, --version", "text", "json", "csv", "male-human", "female-human",
                            "male-elf", "female-elf", "male-dwarf", "female-dwarf", "male-wolfen", "female-wolfen",
                            "d-bee", "ERRORINF.$$$"}) {
    // clang-format on
    EXPECT_NE(help.out.find(named), std::string::npos) << named;
  }
  EXPECT_EQ(Run({"-h"}).out, help.out);
  // "--he" is enough because no other long option begins that way, whereas "--l" fits both --lists
  // and --log and is refused as ambiguous.
  EXPECT_EQ(Run({"--he"}).out, help.out);
  // Asked for help, the program answers and does nothing else, whatever follows.
  EXPECT_EQ(Run({"1", "--help", "10"}).out, help.out);
}

struct FoldersCase {
  const char* what;
  Args args;
  // A variable set to "" is to count as unset: an empty XDG_DATA_HOME with HOME=/home/gm must list
  // /home/gm/.local/share/folkforge.
  std::map<std::string, std::string> env;
  std::vector<std::string> shown;      // lines that must be there, in this order; "@DIR@" the folder run in
  std::vector<std::string> not_shown;  // text that must not be there
};

class HelpFoldersTest : public CommandLineTest, public testing::WithParamInterface<FoldersCase> {};

TEST_P(HelpFoldersTest, HelpListsTheFoldersOfThisRun) {
  // Puts the run's folder in place of the first "@DIR@", 5 characters long. It serves the
  // arguments and the lines expected, but not the text in not_shown, which is searched for as
  // written.
  const auto expanded = [this](std::string text) {
    if (const std::size_t at = text.find("@DIR@"); at != std::string::npos) {
      text.replace(at, 5, dir().path());
    }
    return text;
  };
  Args args;
  for (const std::string& arg : GetParam().args) {
    args.push_back(expanded(arg));
  }
  const RunResult help = Run(args, RunOptions{.env = GetParam().env});
  ASSERT_EQ(ExitCode(help), 0);
  std::size_t from = 0;
  for (const std::string& line : GetParam().shown) {
    // The line feeds and the two-space indent make this match a whole line, so a path that is only
    // part of a longer one is not accepted.
    const std::size_t at = help.out.find("\n  " + expanded(line) + "\n", from);
    EXPECT_NE(at, std::string::npos) << expanded(line) << " is not listed (in its place)\n" << help.out;
    // Moves on by one character only, past the line feed in front. The one at the end also opens
    // the next line, so skipping the full match would miss a folder listed directly below. A line
    // not found leaves the position alone, and the remaining lines are still checked.
    from = at == std::string::npos ? from : at + 1;
  }
  for (const std::string& text : GetParam().not_shown) {
    EXPECT_EQ(help.out.find(text), std::string::npos) << text;
  }
}

const Args kHelp = {"--help"};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Environments, HelpFoldersTest,
    testing::Values(
        FoldersCase{"data home", kHelp, {{"XDG_DATA_HOME", "/some/abs/path"}}, {". (the current folder)", "/some/abs/path/folkforge"}, {}},
        FoldersCase{"data home with a trailing slash", kHelp, {{"XDG_DATA_HOME", "/some/abs/path/"}}, {"/some/abs/path/folkforge"}, {"path//folkforge"}},
        FoldersCase{"home without data home", kHelp, {{"XDG_DATA_HOME", ""}, {"HOME", "/home/gm"}}, {". (the current folder)", "/home/gm/.local/share/folkforge"}, {}},
        FoldersCase{"data dirs in their order", kHelp, {{"XDG_DATA_HOME", "/home/gm/data"}, {"XDG_DATA_DIRS", "/first/share:relative/share:/second/share/"}},
                    {". (the current folder)", "/home/gm/data/folkforge", "/first/share/folkforge", "/second/share/folkforge"}, {"relative/share"}},
        FoldersCase{"default data dirs", kHelp, {{"XDG_DATA_DIRS", ""}}, {"/usr/local/share/folkforge", "/usr/share/folkforge"}, {}},
        FoldersCase{"lists named before help", {"--lists", "@DIR@", "--help"}, {{"XDG_DATA_HOME", "/some/abs/path"}}, {"@DIR@"}, {"(the current folder)", "/some/abs/path"}},
        FoldersCase{"controls in a folder's name", kHelp, {{"XDG_DATA_HOME", "/gm\x1b]2;x\a\x1b[2J"}}, {"/gm\\033]2;x\\007\\033[2J/folkforge"}, {"\x1b", "\a"}}),
    NameByWhat());
// clang-format on

TEST_F(CommandLineTest, VersionNamesTheProgramTheCopyrightAndTheLicence) {
  const RunResult version = Run({"--version"});
  EXPECT_EQ(ExitCode(version), 0);
  EXPECT_EQ(version.err, "");
  const std::vector<std::string> lines = LinesOf(version.out);
  ASSERT_GE(lines.size(), 2U) << version.out;
  // Compared whole, so a new version number has to be entered here too.
  EXPECT_EQ(lines[0], "folkforge 1.0");
  bool copyright = false;
  for (const std::string& line : lines) {
    copyright = copyright || line.starts_with("Copyright");
    EXPECT_LE(line.size(), 80U) << line;
  }
  EXPECT_TRUE(copyright) << version.out;
  EXPECT_NE(version.out.find("MIT"), std::string::npos) << version.out;
  EXPECT_TRUE(version.out.ends_with("\n"));
  EXPECT_EQ(Run({"-V"}).out, version.out);
}

struct AnswerCase {
  const char* what;
  Args args;
};

class LostAnswerTest : public CommandLineTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(LostAnswerTest, AnAnswerThatCannotBeWrittenIsAFailure) {
  // On Linux, writing to /dev/full fails with "no space left". An answer this short can sit in an
  // output buffer, so the failure may appear only when that is flushed; a program that checked
  // nothing after printing would end with status 0.
  const RunResult result = Run(GetParam().args, RunOptions{.stdout_path = "/dev/full"});
  EXPECT_NE(ExitCode(result), 0) << "the answer was lost, and the program said it succeeded";
  // One line without the hint to try --help, since the command line itself was right. The reason
  // is the system's English text for ENOSPC, so the comparison depends on the language of the run.
  EXPECT_EQ(result.err, "folkforge: write error: No space left on device\n");
}

INSTANTIATE_TEST_SUITE_P(ToAFullDisk, LostAnswerTest,
                         testing::Values(AnswerCase{"help", {"--help"}}, AnswerCase{"short help", {"-h"}},
                                         AnswerCase{"version", {"--version"}}),
                         NameByWhat());

}  // namespace
