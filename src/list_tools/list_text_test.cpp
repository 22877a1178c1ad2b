#include "list_tools/list_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list_tools/fix_list.h"
#include "lists/list_pick.h"

namespace {

TEST(SplitLinesTest, EveryLineEndAsAnEditorShowsIt) {
  const std::vector<ListLine> lines = SplitLines("a\r\nb\nc\r\r\nd");
  ASSERT_EQ(lines.size(), 5U);
  EXPECT_EQ(lines[0].text, "a");
  EXPECT_EQ(lines[0].end, LineEnd::kCrLf);
  EXPECT_EQ(lines[1].end, LineEnd::kLf);
  EXPECT_EQ(lines[1].start, 3U);
  EXPECT_EQ(lines[2].end, LineEnd::kCr);
  EXPECT_EQ(lines[3].text, "");
  EXPECT_EQ(lines[3].end, LineEnd::kCrLf);
  EXPECT_EQ(lines[4].text, "d");
  EXPECT_EQ(lines[4].end, LineEnd::kNone);
  EXPECT_TRUE(SplitLines("").empty());
  EXPECT_EQ(SplitLines("x\r\n").size(), 1U);
}

// The entries of a mended list's lines, as an editor shows them.
std::vector<std::string> MendedLines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (const ListLine& line : SplitLines(bytes)) {
    lines.emplace_back(line.text);
  }
  lines.erase(lines.begin());
  return lines;
}

// The first problem on a line that says fault, or "" when none does.
std::string ProblemOn(const ListJudgement& judged, std::size_t line, const std::string& fault) {
  for (const ListProblem& problem : judged.problems) {
    if (problem.line == line && problem.text.find(fault) != std::string::npos) {
      return problem.text;
    }
  }
  return "";
}

std::string Described(const ListJudgement& judged) {
  std::string text;
  for (const ListProblem& problem : judged.problems) {
    text += "  line " + std::to_string(problem.line) + ": " + problem.text + "\n";
  }
  return text;
}

struct AgreementCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> draws;  // what a run draws: draw 1 to the count
  std::size_t line;                // where the check names the fault
  std::string fault;               // part of what it says there; "" for a list in shape
  std::string mended;              // what the mend leaves; "" when it leaves the file as it is
};

