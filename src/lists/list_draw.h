// The one draw of every pick, with or without repeats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One run's draws of list lines: without repeats, each list's own shuffled order, so that no
// entry comes again before every entry of that list has.
class LineDraws {
 public:
  // Draws for lists lists (their DrawKey places), with or without repeats.
  LineDraws(std::size_t lists, bool no_repeats);

  // The line to take of list, which has count entries: DrawListLine's one draw, or with no
  // repeats that same one draw taking the next line of the list's own shuffled order.
  std::uint16_t Draw(std::size_t list, std::int16_t count);

 private:
  // One list's order without repeats: its lines, the first `drawn` of them already given.
  struct Order {
    std::vector<std::uint16_t> lines;
    std::uint16_t drawn = 0;
  };

  bool no_repeats_;
  std::vector<Order> orders_;
};
