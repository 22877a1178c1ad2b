// Name and personality lists: one entry drawn at random from a list file, and a list's bytes
// read as a run reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lists/list_draw.h"
#include "lists/pick_rule.h"

// What a run reads from a list: the count as a pick takes it, and what each draw gives.
struct ListReading {
  std::int16_t count = 0;
  std::string token;            // the text the count was read from
  std::size_t token_start = 0;  // where it begins in the bytes; their size when there is none
  std::size_t count_stop = 0;   // just past what reading the count took
  // For each draw 1 to the count, the entry it gives and where its text begins in the bytes.
  std::vector<std::string> entries;
  std::vector<std::size_t> entry_starts;
};

// A list's bytes read as a pick reads them, every draw the count allows; the list tools'
// judgement of a list is this reading.
ListReading ReadListAsARun(std::string_view bytes);

// Draws one entry of the named list file, opened afresh, into entry; drawn, when given, is
// called with it before the file is closed, so that a close that fails finds it shown.
void PickListEntry(std::string_view name, Entry& entry, void (*drawn)(const Entry&) = nullptr);

// The same pick with its line drawn by draws for the list at key: with no repeats, the list's
// next line.
void PickListEntry(std::string_view name, Entry& entry, void (*drawn)(const Entry&), LineDraws& draws, std::size_t key);
