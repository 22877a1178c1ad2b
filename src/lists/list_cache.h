// Lists read once per prep run, entry by entry by the reader's own rules, so that a pick
// from memory gives exactly what a pick from the file would.
#pragma once

#include <array>
#include <cstdint>

#include "lists/list_draw.h"
#include "lists/list_names.h"
#include "lists/list_pick.h"
#include "lists/read_list.h"

// Who is told just before a list is first read.
class ListReadWatcher {
 public:
  ListReadWatcher() = default;
  ListReadWatcher(const ListReadWatcher&) = delete;
  ListReadWatcher& operator=(const ListReadWatcher&) = delete;
  virtual ~ListReadWatcher() = default;

  // Called just before a list's file is opened for the first time.
  virtual void BeforeReading() = 0;

 protected:
  ListReadWatcher(ListReadWatcher&&) = default;
  ListReadWatcher& operator=(ListReadWatcher&&) = default;
};

// The lists of one prep run, each read on its first pick.
class ListCache {
 public:
  // Draws the line of one pick of list id by draws as Pick does, reading the list on its first
  // use (watcher, when given, is told just before), and takes no entry; the list stays where it
  // is for the run.
  DrawnLine Draw(ListId id, LineDraws& draws, ListReadWatcher* watcher = nullptr);

  // Draws one entry of list id by draws: the same one draw, and the same entry, as a pick from
  // the file.
  void Pick(ListId id, Entry& entry, LineDraws& draws, ListReadWatcher* watcher = nullptr);

 private:
  // Reads list id from its file into its slot.
  const ReadList& Read(ListId id);

  std::array<ReadList, kListCount> lists_{};
  std::array<bool, kListCount> read_{};
};
