#include "generator/sheet_buffer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

std::string Written(std::uint64_t value, std::size_t width) {
  std::array<char, 32> room{};
  SheetBuffer buffer(room);
  buffer.Number(value, width);
  return {room.data(), buffer.Used()};
}

// A number's digits come two at a time, short numbers by another way than long ones: every
// count of digits, and a pad on either side of the change.
TEST(SheetBufferTest, WritesEveryCountOfDigitsRightAligned) {
  const struct {
    std::uint64_t value;
    std::size_t width;
    std::string text;
  } cases[] = {
      {0, 0, "0"},
      {7, 0, "7"},
      {7, 2, " 7"},
      {10, 0, "10"},
      {99, 2, "99"},
      {7, 3, "  7"},
      {100, 0, "100"},
      {105, 2, "105"},
      {999, 5, "  999"},
      {1000, 0, "1000"},
      {10203, 0, "10203"},
      {200000, 8, "  200000"},
      {1000000007, 0, "1000000007"},
      {18446744073709551615U, 0, "18446744073709551615"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Written(c.value, c.width), c.text) << c.value << " in " << c.width;
  }
}

}  // namespace
