// Keyboard input: numbers from typed lines, one token at a time, and single keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Takes the next token from the pending line, reading lines as needed; 0 at end of input.
std::int16_t ReadInteger();

// Waits for one key press without echo; returns its code, 0 for keys without one.
std::uint8_t ReadKey();

// Reads one line into note, edited as a menu line is but at most note.size() characters (81 at
// most), and ends the screen line after it. Escape, or the end of input, drops it; controls
// come out as '?'. Returns its length, 0 for none.
std::size_t ReadNote(std::span<char> note);

// Draws the screen again now, if a continue asks for it and the keyboard is waiting in its
// read; safe inside a signal handler.
void RedrawIfParked();
