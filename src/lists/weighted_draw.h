// Draws among weighted entries, with repeats or without: each entry counts as often as its
// weight, and every draw is one wide draw below the weights still in play.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// A list's entries by their weights, 1 to kMaxEntryWeight each, at most kMaxListCount of them.
// Drawing allocates nothing and costs O(log n).
class WeightedDraw {
 public:
  explicit WeightedDraw(std::span<const std::uint16_t> weights);

  // How many entries there are.
  [[nodiscard]] std::size_t Size() const { return weights_.size(); }

  // The weights summed.
  [[nodiscard]] std::uint32_t Total() const { return total_; }

  // True when every weight is 1: such a list is drawn as an unweighted one.
  [[nodiscard]] bool AllWeightsOne() const { return total_ == weights_.size(); }

  // With repeats: the line to take, 1 to Size(), by one RandomBelowWide(Total()); 0 for no
  // entries, which still takes its one draw, as DrawListLine does.
  [[nodiscard]] std::uint16_t Draw() const;

  // Without repeats: a line not yet given this round, by one RandomBelowWide of the weights
  // not yet given; once every line is given the next round starts. 0 for no entries, after one draw.
  std::uint16_t DrawWithoutRepeats();

 private:
  // The first line whose weights, summed from the first line, pass r, in a tree of n lines.
  [[nodiscard]] std::uint16_t Find(const std::vector<std::uint32_t>& tree, std::uint32_t r) const;

  std::vector<std::uint16_t> weights_;
  std::vector<std::uint32_t> full_;       // a Fenwick tree of every weight, 1-based
  std::vector<std::uint32_t> remaining_;  // the same tree less the lines given this round
  std::uint32_t total_ = 0;
  std::uint32_t left_ = 0;    // the weights not yet given this round
  std::size_t top_step_ = 0;  // the highest power of two up to Size()
};
