// --check-lists: each of the fourteen lists where this run's lookup finds it, and what in it
// would make a draw or a sheet go wrong. Only reads.
#pragma once

struct CheckedSetting;
struct Table;

// Checks the lists in the folders the lookup uses now, and those of the run's setting when
// given, and writes the report to standard output; returns 0 when no list has a problem, 1
// when one has.
int CheckLists(const Table& table, const CheckedSetting* setting = nullptr);