// What a run draws, what the check says and what the mend leaves, for one list at a time: the
// check agrees with the reader, and a mend never leaves an entry that draws empty.
TEST(ReaderAgreementTest, TheCheckAndTheMendFollowWhatARunDraws) {
  const std::string abc = "3\r\nAlpha\r\nBeta\r\nGamma\r\n";
  const std::string x80(80, 'x');
  // clang-format off
  const std::vector<AgreementCase> cases = {
      {"in shape", abc, {"Alpha", "Beta", "Gamma"}, 0, "", abc},
      {"the old end-of-file mark after the last line", abc + "\x1a", {"Alpha", "Beta", "Gamma"}, 0, "", abc},
      {"a Ctrl-Z inside a line", "2\r\nAlpha\x1a" "Beta\r\nGamma\r\n", {"Alpha", "Beta"}, 2, "a Ctrl-Z at byte 6", abc},
      {"a Ctrl-Z ending a line", "3\r\nAlpha\x1a\r\nBeta\r\nGamma\r\n", {"Alpha", "", "Beta"}, 2, "a Ctrl-Z at byte 6", abc},
      {"a count line of 81 characters", std::string(80, '0') + "3\r\nAlpha\r\nBeta\r\nGamma\r\n", {}, 1,
       "the count runs to 80 characters or more: a run takes the count from its first 80, as 0,", abc},
      {"a count line of exactly 80 characters", std::string(79, '0') + "1\r\nAlpha\r\n", {""}, 1,
       "the count runs to 80 characters or more: a run takes the count from its first 80, as 1,", "1\r\nAlpha\r\n"},
      {"a blank between the sign and the count", "+ 2\r\nAlpha\r\nBeta\r\n", {}, 1, "has a blank after its sign",
       "2\r\nAlpha\r\nBeta\r\n"},
      {"a zero byte in an entry", std::string("2\r\nAl\0pha\r\nBeta\r\n", 16), {"Al", "Beta"}, 2, "a zero byte at byte 3",
       "2\r\nAlpha\r\nBeta\r\n"},
      {"a trailing empty line", abc + "\r\n", {"Alpha", "Beta", "Gamma"}, 5, "empty line, which no draw reaches; delete it", abc},
      {"a trailing empty line and the count above", "4" + abc.substr(1) + "\r\n", {"Alpha", "Beta", "Gamma", ""}, 1,
       "the count 4 is above the 3 entries, so a draw can give an empty name; set the count to 3", abc},
      {"line feeds alone", "3\nAlpha\nBeta\nGamma\n", {"AlphaBetaGamma", "", ""}, 1, "line feed alone", abc},
      {"no count line", "Alpha\r\nBeta\r\n", {"Beta", "", "", "", "", "", "", "", "", ""}, 1,
       "no count line: 'Alpha' stands where the number of entries belongs and is read as the count 10",
       "2\r\nAlpha\r\nBeta\r\n"},
      {"a count above the lines", "5\r\nAlpha\r\nBeta\r\nGamma\r\n", {"Alpha", "Beta", "Gamma", "", ""}, 1,
       "above the 3 entries", abc},
      {"a count below the lines", "2\r\nAlpha\r\nBeta\r\nGamma\r\n", {"Alpha", "Beta"}, 4,
       "never drawn: the count is 2 but 3 entries follow it; set the count to 3", abc},
      {"an empty line inside", "3\r\nAlpha\r\n\r\nBeta\r\nGamma\r\n", {"Alpha", "", "Beta"}, 3,
       "empty line, a draw gives an empty name; delete it", abc},
      {"a blank after the count", "3 \r\nAlpha\r\nBeta\r\nGamma\r\n", {"", "Alpha", "Beta"}, 1, "blanks after the count", abc},
      {"text after the count", "3 # names\r\nAlpha\r\nBeta\r\n", {"# names", "Alpha", "Beta"}, 1,
       "text after the count ('# names')", "3\r\n3 # names\r\nAlpha\r\nBeta\r\n"},
      {"a line of exactly 80 bytes", "2\r\n" + x80 + "\r\nBeta\r\n", {x80, ""}, 2,
       "80 bytes, 80 or more: it reads as 2 entries, the last one empty,", ""},
      {"a byte order mark before the count", "\xEF\xBB\xBF" + abc, {"Alpha", "Beta", "Gamma"}, 0, "", abc},
      {"a byte order mark before an entry", "\xEF\xBB\xBF" "Alpha\r\nBeta\r\n", {"Beta", "", "", "", "", "", "", "", "", ""}, 1,
       "byte order mark", "2\r\nAlpha\r\nBeta\r\n"},
      {"a count of 0", "0\r\nAlpha\r\n", {}, 1, "outside 1 to 32767", "1\r\nAlpha\r\n"},
      {"a count above 32767", "40000\r\nAlpha\r\n", {}, 1, "outside 1 to 32767 (a run reads it as -25536)", "1\r\nAlpha\r\n"},
      {"a count that is no number", "3x\r\nAlpha\r\nBeta\r\n", {"Alpha", "Beta", ""}, 1, "not a well-formed number",
       "3\r\n3x\r\nAlpha\r\nBeta\r\n"},
      {"an empty file", "", {}, 1, "holds no count and no entry", ""},
      {"a count and nothing after it", "2\r\n", {"", ""}, 1, "no entry follows the count", ""},
      {"trailing blanks", "2\r\nSmith  \r\nBeta\r\n", {"Smith  ", "Beta"}, 2, "blanks after 'Smith'", "2\r\nSmith\r\nBeta\r\n"},
      {"a repeated entry", "3\r\nAra\r\nBel\r\nAra\r\n", {"Ara", "Bel", "Ara"}, 4, "repeats line 2 ('Ara')",
       "3\r\nAra\r\nBel\r\nAra\r\n"},
  };
  // clang-format on
  for (const AgreementCase& c : cases) {
    const ListReading run = ReadListAsARun(c.bytes);
    EXPECT_EQ(run.entries, c.draws) << c.what;
    const ListJudgement judged = JudgeList(c.bytes, "lastname.lst");
    if (c.fault.empty()) {
      EXPECT_TRUE(judged.problems.empty()) << c.what << "\n" << Described(judged);
    } else {
      EXPECT_NE(ProblemOn(judged, c.line, c.fault), "") << c.what << "\n" << Described(judged);
    }
    const MendedList mended = MendList(c.bytes);
    if (c.mended.empty()) {
      EXPECT_NE(mended.refused, "") << c.what;
      continue;
    }
    EXPECT_EQ(mended.refused, "") << c.what;
    EXPECT_EQ(mended.bytes, c.mended) << c.what;
    // What the mend leaves draws every line it shows, none of them empty.
    EXPECT_EQ(ReadListAsARun(mended.bytes).entries, MendedLines(mended.bytes)) << c.what;
    const ListJudgement again = JudgeList(mended.bytes, "lastname.lst");
    if (c.fault.find("repeats") == std::string::npos) {
      EXPECT_TRUE(again.problems.empty()) << c.what << "\n" << Described(again);
    }
  }
}

// The count a check advises is the count the entries left after its other remedies need.
TEST(ReaderAgreementTest, NoTwoRemediesDisagree) {
  const ListJudgement judged = JudgeList("3\r\nAlpha\r\nBeta\r\nGamma\r\n\r\n", "lastname.lst");
  ASSERT_EQ(judged.problems.size(), 1U) << Described(judged);
  EXPECT_EQ(judged.entries, 3U);
  for (const std::string bytes : {"4\r\nA\r\nB\r\nC\r\n\r\n", "2\r\nA\r\n \r\nB\r\nC\r\n"}) {
    const ListJudgement counted = JudgeList(bytes, "lastname.lst");
    for (const ListProblem& problem : counted.problems) {
      EXPECT_EQ(problem.text.find("set the count to 4"), std::string::npos) << bytes << "\n" << Described(counted);
    }
  }
}

