// The dialogue: title, menu loop with one sheet per choice, farewell.
#pragma once

#include <cstdint>
#include <optional>

// The night's log, in runtime/log_file.h.
class NightLog;

struct Table;

// What the command line may change about the dialogue; nothing, by default.
struct DialogueSettings {
  std::optional<std::uint16_t> seed;  // instead of the clock's
  NightLog* log = nullptr;            // where every sheet shown is kept too, if anywhere
  bool no_repeats = false;            // no entry of a list again before all were drawn
};

// Runs the whole dialogue over table: title, menu loop, farewell; returns when the user
// chooses 0.
void RunProgram(const Table& table, const DialogueSettings& settings = {});
