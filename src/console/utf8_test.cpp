#include "console/utf8.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

namespace {

struct Case {
  std::string_view text;
  std::size_t char_length;  // 0: no character starts there
  std::size_t ill_formed;   // the maximal subpart, where no character starts
  std::uint32_t code_point;
};

// The maximal subparts are Unicode's: one U+FFFD for a lead and the continuations that fit it.
constexpr Case kCases[] = {
    {"a", 1, 0, 'a'},
    {"\x7f", 1, 0, 0x7F},
    {"\xc2\x80", 2, 0, 0x80},
    {"\xc3\xa9x", 2, 0, 0xE9},
    {"\xe2\x82\xac", 3, 0, 0x20AC},
    {"\xed\x9f\xbf", 3, 0, 0xD7FF},
    {"\xef\xbf\xbd", 3, 0, 0xFFFD},
    {"\xf0\x90\x80\x80", 4, 0, 0x10000},
    {"\xf4\x8f\xbf\xbf", 4, 0, 0x10FFFF},
    {"\x80", 0, 1, 0},      // a continuation alone
    {"\xbf\xbf", 0, 1, 0},  // each stray continuation on its own
    {"\xc0\xaf", 0, 1, 0},  // C0 and C1 only ever start overlong forms
    {"\xc1\xbf", 0, 1, 0},
    {"\xe0\x80\x80", 0, 1, 0},      // overlong: the second byte is out of E0's range
    {"\xed\xa0\x80", 0, 1, 0},      // a surrogate
    {"\xf0\x8f\xbf\xbf", 0, 1, 0},  // overlong four bytes
    {"\xf4\x90\x80\x80", 0, 1, 0},  // past U+10FFFF
    {"\xf5\x80", 0, 1, 0},
    {"\xff", 0, 1, 0},
    {"\xe2\x82", 0, 2, 0},   // cut at the end of the text
    {"\xe2\x82x", 0, 2, 0},  // cut by an ASCII byte
    {"\xf0\x9f\x98", 0, 3, 0},
    {"\xf0\x9f\x98\xc3", 0, 3, 0},  // the next lead starts a character of its own
    {"\xc3", 0, 1, 0},
};

TEST(Utf8Test, CharacterLengthIllFormedPartAndCodePoint) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(Utf8CharLength(c.text), c.char_length);
    if (c.char_length == 0) {
      EXPECT_EQ(Utf8IllFormedLength(c.text), c.ill_formed);
    } else {
      EXPECT_EQ(Utf8CodePoint(c.text.substr(0, c.char_length)), c.code_point);
    }
  }
  EXPECT_EQ(Utf8CharLength(""), 0U);
}

// A column counts characters: a well-formed one as one, and every byte of an ill-formed part.
TEST(Utf8Test, CharactersCountEachIllFormedByteAsOne) {
  const std::vector<std::pair<std::string_view, std::size_t>> cases = {
      {"", 0},
      {"abc", 3},
      {"\xc3\xa9t\xc3\xa9", 3},
      {"\xf0\x9f\x8e\xb2\xe2\x82\xac", 2},
      {"a\xff\xfe", 3},
      {"\xe2\x82x", 3},  // a cut character: its two bytes, then x
      {"\xf0\x9f\x98", 3},
  };
  for (const auto& [text, characters] : cases) {
    EXPECT_EQ(Utf8Characters(text), characters) << testing::PrintToString(std::string(text));
  }
}

}  // namespace
