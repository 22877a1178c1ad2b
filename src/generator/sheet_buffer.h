// A sheet's bytes appended to a caller's fixed buffer: the one writer of the text and data
// formats, defined here in full so that each format inlines it.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "lists/list_pick.h"

// Appends to a buffer that the caller has sized for a whole sheet.
class SheetBuffer {
 public:
  // Appends to out from its start.
  explicit SheetBuffer(std::span<char> out) : out_(out) {}

  // Appends text.
  void Put(std::string_view text) {
    assert(text.size() <= out_.size() - used_);
    if (!text.empty()) {  // an empty view may have no data at all
      std::memcpy(out_.data() + used_, text.data(), text.size());
      used_ += text.size();
    }
  }

  // Appends one character.
  void Put(char ch) {
    assert(used_ < out_.size());
    out_[used_++] = ch;
  }

  // Appends an entry's text: copied whole, a fixed-size copy the compiler does in a few
  // moves, of which only the text counts. The caller's room covers it.
  void Put(const Entry& entry) {
    assert(entry.length <= entry.bytes.size() && entry.bytes.size() <= out_.size() - used_);
    std::memcpy(out_.data() + used_, entry.bytes.data(), entry.bytes.size());
    used_ += entry.length;
  }

  // Appends value in decimal, right-aligned in width with spaces, as the screen writes numbers.
  void Number(std::uint64_t value, std::size_t width = 0) {
    // Nearly every number on a sheet has one or two digits, which of them at random: both
    // bytes are always stored, without a branch to mispredict, and the second kept or not.
    if (value < 100 && width <= 2) {
      assert(out_.size() - used_ >= 2);
      const bool two_digits = value >= 10;
      const bool padded = !two_digits && width == 2;
      const auto ones = static_cast<char>('0' + value % 10);
      const char first = two_digits ? static_cast<char>('0' + value / 10) : ' ';
      out_[used_] = two_digits || padded ? first : ones;
      out_[used_ + 1] = ones;
      used_ += two_digits || padded ? 2 : 1;
      return;
    }
    std::array<char, 20> digits{};
    std::size_t count = 0;
    do {
      digits[digits.size() - 1 - count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    for (std::size_t pad = count; pad < width; ++pad) {
      Put(' ');
    }
    Put(std::string_view(digits.data() + digits.size() - count, count));
  }

  // The bytes appended so far.
  [[nodiscard]] std::size_t Used() const { return used_; }

 private:
  std::span<char> out_;
  std::size_t used_ = 0;
};
