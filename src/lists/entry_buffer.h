// The fixed buffer an entry is made in: at most an entry's bytes, cut on a character boundary.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "lists/plain_list.h"

// An entry made piece by piece, as a template's expansion or a made name is: what does not
// fit in kMaxPlainEntryBytes is cut before the first byte of a character, and once cut the
// entry takes nothing more, so that it stays the start of the whole text.
class EntryBuffer {
 public:
  // Appends text, or the part of it that fits; false when it was cut here or before.
  bool Append(std::string_view text);

  // Empties the buffer for another entry.
  void Clear();

  // The entry made so far.
  [[nodiscard]] std::string_view View() const { return {bytes_.data(), length_}; }

  // True once a piece did not fit whole.
  [[nodiscard]] bool Cut() const { return cut_; }

 private:
  std::array<char, kMaxPlainEntryBytes> bytes_{};
  std::size_t length_ = 0;
  bool cut_ = false;
};
