// Writes of data made of whole sheets, which leave only whole sheets behind them: after a
// failure, and when a break comes on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The most bytes one sheet takes in any format, a setting's widest sheet of escaped entries
// included: the room every writer of a sheet gives it.
inline constexpr std::size_t kMaxSheetBytes = 8192;

// What a write of sheets kept.
struct SheetsWritten {
  std::size_t sheets;  // how many of the sheets are in the output
  int error;           // why the rest are not, 0 when all are
};

// Writes bytes, in which sheet k ends at ends[k] (ascending, the last at bytes.size()). On a
// failure a regular file is cut back to the end of the last whole sheet. A break that comes
// meanwhile waits until the sheet in progress is complete (or, in a regular file, cut back),
// and then ends the program with nothing more written.
SheetsWritten WriteSheets(int fd, std::string_view bytes, std::span<const std::uint32_t> ends);
