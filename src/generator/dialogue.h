// The dialogue: title, menu loop with one sheet per choice, farewell.
#pragma once

#include <cstdint>
#include <optional>

// What the command line may change about the dialogue; nothing, by default. Whether sheets
// also go to a log is the log's own to say (LogIsOpen).
struct DialogueSettings {
  std::optional<std::uint16_t> seed;  // instead of the clock's
};

// Runs the whole dialogue; returns when the user chooses 0.
void RunProgram(const DialogueSettings& settings = {});
