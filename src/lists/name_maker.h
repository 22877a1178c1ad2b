// Names made from examples: letter by letter (UTF-8 characters), each by its count after the
// letters before it among the examples, within the examples' lengths, and never one of them
// unless the tries run out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lists/entry_buffer.h"

// The fewest examples a name maker learns from.
inline constexpr std::size_t kMinNameExamples = 20;

// How many letters before the next one count: kMinNameOrder to kMaxNameOrder.
inline constexpr std::size_t kMinNameOrder = 2;
inline constexpr std::size_t kMaxNameOrder = 4;

// How many names are made before an example is taken instead.
inline constexpr int kNameTries = 20;

class NameMaker;

// A name maker learnt from examples (empty ones are passed over) with an order of
// kMinNameOrder to kMaxNameOrder, or what keeps it from one: "too few to learn from" or a
// bad order.
std::variant<NameMaker, std::string> LearnNames(std::span<const std::string_view> examples, std::size_t order);

// The tables learnt from the examples; making a name reads them and allocates nothing.
class NameMaker {
 public:
  // Puts a new name into out, emptied first: the draws of up to kNameTries names and, when
  // each was an example, one draw among the examples. A name is cut at a letter's start.
  void Make(EntryBuffer& out) const;

  // The shortest and longest example, in letters.
  [[nodiscard]] std::size_t Shortest() const { return shortest_; }
  [[nodiscard]] std::size_t Longest() const { return longest_; }

 private:
  friend std::variant<NameMaker, std::string> LearnNames(std::span<const std::string_view> examples, std::size_t order);

  // Up to kMaxNameOrder symbols, oldest first, the rest 0; symbol 0 marks the start, 1 the end,
  // and 2 on are the letters.
  using Key = std::array<std::uint32_t, kMaxNameOrder>;

  // What followed one context among the examples: successors_[first, first + count) for the
  // letters, each with the counts up to and with it summed, and how often the name ended.
  struct Context {
    Key key;
    std::uint32_t first;
    std::uint32_t count;
    std::uint32_t letters;
    std::uint32_t ends;
  };

  struct Successor {
    std::uint32_t symbol;
    std::uint32_t through;
  };

  // One name's draws into out.
  void MakeOnce(EntryBuffer& out) const;

  // The next symbol after history (its newest symbol last), backing off to shorter contexts.
  [[nodiscard]] std::uint32_t Next(const Key& history, bool may_end) const;

  [[nodiscard]] bool IsExample(std::string_view name) const;

  std::size_t order_ = kMinNameOrder;
  std::size_t shortest_ = 0;
  std::size_t longest_ = 0;
  std::array<std::vector<Context>, kMaxNameOrder + 1> contexts_;  // by length, sorted by key
  std::vector<Successor> successors_;
  std::string letter_bytes_;
  std::vector<std::array<std::uint32_t, 2>> letters_;  // offset and length in letter_bytes_
  std::vector<std::string> examples_;                  // as given
  std::vector<std::uint32_t> sorted_;                  // examples_' indices, in byte order
};
