#include "console/terminal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Safe(const std::string& text) {
  std::vector<char> out(text.size());
  const std::size_t used = TerminalSafeText(text, out);
  EXPECT_LE(used, text.size());
  return {out.data(), used};
}

struct Case {
  const char* what;
  std::string in;
  std::string out;
};

TEST(TerminalSafeTextTest, EachControlBecomesOneQuestionMark) {
  const std::vector<Case> cases = {
      {"plain text stays", "Ashwood, Brenner", "Ashwood, Brenner"},
      {"empty", "", ""},
      {"title sequence",
       "\x1b]2;PWNED\x07"
       "Ann",
       "?]2;PWNED?Ann"},
      {"clear and colour", "\x1b[2J\x1b[31mred", "?[2J?[31mred"},
      {"every C0 end and DEL", std::string("\0\x01\t\n\r\x1a\x1f\x7f", 8), "????????"},
      {"space and tilde are text", " ~", " ~"},
      {"C1 as UTF-8, first and last",
       "a\xc2\x80"
       "b\xc2\x9f"
       "c",
       "a?b?c"},
      {"U+00A0 and after stay", "\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},
      {"three- and four-byte characters stay", "\xe2\x82\xac\xf0\x9f\x90\xba", "\xe2\x82\xac\xf0\x9f\x90\xba"},
      {"lone 8-bit CSI",
       "x\x9b"
       "31m",
       "x?31m"},
      {"lone 0x80 and 0x9f", "\x80\x9f", "??"},
      {"Latin-1 letters are not controls", "caf\xe9 \xa0\xff", "caf\xe9 \xa0\xff"},
      {"cut character: lead kept, stray continuation replaced", "\xe2\x82", "\xe2?"},
      {"overlong C1 is no character", "\xc0\x80", "\xc0?"},
      {"surrogate is no character", "\xed\xa0\x80", "\xed\xa0?"},
      {"C2 at the end", "ab\xc2", "ab\xc2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Safe(c.in), c.out) << c.what;
  }
}

}  // namespace
