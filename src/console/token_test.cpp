/*
 * Checks ParseInteger on a table of tokens, one parameterized test for each, and IsSeparator on
 * every byte value. The table fixes the odd results (skipped characters, letter digits, wraps, the
 * length limit) as firmly as the usual ones.
 */
#include "console/token.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The token is a std::string so that the row with an embedded zero keeps its five bytes; a plain
// literal would end at the zero and leave that rule untested.
struct TokenCase {
  std::string token;
  int value;
};

class ParseIntegerTest : public testing::TestWithParam<TokenCase> {};

TEST_P(ParseIntegerTest, GivesTheValueOfTheToken) {
  EXPECT_EQ(ParseInteger(GetParam().token), GetParam().value) << "token: " << GetParam().token;
}

// Each digit is added to ten times the magnitude so far: "9:" is 9 x 10 + 255 = 345. Only the
// first sign counts and a second is skipped, so "--5" is -5 and "+-5" is 5. The low 16 bits are
// then read as signed: 99999 leaves 34463, which is -31073.
INSTANTIATE_TEST_SUITE_P(Tokens, ParseIntegerTest,
                         testing::Values(TokenCase{"7", 7}, TokenCase{"+7", 7}, TokenCase{"007", 7},
                                         TokenCase{"-7", -7}, TokenCase{"32767", 32767}, TokenCase{"-32768", -32768},
                                         TokenCase{"abc", 0}, TokenCase{"a", 0}, TokenCase{"-", 0}, TokenCase{"+", 0},
                                         TokenCase{"", 0}, TokenCase{"A", 10}, TokenCase{"F", 15}, TokenCase{"1F", 25},
                                         TokenCase{"?", 255}, TokenCase{"@", 255}, TokenCase{"9:", 345},
                                         TokenCase{"3x", 3}, TokenCase{"x3", 3}, TokenCase{"1.5", 15},
                                         TokenCase{"1,000", 1000}, TokenCase{"--5", -5}, TokenCase{"+-5", 5},
                                         TokenCase{"32768", -32768}, TokenCase{"-32769", 32767}, TokenCase{"65535", -1},
                                         TokenCase{"65536", 0}, TokenCase{"65537", 1}, TokenCase{"99999", -31073},
                                         // A zero ends the token; so does the 80th character.
                                         TokenCase{std::string("12\0"
                                                               "34",
                                                               5),
                                                   12},
                                         TokenCase{std::string(80, '0') + "9", 0},
                                         // Eighty ones wrap in the 32-bit magnitude and then in 16 bits.
                                         TokenCase{std::string(80, '1'), 29127}));

TEST(IsSeparatorTest, OnlyTabLineEndsCtrlZAndSpace) {
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
  // never end.
  for (int ch = 0; ch < 256; ++ch) {
    const bool expected = ch == 9 || ch == 10 || ch == 13 || ch == 26 || ch == 32;
    EXPECT_EQ(IsSeparator(static_cast<unsigned char>(ch)), expected) << "character " << ch;
  }
}

}  // namespace