TEST(JudgeListTest, ABlankInsideAnEntryIsNoProblemButATabIsAControl) {
  EXPECT_TRUE(JudgeList("1\r\nvan Dyke\r\n", "lastname.lst").problems.empty());
  const ListJudgement judged = JudgeList("1\r\nvan\tDyke\r\n", "lastname.lst");
  ASSERT_EQ(judged.problems.size(), 1U);
  EXPECT_NE(ProblemOn(judged, 2, "control character 0x09 at byte 4"), "");
  EXPECT_TRUE(JudgeList("2\rA\rB\r", "lastname.lst").problems.empty());          // CR alone throughout works
  EXPECT_TRUE(JudgeList("  2\r\nA\r\nB\r\n", "lastname.lst").problems.empty());  // blanks before a count are skipped
}

// A trait of 67 columns fills the sheet's line of 80 exactly; one more is too wide.
TEST(JudgeListTest, TheWidthRuleIsThePersonalityListsOnlyAndEndsAtTheSheetsWidth) {
  EXPECT_TRUE(JudgeList("1\r\n" + std::string(67, 't') + "\r\n", "persnlty.lst").problems.empty());
  const std::string wide = "1\r\n" + std::string(68, 't') + "\r\n";
  EXPECT_NE(ProblemOn(JudgeList(wide, "persnlty.lst"), 2, "take 81 columns, more than the 80 of a sheet line"), "");
  EXPECT_TRUE(JudgeList(wide, "guyname.lst").problems.empty());
}

// The reader hands out 80 bytes at a time: a character that starts before byte 81 and ends
// after it is cut, whichever of its bytes the cut falls after.
TEST(JudgeListTest, ACharacterCutAtTheEightiethByteIsNamed) {
  const std::string die = "\xf0\x9f\x8e\xb2";
  for (const std::size_t before : {77U, 78U, 79U}) {
    const std::string bytes = "1\r\n" + std::string(before, 'a') + die + "b\r\n";
    EXPECT_NE(ProblemOn(JudgeList(bytes, "lastname.lst"), 2, "th byte cuts a UTF-8 character in two"), "") << before;
  }
  // Whole before the cut, or after it: a long line, but no character cut.
  for (const std::size_t before : {76U, 80U}) {
    const std::string bytes = "1\r\n" + std::string(before, 'a') + die + "b\r\n";
    const ListJudgement judged = JudgeList(bytes, "lastname.lst");
    EXPECT_EQ(ProblemOn(judged, 2, "cuts"), "") << before;
    EXPECT_NE(ProblemOn(judged, 2, "80 or more"), "") << before;
  }
}

// Entry text in a report is cut, so that a report stays readable whatever the lines hold.
TEST(JudgeListTest, LongRepeatedLinesGiveAShortReport) {
  std::string bytes = "8\r\n";
  for (int k = 0; k < 8; ++k) {
    bytes += std::string(1'000'000, 'r') + "\r\n";
  }
  const ListJudgement judged = JudgeList(bytes, "lastname.lst");
  std::size_t size = 0;
  for (const ListProblem& problem : judged.problems) {
    size += problem.text.size();
    EXPECT_LT(problem.text.size(), 400U) << problem.text.substr(0, 200);
  }
  EXPECT_LT(size, 8000U);
}

TEST(MendListTest, WhatChangedIsListed) {
  const MendedList mended = MendList("\xEF\xBB\xBF 2 \n\r\n  Ash wood \nBren\x1aner\n\x1a");
  EXPECT_EQ(mended.bytes, "3\r\nAsh wood\r\nBren\r\nner\r\n");
  EXPECT_EQ(mended.changes, (std::vector<std::string>{
                                "the byte order mark dropped", "the end-of-file mark (Ctrl-Z) dropped",
                                "line ends made CR LF", "the count 2 \xE2\x86\x92 3", "1 empty or blank line dropped",
                                "blanks trimmed on 1 line", "1 Ctrl-Z inside a line made a line end"}));
  EXPECT_EQ(MendList("Ash\r\n").changes, std::vector<std::string>{"the count 1 added"});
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

// A first entry that is only a number reads as a count line, unless the list is one of numbers;
// a comment or a blank line before it changes nothing.
TEST(JudgePlainListTest, AFirstEntryThatIsOnlyANumberIsNamedAsACountLine) {
  const struct {
    std::string bytes;
    std::size_t line;  // of the problem; 0 for none
  } cases[] = {
      {"23\nAshwood\nBrenner\n", 1},
      {"# names\n\n  +4 \nAshwood\n", 3},
      {"7\n", 1},
      {"Ashwood\n23\n", 0},
      {"1\n2\n3\n", 0},
      {"23 Ashwood\nBrenner\n", 0},
  };
  for (const auto& c : cases) {
    std::vector<std::size_t> lines;
    for (const ListProblem& problem : JudgePlainList(c.bytes, "names.txt").problems) {
      if (problem.text.find("reads as a count line") != std::string::npos) {
        lines.push_back(problem.line);
      }
    }
    EXPECT_EQ(lines, c.line == 0 ? std::vector<std::size_t>{} : std::vector<std::size_t>{c.line}) << c.bytes;
  }
}

}  // namespace
