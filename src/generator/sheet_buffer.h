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

// "00" to "99", a number's two digits at 2 * number.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

// Appends to a buffer that the caller has sized for a whole sheet.
class SheetBuffer {
 public:
  // Appends to out from its start.
  explicit SheetBuffer(std::span<char> out) : out_(out) {}

  // Appends text. Most texts of a sheet are short: those go in two fixed-size copies that
  // overlap, not a call of a copy of any length.
  void Put(std::string_view text) {
    const std::size_t size = text.size();
    assert(size <= out_.size() - used_);
    char* to = out_.data() + used_;
    const char* from = text.data();
    if (size >= 8 && size <= 16) {
      CopyEnds<8>(to, from, size);
    } else if (size > 16 && size <= 32) {
      CopyEnds<16>(to, from, size);
    } else if (size >= 4 && size < 8) {
      CopyEnds<4>(to, from, size);
    } else if (size != 0) {  // an empty view may have no data at all
      std::memcpy(to, from, size);
    }
    used_ += size;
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
    // Written through a local pointer, the count kept apart: a store of a char may alias
    // anything, and would have the buffer's own fields read again after each.
    char* at = out_.data() + used_;
    // Nearly every number on a sheet has one or two digits, which of them at random: both
    // bytes are always stored, without a branch to mispredict, and the second kept or not.
    if (value < 100 && width <= 2) {
      assert(out_.size() - used_ >= 2);
      // An index and a count, not a choice of byte or of count, which GCC makes a branch.
      const char* pair = kDigitPairs.data() + 2 * value;
      const std::size_t one_digit = value < 10 ? 1 : 0;
      const bool padded = one_digit != 0 && width == 2;
      const char lead = pair[one_digit];
      at[0] = padded ? ' ' : lead;
      at[1] = pair[1];
      used_ += 2 - (padded ? 0 : one_digit);
      return;
    }
    WideNumber(value, width);
  }

  // The bytes appended so far.
  [[nodiscard]] std::size_t Used() const { return used_; }

 private:
  // Number's rarer case, apart so that the common one inlines: written two digits a
  // division, from the right.
  void WideNumber(std::uint64_t value, std::size_t width) {
    std::array<char, 20> digits{};
    std::size_t count = 0;
    for (; value >= 100; value /= 100) {
      count += 2;
      std::memcpy(digits.data() + digits.size() - count, kDigitPairs.data() + 2 * (value % 100), 2);
    }
    if (value >= 10) {
      count += 2;
      std::memcpy(digits.data() + digits.size() - count, kDigitPairs.data() + 2 * value, 2);
    } else {
      digits[digits.size() - ++count] = static_cast<char>('0' + value);
    }
    for (std::size_t pad = count; pad < width; ++pad) {
      Put(' ');
    }
    Put(std::string_view(digits.data() + digits.size() - count, count));
  }

  // Copies size bytes, at least piece and at most twice that: the first piece and the last.
  template <std::size_t piece>
  static void CopyEnds(char* to, const char* from, std::size_t size) {
    std::array<char, piece> head{};
    std::array<char, piece> tail{};
    std::memcpy(head.data(), from, piece);
    std::memcpy(tail.data(), from + size - piece, piece);
    std::memcpy(to, head.data(), piece);
    std::memcpy(to + size - piece, tail.data(), piece);
  }

  std::span<char> out_;
  std::size_t used_ = 0;
};
