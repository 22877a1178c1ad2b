// Standard output for prep mode: whole sheets gathered in a fixed buffer and written in
// large pieces; output that is lost ends the run.
#pragma once

#include <string_view>

// Appends bytes, writing out what was gathered first when they would not fit.
void PutOutput(std::string_view bytes);

// Writes out everything gathered.
void FlushOutput();

// Flushes and closes standard output; a write that failed on the way ends the run with
// "folkforge: write error: REASON" and status 1.
void FinishOutput();
