// Where a pick draws from: one of the fourteen files by the lookup, or a list the run's table
// holds in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lists/list_names.h"

// One list a row or a sheet line draws from.
struct ListSource {
  enum class Kind : std::uint8_t {
    kLookUp,  // one of the fourteen files, found by the lookup
    kHeld,    // a list read when the run started, by its place in the table's lists
  };
  Kind kind = Kind::kLookUp;
  ListId built_in = ListId::kLastName;  // kLookUp
  std::size_t held = 0;                 // kHeld

  friend bool operator==(const ListSource&, const ListSource&) = default;
};

// The list of the fourteen that the lookup finds.
constexpr ListSource LookedUp(ListId id) { return {ListSource::Kind::kLookUp, id, 0}; }

// The table's held list at place.
constexpr ListSource Held(std::size_t place) { return {ListSource::Kind::kHeld, ListId::kLastName, place}; }

// A list's place among a run's draw orders: the fourteen first, then the held lists.
constexpr std::size_t DrawKey(const ListSource& source) {
  return source.kind == ListSource::Kind::kLookUp ? static_cast<std::size_t>(source.built_in)
                                                  : kListCount + source.held;
}
