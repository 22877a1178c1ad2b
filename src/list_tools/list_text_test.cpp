#include "list_tools/list_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list_tools/fix_list.h"

namespace {

TEST(SplitLinesTest, EveryLineEndAsAnEditorShowsIt) {
  const std::vector<ListLine> lines = SplitLines("a\r\nb\nc\r\r\nd");
  ASSERT_EQ(lines.size(), 5U);
  EXPECT_EQ(lines[0].text, "a");
  EXPECT_EQ(lines[0].end, LineEnd::kCrLf);
  EXPECT_EQ(lines[1].end, LineEnd::kLf);
  EXPECT_EQ(lines[2].end, LineEnd::kCr);
  EXPECT_EQ(lines[3].text, "");
  EXPECT_EQ(lines[3].end, LineEnd::kCrLf);
  EXPECT_EQ(lines[4].text, "d");
  EXPECT_EQ(lines[4].end, LineEnd::kNone);
  EXPECT_TRUE(SplitLines("").empty());
  EXPECT_EQ(SplitLines("x\r\n").size(), 1U);
}

TEST(ScreenColumnsTest, ColumnsNotBytes) {
  EXPECT_EQ(ScreenColumns("Ashwood"), 7U);
  EXPECT_EQ(ScreenColumns("\xc3\xa9t\xc3\xa9"), 3U);  // two-byte letters
  EXPECT_EQ(ScreenColumns("e\xcc\x81"), 1U);          // a combining accent
  EXPECT_EQ(ScreenColumns("\xe5\xb1\xb1"), 2U);       // a wide character
  EXPECT_EQ(ScreenColumns("\x1b[31m"), 5U);           // a control shows as one '?'
  EXPECT_EQ(ScreenColumns("caf\xe9"), 4U);            // a stray byte, one mark
}

TEST(QuotedTest, NothingRawOfAControlReachesTheReport) {
  EXPECT_EQ(Quoted("Smith"), "\"Smith\"");
  EXPECT_EQ(Quoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(Quoted("\x1b]2;x\x07"), "\"\\x1B]2;x\\x07\"");
  EXPECT_EQ(Quoted("\xc2\x9b"
                   "caf\xe9 \xc3\xa9"),
            "\"\\xC2\\x9Bcaf\\xE9 \xc3\xa9\"");
  EXPECT_EQ(ShownPath("/usr/share/folkforge"), "/usr/share/folkforge");
  EXPECT_EQ(ShownPath("/my lists"), "\"/my lists\"");
}

TEST(FindListProblemsTest, AListInShapeHasNone) {
  EXPECT_TRUE(FindListProblems("3\r\nAshwood\r\nBrenner\r\nCalloway\r\n", "lastname.lst").empty());
  EXPECT_TRUE(FindListProblems("1\r\nOnly", "lastname.lst").empty());
  EXPECT_TRUE(FindListProblems("2\rA\rB\r", "lastname.lst").empty());          // CR alone throughout works
  EXPECT_TRUE(FindListProblems("  2\r\nA\r\nB\r\n", "lastname.lst").empty());  // blanks before a count are skipped
}

TEST(FindListProblemsTest, ABlankInsideAnEntryIsNoProblemButATabIsAControl) {
  EXPECT_TRUE(FindListProblems("1\r\nvan Dyke\r\n", "lastname.lst").empty());
  const std::vector<ListProblem> found = FindListProblems("1\r\nvan\tDyke\r\n", "lastname.lst");
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].line, 2U);
}

TEST(FindListProblemsTest, TheWidthRuleIsThePersonalityListsOnly) {
  const std::string wide = "1\r\n" + std::string(70, 't') + "\r\n";
  EXPECT_EQ(FindListProblems(wide, "persnlty.lst").size(), 1U);
  EXPECT_TRUE(FindListProblems(wide, "guyname.lst").empty());
}

struct MendCase {
  const char* what;
  std::string in;
  std::string out;
};

TEST(MendListTest, ReadsAsItsLinesShow) {
  const std::vector<MendCase> cases = {
      {"line feeds", "3\nA\nB\nC\n", "3\r\nA\r\nB\r\nC\r\n"},
      {"carriage returns and no last end", "1\rA\rB", "2\r\nA\r\nB\r\n"},
      {"count below the lines", "2\r\nA\r\nB\r\nZzyzx\r\n", "3\r\nA\r\nB\r\nZzyzx\r\n"},
      {"no count line", "Ashwood\r\nBrenner\r\n", "2\r\nAshwood\r\nBrenner\r\n"},
      {"a comment is kept as an entry", "3 # names\r\nA\r\n", "2\r\n3 # names\r\nA\r\n"},
      {"blanks around the count", " \t7 \r\nA\r\n", "1\r\nA\r\n"},
      {"a signed count", "+2\r\nA\r\n", "1\r\nA\r\n"},
      {"empty and blank lines, around blanks", "\r\n2\r\n\r\n  A \r\n \t \r\nB\t\r\n", "2\r\nA\r\nB\r\n"},
      {"only a later number line is an entry", "A\r\n5\r\n", "2\r\nA\r\n5\r\n"},
      {"in shape", "2\r\nA\r\nB\r\n", "2\r\nA\r\nB\r\n"},
      {"a byte order mark before the count",
       "\xEF\xBB\xBF"
       "3\r\nA\r\nB\r\nC\r\n",
       "3\r\nA\r\nB\r\nC\r\n"},
      {"a byte order mark before an entry",
       "\xEF\xBB\xBF"
       "Ash\r\nB\r\n",
       "2\r\nAsh\r\nB\r\n"},
  };
  for (const MendCase& c : cases) {
    const MendedList mended = MendList(c.in);
    EXPECT_EQ(mended.bytes, c.out) << c.what;
    EXPECT_EQ(mended.refused, "") << c.what;
    EXPECT_TRUE(FindListProblems(mended.bytes, "lastname.lst").empty()) << c.what;
  }
}

TEST(MendListTest, NothingToCountOrTooMuchIsRefused) {
  EXPECT_NE(MendList("").refused, "");
  EXPECT_NE(MendList("5\r\n \r\n").refused, "");
  std::string many;
  for (int k = 0; k < 32767; ++k) {
    many += "n" + std::to_string(k) + "\n";
  }
  EXPECT_EQ(MendList(many).refused, "");
  EXPECT_EQ(MendList(many).entries, 32767U);
  EXPECT_NE(MendList(many + "one more\n").refused, "");
}

}  // namespace
