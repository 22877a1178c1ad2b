// Keyboard input: numbers from typed lines, one token at a time, and single keys.
#pragma once

#include <cstdint>

// Takes the next token from the pending line, reading lines as needed; 0 at end of input.
std::int16_t ReadInteger();

// Waits for one key press without echo; returns its code, 0 for keys without one.
std::uint8_t ReadKey();
