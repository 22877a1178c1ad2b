/*
 * Pins TerminalSafeText with a table of byte strings, each paired with the exact bytes expected
 * back. Safe runs one input through a buffer of its own, and the loop compares what was written
 * with the table, naming the row on a mismatch. Characters to be replaced stand beside close
 * neighbours that must stay, so a range moved in IsControlCharacter shows up here.
 */
#include "console/terminal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The buffer is exactly as long as text, the least TerminalSafeText accepts. The result is cut to
// the bytes written, since one '?' can stand for up to three bytes: the seven bytes of the C1 row
// come back as five.
std::string Safe(const std::string& text) {
  std::vector<char> out(text.size());
  const std::size_t used = TerminalSafeText(text, out);
  EXPECT_LE(used, text.size());
  return {out.data(), used};
}

// Both strings are std::string so that a row can hold a zero byte, as the C0 row does by giving
// its length of 8.
struct Case {
  const char* what;
  std::string in;
  std::string out;
};

TEST(TerminalSafeTextTest, EachControlBecomesOneQuestionMark) {
  // A byte outside any character is judged alone: in the cut character, 0xE2 is above 0x9F and
  // stays, while 0x82 is not and becomes '?'.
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
      // Text that reorders or breaks what follows it is a control too.
      {"right-to-left override and its pop",
       "a\xe2\x80\xae"
       "cba\xe2\x80\xac",
       "a?cba?"},
      {"every bidi control",
       "\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x80\xac\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xac"
       "\xe2\x80\xae\xe2\x80\xac\xe2\x81\xa6\xe2\x81\xa9\xe2\x81\xa7\xe2\x81\xa9\xe2\x81\xa8\xe2\x81\xa9",
       "?????????????????"},
      {"line and paragraph separators",
       "a\xe2\x80\xa8"
       "b\xe2\x80\xa9",
       "a?b?"},
      // Their neighbours are text: U+061B, U+061D, U+200D, U+2010, U+2027, U+202F, U+2065, U+206A.
      {"neighbours of the ranges stay",
       "\xd8\x9b\xd8\x9d\xe2\x80\x8d\xe2\x80\x90\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
       "\xd8\x9b\xd8\x9d\xe2\x80\x8d\xe2\x80\x90\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Safe(c.in), c.out) << c.what;
  }
}

}  // namespace
