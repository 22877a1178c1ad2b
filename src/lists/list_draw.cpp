#include "lists/list_draw.h"

#include <array>
#include <cassert>
#include <limits>
#include <numeric>
#include <vector>

#include "runtime/failure.h"
#include "runtime/random.h"

namespace {

// One list's order without repeats: its lines, the first `drawn` of them already given.
struct Order {
  std::vector<std::uint16_t> lines;
  std::uint16_t drawn = 0;
};

constexpr std::size_t kIds = std::size_t{std::numeric_limits<std::underlying_type_t<ListId>>::max()} + 1;

// Configuration and the run's memory of what was drawn; set up by main, never destroyed:
// nothing runs at exit.
bool no_repeats = false;
std::vector<ReadList>& own_lists = *new std::vector<ReadList>;
std::array<Order, kIds>& orders = *new std::array<Order, kIds>;

}  // namespace

void SetNoRepeats(bool on) { no_repeats = on; }

std::uint16_t DrawLine(ListId list, std::int16_t count) {
  if (!no_repeats || count < 1) {
    return DrawListLine(count);
  }
  Order& order = orders.at(static_cast<std::size_t>(list));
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

ListId AddOwnList(ReadList list) {
  assert(kListCount + own_lists.size() < kIds);
  own_lists.push_back(std::move(list));
  return static_cast<ListId>(kListCount + own_lists.size() - 1);
}

bool IsOwnList(ListId list) {
  const auto id = static_cast<std::size_t>(list);
  return id >= kListCount && id - kListCount < own_lists.size();
}

const ReadList& OwnList(ListId list) { return own_lists.at(static_cast<std::size_t>(list) - kListCount); }

void PickOwnList(ListId list, Entry& entry) {
  const ReadList& read = OwnList(list);
  TakeEntry(read, DrawLine(list, read.count), entry);
}

void ResetListDraws() {
  no_repeats = false;
  own_lists.clear();
  for (Order& order : orders) {
    order = Order{};
  }
}
