#include "console/quote.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

struct QuoteCase {
  std::string given;
  std::string shown;
};

// Terminal controls and broken UTF-8 escaped, the rest as given.
TEST(QuoteTest, ControlsBackslashesAndBytesThatAreNotUtf8AreEscaped) {
  const std::vector<QuoteCase> cases = {
      {"male-elf", "male-elf"},
      {"lastname.lst", "lastname.lst"},
      {"/my lists/a.lst", "/my lists/a.lst"},
      {"\x1b[2J", R"(\033[2J)"},
      {std::string("a\0b", 3), R"(a\000b)"},
      {"tab\there\n", R"(tab\011here\012)"},
      {"\x7f", R"(\177)"},
      {R"(a\033b)", R"(a\\033b)"},  // text that looks like an escape is told apart from one
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2"},  // é € and a die
      {std::string("\xc2\x9b") + "2J", R"(\302\2332J)"},  // C1 CSI, a control sequence of its own
      {"\xff\xfe", R"(\377\376)"},                        // never in UTF-8
      {"\xc3", R"(\303)"},                                // cut short
      {"\xc3(", R"(\303()"},                              // not followed by a continuation byte
      {"\xc0\xaf", R"(\300\257)"},                        // overlong '/'
      {"\xed\xa0\x80", R"(\355\240\200)"},                // a surrogate
      {"\xf4\x90\x80\x80", R"(\364\220\200\200)"},        // past U+10FFFF
      {"a\xe2\x80\xae"
       "cba\xe2\x80\xac",
       R"(a\342\200\256cba\342\200\254)"},                                            // an override and its pop
      {"\xe2\x81\xa6x\xd8\x9c\xe2\x81\xa9", R"(\342\201\246x\330\234\342\201\251)"},  // an isolate, the Arabic mark
      {"a\xe2\x80\xa8"
       "b",
       R"(a\342\200\250b)"},  // a line separator
  };
  for (const QuoteCase& c : cases) {
    EXPECT_EQ(Quote(c.given), c.shown) << c.shown;
    EXPECT_EQ(Quoted(c.given), "'" + c.shown + "'") << c.shown;
  }
}

TEST(QuoteTest, ALongTextIsCutAtACharacterToItsColumnsWithAnEllipsis) {
  const std::string ellipsis = "\xE2\x80\xA6";
  EXPECT_EQ(Quote(std::string(60, 'x')), std::string(60, 'x'));
  EXPECT_EQ(Quote(std::string(61, 'x')), std::string(59, 'x') + ellipsis);
  EXPECT_EQ(Quote(std::string(3'000'000, 'x')).size(), 59 + ellipsis.size());
  // Wide characters, escapes and combining marks by their columns; none split.
  std::string wide;
  for (int k = 0; k < 40; ++k) {
    wide += "\xe5\xb1\xb1";
  }
  EXPECT_EQ(Quote(wide, 10), "\xe5\xb1\xb1\xe5\xb1\xb1\xe5\xb1\xb1\xe5\xb1\xb1" + ellipsis);
  EXPECT_EQ(Quote(std::string(5, '\x1b'), 10), R"(\033\033)" + ellipsis);
  EXPECT_EQ(Quote("ab\\", 4), "ab\\\\");
  EXPECT_EQ(Quote("ab\\c", 4), "ab" + ellipsis);
  EXPECT_EQ(Quote(std::string(100, 'p'), kQuotePathColumns), std::string(100, 'p'));
}

TEST(QuoteTest, IntoAFixedBufferTheSameOrAWholePrefix) {
  const std::string text = "/camp\x1b]0;x\a/" + std::string(70, 'y');
  std::array<char, 256> out{};
  const std::size_t used = QuoteInto(text, out, kQuotePathColumns);
  EXPECT_EQ(std::string(out.data(), used), Quote(text, kQuotePathColumns));
  // A buffer too small stops before an escape it cannot hold whole.
  std::array<char, 7> small{};
  EXPECT_EQ(std::string(small.data(), QuoteInto(text, small, kQuotePathColumns)), "/camp");
}

TEST(ScreenColumnsTest, ColumnsNotBytes) {
  EXPECT_EQ(ScreenColumns("Ashwood"), 7U);
  EXPECT_EQ(ScreenColumns("\xc3\xa9t\xc3\xa9"), 3U);  // two-byte letters
  EXPECT_EQ(ScreenColumns("e\xcc\x81"), 1U);          // a combining accent
  EXPECT_EQ(ScreenColumns("\xe5\xb1\xb1"), 2U);       // a wide character
  EXPECT_EQ(ScreenColumns("\x1b[31m"), 5U);           // a control shows as one '?'
  EXPECT_EQ(ScreenColumns("caf\xe9"), 4U);            // a stray byte, one mark
  EXPECT_EQ(ScreenColumns("a\xe2\x80\x8b"), 1U);      // a zero-width space
  EXPECT_EQ(ScreenColumns("a\xe2\x80\x8e"), 2U);      // a left-to-right mark, a control
}

}  // namespace
