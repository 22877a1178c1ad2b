// Start and end of the program, and the breaks that end it at once.
#pragma once

// Installs the break handlers, then lets the console set itself up.
void StartProgram();

// The normal end: the terminal as it was found, the exit status (0 unless something the user
// asked for was lost), the last screen left standing.
[[noreturn]] void EndProgram(int status = 0);
