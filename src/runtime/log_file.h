// The night's log: every sheet shown, appended to a file the user names, under one heading
// per run. A lost sheet never stops the dialogue; it is owned up to at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Checks at start-up that path can be appended to and keeps it open; a missing file is only
// created when the first sheet comes. Returns why it cannot be used, or "" when it can.
std::string OpenLog(const std::string& path);

// Names the run's seed in the heading, so the night can be made again; the dialogue seeds
// only after its first pause, long after the log was opened.
void SetLogSeed(std::uint16_t seed);

// True when a log was opened.
bool LogIsOpen();

// Appends one sheet with one write, the run's heading before the first.
void AppendToLog(std::string_view sheet);

// At the normal end: the report of sheets that were not kept on standard error, and the
// exit status that goes with it (0 when every sheet was kept).
int FinishLog();
