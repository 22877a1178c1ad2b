// One run's picks: the fourteen files by the lookup, and the lists its table holds in memory.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "lists/list_cache.h"
#include "lists/list_draw.h"
#include "lists/list_source.h"
#include "lists/pick_rule.h"
#include "lists/read_list.h"

// A list a run's table holds: read whole when the run started.
struct HeldList {
  std::string path;  // where it was read from
  ReadList read;
};

// Draws entries for one run, each list with or without repeats.
class ListPicker {
 public:
  // How a pick reads the fourteen files: afresh each time, as the table does, or once, as a
  // prep run does.
  enum class Lookups : std::uint8_t { kAfresh, kReadOnce };

  // held lives as long as the picker.
  ListPicker(std::span<const HeldList> held, bool no_repeats, Lookups lookups);

  // Draws one entry of source into entry. drawn, when given, is called with it before a file
  // is closed; watcher, when given, is told before one of the fourteen is first read once.
  void Pick(const ListSource& source, Entry& entry, void (*drawn)(const Entry&) = nullptr,
            ListReadWatcher* watcher = nullptr);

 private:
  std::span<const HeldList> held_;
  LineDraws draws_;
  Lookups lookups_;
  ListCache cache_;
};
