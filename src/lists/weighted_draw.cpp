/*
 * Picks a line with a chance in proportion to its weight: a number below the sum of the weights is
 * looked up in a Fenwick tree. Draws with repeats only read the full tree; draws without repeats
 * take each given line out of a second tree and its sum, and restore both when the sum reaches
 * zero.
 */
#include "lists/weighted_draw.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "lists/entry_template.h"
#include "lists/pick_rule.h"
#include "runtime/random.h"

namespace {

std::size_t LowBit(std::size_t k) { return k & (~k + 1); }

}  // namespace

WeightedDraw::WeightedDraw(std::span<const std::uint16_t> weights)
    : weights_(weights.begin(), weights.end()), full_(weights.size() + 1, 0) {
  assert(weights.size() <= kMaxListCount);
  for (std::size_t line = 1; line <= weights_.size(); ++line) {
    const std::uint16_t weight = weights_[line - 1];
    assert(weight >= 1 && weight <= kMaxEntryWeight);
    total_ += weight;
    full_[line] += weight;
    // Each node passes its sum on to its parent: the tree in O(n).
    if (const std::size_t parent = line + LowBit(line); parent <= weights_.size()) {
      full_[parent] += full_[line];
    }
  }
  remaining_ = full_;
  left_ = total_;
  top_step_ = std::bit_floor(weights_.size());
}

std::uint16_t WeightedDraw::Find(const std::vector<std::uint32_t>& tree, std::uint32_t r) const {
  std::size_t line = 0;
  for (std::size_t step = top_step_; step != 0; step >>= 1U) {
    if (line + step <= weights_.size() && tree[line + step] <= r) {
      line += step;
      r -= tree[line];
    }
  }
  return static_cast<std::uint16_t>(line + 1);
}

std::uint16_t WeightedDraw::Draw() const {
  if (weights_.empty()) {
    RandomBelow(0);
    return 0;
  }
  return Find(full_, RandomBelowWide(total_));
}

std::uint16_t WeightedDraw::DrawWithoutRepeats() {
  if (weights_.empty()) {
    RandomBelow(0);
    return 0;
  }
  if (left_ == 0) {
    std::copy(full_.begin(), full_.end(), remaining_.begin());  // every line given: the next round
    left_ = total_;
  }
  const std::uint16_t line = Find(remaining_, RandomBelowWide(left_));
  const std::uint16_t weight = weights_[line - 1];
  for (std::size_t node = line; node <= weights_.size(); node += LowBit(node)) {
    remaining_[node] -= weight;
  }
  left_ -= weight;
  return line;
}
