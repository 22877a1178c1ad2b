// Standard output for prep mode: whole sheets gathered in a fixed buffer and written in
// large pieces; output that is lost ends the run.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// Appends bytes, writing out what was gathered first when they would not fit.
void PutOutput(std::string_view bytes);

// Room for at least bytes more, written out first when there is not: a sheet is formatted in
// place and then kept with KeepOutput.
std::span<char> OutputRoom(std::size_t bytes);

// Keeps the first bytes of the room last given.
void KeepOutput(std::size_t bytes);

// Writes out everything gathered.
void FlushOutput();

// Flushes and closes standard output; a write that failed on the way ends the run with
// "folkforge: write error: REASON" and status 1.
void FinishOutput();
