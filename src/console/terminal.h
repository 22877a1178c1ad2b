// The terminal beneath the console: keyboard mode, echo and clears, restored on every way out.
#pragma once

#include <string_view>

// Opens the display and, when the keyboard is a terminal, switches it to key-at-a-time mode.
void OpenConsole();

// True when standard input is a terminal whose mode the console has set.
bool KeyboardIsTerminal();

// Sends echo and beeps to the terminal, never to standard output.
void WriteToTerminal(std::string_view bytes);

// Sends a display control sequence to the terminal, unless the terminal cannot take one.
void ClearDisplay(std::string_view sequence);

// Puts back the keyboard settings found at start; safe inside a signal handler.
void RestoreTerminal();

// Sets the console's keyboard mode again after a stop, if the program is in the foreground;
// safe inside a signal handler.
void ResumeTerminal();
