// The terminal beneath the console: keyboard mode, echo and clears, restored on every way out.
#pragma once

#include <sys/types.h>

#include <string_view>

// Opens the display and, when the keyboard is a terminal, switches it to key-at-a-time mode.
void OpenConsole();

// True when standard input is a terminal whose mode the console has set.
bool KeyboardIsTerminal();

// Sends echo and beeps to the terminal, never to standard output.
void WriteToTerminal(std::string_view bytes);

// Sends a display control sequence to the terminal; one that cannot take it (TERM unset, empty
// or dumb) gets a line end instead, so that the next screen starts on a line of its own.
void ClearDisplay(std::string_view sequence);

// Puts back the keyboard settings found at start; safe inside a signal handler.
void RestoreTerminal();

// Puts back the keyboard settings found at start for the rest of the run, on every way out: a
// continue that comes later no longer sets the console's mode. Safe inside a signal handler.
void RestoreTerminalForGood();

// Sets the console's keyboard mode again after a stop, if the program is in the foreground;
// safe inside a signal handler.
void ResumeTerminal();

// Notes a stop, and whether the terminal stopped a read or write from the background; safe
// inside a signal handler.
void NoteStop(bool from_background);

// Sets the console's keyboard mode again when the program goes on after a stop it gave way to,
// with no continue: the kernel drops the stop of an orphaned process group.
void ResumeAfterLostStop();

// Notes a continue sent by sender: from the shell that runs the program (its parent or the
// session's leader), after a stop of the user's, the shell had the terminal meanwhile and the
// screen is to be drawn again. Safe inside a signal handler.
void NoteContinue(pid_t sender);

// True, once, when the screen is to be drawn again after a continue.
bool TakeRedrawRequest();
