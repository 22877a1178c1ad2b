#include "cli/options.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "generator/table.h"
#include "support/test_support.h"

namespace {

// A choice of the built-in nine.
std::uint16_t ParseChoice(std::string_view text) { return ::ParseChoice(BuiltInTable(), text); }

TEST(ChoiceTest, EveryChoiceParsesFromItsWordAndItsNumber) {
  const std::vector<std::string> words = {"male-human",   "female-human", "male-elf",      "female-elf", "male-dwarf",
                                          "female-dwarf", "male-wolfen",  "female-wolfen", "d-bee"};
  for (std::uint16_t choice = 1; choice <= 9; ++choice) {
    SCOPED_TRACE(choice);
    EXPECT_EQ(ParseChoice(words[choice - 1U]), choice);
    EXPECT_EQ(ParseChoice(std::to_string(choice)), choice);
  }
}

TEST(ChoiceTest, AnythingElseIsNoChoice) {
  for (const std::string_view text :
       {std::string_view("0"), std::string_view("10"), std::string_view("Male-Human"), std::string_view(""),
        std::string_view("1 "), std::string_view(" 1"), std::string_view("01"), std::string_view("+1"),
        std::string_view("-1"), std::string_view("male"), std::string_view("male-humans"),
        std::string_view("male_human"), std::string_view("D-BEE"), std::string_view("d-bee\n"),
        std::string_view("1\0", 2), std::string_view("\0", 1), std::string_view("9x"), std::string_view("male-elf ")}) {
    EXPECT_EQ(ParseChoice(text), 0) << "'" << text << "'";
  }
}

// The command line parsed alone: one call per test, since getopt keeps state and a refused
// command line exits.
Options ParseOnly(std::vector<std::string> words) {
  words.insert(words.begin(), "folkforge");
  testing_support::ArgumentVector argv(std::move(words));
  return ParseCommandLine(argv.size(), argv.data());
}

// Parsed, then answered or resolved against the built-in nine, as main does without a setting.
Options Parse(std::vector<std::string> words) {
  Options options = ParseOnly(std::move(words));
  if (options.help) {
    ShowHelp(options, BuiltInTable(), {});
  }
  ResolveChoices(options, BuiltInTable());
  return options;
}

// The parser reads no file and knows no table: a setting named is only named, and the CHOICEs
// stay words until the run's table is known.
TEST(ParseCommandLineTest, ParsingReadsNothing) {
  const Options options = ParseOnly({"--setting", "/no/such/setting.toml", "--no-repeats", "male-orc", "3"});
  EXPECT_EQ(options.setting, "/no/such/setting.toml");
  EXPECT_TRUE(options.no_repeats);
  EXPECT_EQ(options.choice_words, (std::vector<std::string>{"male-orc", "3"}));
  EXPECT_TRUE(options.choices.empty());
  EXPECT_TRUE(ParseOnly({"-s", "1", "--help", "--bogus"}).help) << "help is answered whatever follows";
}

TEST(ParseCommandLineTest, APrepCommandLineGivesEveryField) {
  const Options options = Parse({"3", "--seed=65535", "-n", "2147483647", "--lists", "/", "-f", "csv", "d-bee", "1"});
  ASSERT_TRUE(options.seed.has_value());
  EXPECT_EQ(*options.seed, 65535);
  ASSERT_TRUE(options.lists.has_value());
  EXPECT_EQ(*options.lists, "/");
  EXPECT_EQ(options.choices, (std::vector<std::uint16_t>{3, 9, 1}));
  EXPECT_EQ(options.count, 2147483647U);
  EXPECT_EQ(options.format->word, "csv");
  EXPECT_FALSE(options.log.has_value());
}

TEST(ParseCommandLineTest, AnyIsAChoiceAmongTheOthersAndLineAndMarkdownAreFormats) {
  const Options line = Parse({"any", "2", "-f", "line", "any"});
  EXPECT_EQ(line.choices, (std::vector<std::uint16_t>{kAnyChoice, 2, kAnyChoice}));
  EXPECT_EQ(line.format->word, "line");
  EXPECT_EQ(Parse({"--format=markdown", "any"}).format->word, "markdown");
  // Every row of the format table is a word -f takes.
  for (const SheetFormat& format : SheetFormats()) {
    EXPECT_EQ(Parse({"-f", std::string(format.word), "1"}).format, &format) << format.word;
  }
}

TEST(ParseCommandLineTest, NoArgumentsIsTheMenuWithDefaults) {
  const Options options = Parse({});
  EXPECT_FALSE(options.seed.has_value());
  EXPECT_FALSE(options.lists.has_value());
  EXPECT_TRUE(options.choices.empty());
  EXPECT_EQ(options.count, 1U);
  EXPECT_EQ(options.format->word, "text");
  EXPECT_FALSE(options.log.has_value());
}

TEST(ParseCommandLineTest, TheMenuWithALogAndASeed) {
  const Options options = Parse({"--log", "night.txt", "-s0"});
  ASSERT_TRUE(options.seed.has_value());
  EXPECT_EQ(*options.seed, 0);
  EXPECT_EQ(options.log, "night.txt");
  EXPECT_TRUE(options.choices.empty());
}

// Death tests run the parse in a child; each is one cheap fork. The refusals are the end-to-end
// usage-error table's.
TEST(ParseCommandLineDeathTest, AnyAndTheNewFormatsAreSpeltExactly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(Parse({"Any"}), testing::ExitedWithCode(2), "^folkforge: invalid choice 'Any' ");
  EXPECT_EXIT(Parse({"-f", "md", "1"}), testing::ExitedWithCode(2),
              "^folkforge: invalid format 'md' \\(text, json, csv, line or markdown\\)\n");
  EXPECT_EXIT(Parse({"--log", "a", "--log=b"}), testing::ExitedWithCode(2), "^folkforge: --log given twice \\(a, b\\)");
}

TEST(ParseCommandLineDeathTest, HelpAndVersionExitZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The answer goes nowhere, so that it does not land among the test's own output.
  const auto quietly = [](std::vector<std::string> words) {
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, STDOUT_FILENO);
    Parse(std::move(words));
  };
  EXPECT_EXIT(quietly({"--help"}), testing::ExitedWithCode(0), "^$");
  EXPECT_EXIT(quietly({"--version"}), testing::ExitedWithCode(0), "^$");
}

}  // namespace
