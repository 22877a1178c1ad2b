#include "lists/list_draw.h"

#include <numeric>
#include <utility>

#include "lists/pick_rule.h"
#include "runtime/failure.h"
#include "runtime/random.h"

LineDraws::LineDraws(std::size_t lists, bool no_repeats) : no_repeats_(no_repeats), orders_(no_repeats ? lists : 0) {}

std::uint16_t LineDraws::Draw(std::size_t list, std::int16_t count) {
  if (!no_repeats_ || count < 1) {
    return DrawListLine(count);
  }
  Order& order = orders_.at(list);
  const auto size = static_cast<std::uint16_t>(count);
  // Once per list, and again only when its file now has another count.
  if (order.lines.size() != size) {
    order.lines.resize(size);
    std::iota(order.lines.begin(), order.lines.end(), std::uint16_t{1});
    order.drawn = 0;
  }
  if (order.drawn == size) {
    order.drawn = 0;  // every line given: the next round starts
  }
  // One step of a Fisher-Yates shuffle: a line not yet given this round, by the pick's one draw.
  const std::uint16_t k = order.drawn;
  const std::uint16_t chosen = CheckedAdd(k, RandomBelow(static_cast<std::uint16_t>(size - k)));
  std::swap(order.lines[k], order.lines[chosen]);
  ++order.drawn;
  return order.lines[k];
}
