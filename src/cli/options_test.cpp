#include "cli/options.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace {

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

// Parsing: one call per test, since getopt keeps state and a refused command line exits.
Options Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "folkforge");
  testing_support::ArgumentVector argv(std::move(words));
  return ParseCommandLine(argv.size(), argv.data());
}

TEST(ParseCommandLineTest, APrepCommandLineGivesEveryField) {
  const Options options = Parse({"3", "--seed=65535", "-n", "2147483647", "--lists", "/", "-f", "csv", "d-bee", "1"});
  ASSERT_TRUE(options.seed.has_value());
  EXPECT_EQ(*options.seed, 65535);
  ASSERT_TRUE(options.lists.has_value());
  EXPECT_EQ(*options.lists, "/");
  EXPECT_EQ(options.choices, (std::vector<std::uint16_t>{3, 9, 1}));
  EXPECT_EQ(options.count, 2147483647U);
  EXPECT_EQ(options.format, SheetFormat::kCsv);
  EXPECT_FALSE(options.log.has_value());
}

TEST(ParseCommandLineTest, AnyIsAChoiceAmongTheOthersAndLineAndMarkdownAreFormats) {
  const Options line = Parse({"any", "2", "-f", "line", "any"});
  EXPECT_EQ(line.choices, (std::vector<std::uint16_t>{kAnyChoice, 2, kAnyChoice}));
  EXPECT_EQ(line.format, SheetFormat::kLine);
  EXPECT_EQ(Parse({"--format=markdown", "any"}).format, SheetFormat::kMarkdown);
}

TEST(ParseCommandLineTest, NoArgumentsIsTheMenuWithDefaults) {
  const Options options = Parse({});
  EXPECT_FALSE(options.seed.has_value());
  EXPECT_FALSE(options.lists.has_value());
  EXPECT_TRUE(options.choices.empty());
  EXPECT_EQ(options.count, 1U);
  EXPECT_EQ(options.format, SheetFormat::kText);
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
  EXPECT_EXIT(Parse({"-f", "md", "1"}), testing::ExitedWithCode(2), "^folkforge: invalid format 'md' ");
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

// Arguments in a usage error: terminal controls and broken UTF-8 escaped, text as given.
TEST(ShownArgumentTest, ControlsAndBytesThatAreNotUtf8AreEscaped) {
  struct Case {
    std::string given;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"male-elf", "male-elf"},
      {"\x1b[2J", R"(\033[2J)"},
      {std::string("a\0b", 3), R"(a\000b)"},
      {"tab\there\n", R"(tab\011here\012)"},
      {"\x7f", R"(\177)"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2"},  // é € and a die
      {std::string("\xc2\x9b") + "2J", R"(\302\2332J)"},  // C1 CSI, a control sequence of its own
      {"\xff\xfe", R"(\377\376)"},                        // never in UTF-8
      {"\xc3", R"(\303)"},                                // cut short
      {"\xc3(", R"(\303()"},                              // not followed by a continuation byte
      {"\xc0\xaf", R"(\300\257)"},                        // overlong '/'
      {"\xed\xa0\x80", R"(\355\240\200)"},                // a surrogate
      {"\xf4\x90\x80\x80", R"(\364\220\200\200)"},        // past U+10FFFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownArgument(c.given), c.shown) << c.shown;
  }
}

}  // namespace
