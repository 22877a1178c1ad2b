/*
 * Copies pieces one after another into a fixed array, and sets a flag at the first piece that does
 * not fit.
 */
#include "lists/entry_buffer.h"

#include <algorithm>

namespace {

// A byte inside a UTF-8 character, never its first.
bool IsContinuation(char ch) { return (static_cast<unsigned char>(ch) & 0xC0U) == 0x80U; }

}  // namespace

bool EntryBuffer::Append(std::string_view text) {
  if (cut_) {
    return false;
  }
  const std::size_t room = bytes_.size() - length_;
  std::size_t take = text.size();
  if (take > room) {
    cut_ = true;
    take = room;
    // text[take] is the first byte left out; while it lies inside a character, that character is
    // dropped whole.
    while (take > 0 && IsContinuation(text[take])) {
      --take;
    }
  }
  std::copy_n(text.begin(), take, bytes_.begin() + static_cast<std::ptrdiff_t>(length_));
  length_ += take;
  return !cut_;
}

void EntryBuffer::Clear() {
  length_ = 0;
  cut_ = false;
}
