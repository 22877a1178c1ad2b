// Screen output: each write goes out at once to standard output; clears go to the display.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Writes the text up to its first zero character in one write, and marks the output line open.
void WriteText(std::string_view text);

// Writes list text as WriteText does; on a terminal, its controls are shown as '?'.
void WriteEntryText(std::string_view text);

// Writes CR LF and marks the output line closed.
void WriteNewline();

// The decimal digits of value, most significant first, formed in digits.
std::string_view DecimalDigits(std::uint16_t value, std::array<char, 5>& digits);

// Writes value in decimal, right-aligned: spaces before it up to width (none for width 0 or less).
void WriteNumber(std::uint16_t value, std::int16_t width);

// Blanks the display and puts the cursor top left; standard output gets none of it.
void ClearScreen();

// True when text has been written since the last line end.
bool OutputLineOpen();

// Keeps bytes that reached the screen by another way (the keyboard's echo), for a redraw.
void RecordShown(std::string_view bytes);

// Forgets the last count bytes kept for a redraw: the echo of a character erased.
void ForgetShown(std::size_t count);

// On a terminal: clears the display and writes again what the screen has shown since its last
// clear, as after a stop and continue.
void RedrawScreen();
