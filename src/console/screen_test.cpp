/*
 * Runs the screen writers inside CaptureStdout and compares the bytes it returns; the open-line
 * flag they share is checked between calls.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

using testing_support::CaptureStdout;

std::string Number(std::uint16_t value, std::int16_t width) {
  return CaptureStdout([&] { WriteNumber(value, width); });
}

TEST(WriteNumberTest, PadsToTheWidthAndNeverCuts) {
  EXPECT_EQ(Number(0, 1), "0");
  EXPECT_EQ(Number(5, 1), "5");
  EXPECT_EQ(Number(5, 2), " 5");
  EXPECT_EQ(Number(15, 2), "15");
  EXPECT_EQ(Number(45, 3), " 45");
  EXPECT_EQ(Number(123, 3), "123");
  EXPECT_EQ(Number(123, 1), "123");
  EXPECT_EQ(Number(65535, 3), "65535");
  EXPECT_EQ(Number(7, 0), "7");
  EXPECT_EQ(Number(7, 6), "     7");
  // The 199 spaces take three writes, of 78, 78 and 43, so the padding loop must carry its count
  // over.
  EXPECT_EQ(Number(7, 200), std::string(199, ' ') + "7");
}

TEST(WriteTextTest, StopsAtTheFirstZeroOrTheEndOfTheArray) {
  // The length is given because a view made from the literal alone would already end at the zero.
  EXPECT_EQ(CaptureStdout([] { WriteText(std::string_view("AB\0CD", 5)); }), "AB");
  const std::string full(80, 'x');
  EXPECT_EQ(CaptureStdout([&] { WriteText(full); }), full);
}

TEST(OutputLineTest, EveryWriteOpensTheLineAndOnlyALineEndClosesIt) {
  const std::string written = CaptureStdout([] {
    // The flag is process-wide and keeps its value between tests, so a line end first sets it to
    // closed.
    WriteNewline();
    EXPECT_FALSE(OutputLineOpen());
    // Empty text puts out no byte, yet still sets the flag.
    WriteText("");
    EXPECT_TRUE(OutputLineOpen());
    WriteNewline();
    WriteNewline();
    EXPECT_FALSE(OutputLineOpen());
    WriteNumber(3, 1);
    EXPECT_TRUE(OutputLineOpen());
    ClearScreen();
    EXPECT_TRUE(OutputLineOpen());
  });
  // No controlling terminal is needed for this: the clear never reaches standard output.
  EXPECT_EQ(written, "\r\n\r\n\r\n3");
}

}  // namespace
