// Start and end of the program, and the breaks that end it at once.
#pragma once

#include <array>
#include <csignal>
#include <string_view>

// The signals that break a run off: each ends it at once, or once what is being written is whole.
inline constexpr std::array<int, 4> kBreakSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null, so that no file opened
// later takes its place. Runs first of all.
void OpenStandardDescriptors();

// True when standard output was closed when the program started.
bool StandardOutputWasClosed();

// Writes all of an answer (help, a report) to standard output; false, errno telling why, when
// it was lost, also to an output that was closed at start (EBADF), as before /dev/null stood in.
bool WriteStandardOutput(std::string_view text);

// Closes standard output at the end of a run that wrote to it: a write that the file system
// reports lost only now ends the run with "folkforge: write error: REASON" and status 1.
void FinishStandardOutput();

// Installs the break handlers of a run that writes data, not screens (prep mode).
void InstallDataBreakHandlers();

// From now on a break waits: it is noted, and ends the program at ReleaseBreaks.
void HoldBreaks();

// The break that came while held (0 for none); breaks end the program at once again.
int HeldBreak();

// Lets breaks end the program at once again, ending it now by a break that came meanwhile.
void ReleaseBreaks();

// Installs the break handlers, then lets the console set itself up.
void StartProgram();

// The normal end: the terminal as it was found, the exit status (0 unless something the user
// asked for was lost), the last screen left standing.
[[noreturn]] void EndProgram(int status = 0);

// Ends the run for output that was lost: "folkforge: write error: REASON" on standard error,
// exit status 1.
[[noreturn]] void ExitForWriteError(int error);
