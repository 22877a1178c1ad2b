// Sheets as text blocks, JSON Lines objects, CSV rows, single lines and Markdown sections, built
// in a caller's fixed buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

struct Sheet;

// How prep mode writes its sheets.
enum class SheetFormat : std::uint8_t { kText, kJson, kCsv, kLine, kMarkdown };

// The most bytes one sheet takes in any format, a setting's eight extra lines of escaped
// entries included.
inline constexpr std::size_t kMaxSheetBytes = 8192;

// Writes what a run in format writes before its first sheet into out, which holds at least
// kMaxSheetBytes: the CSV header row, the Markdown document comment naming seed, else nothing.
// Returns the bytes written.
std::size_t FormatPreamble(SheetFormat format, std::uint16_t seed, std::span<char> out);

// Writes the sheet into out, which holds at least kMaxSheetBytes; returns the bytes written.
// seed and position (1-based, within the run) are fields of the data formats.
std::size_t FormatSheet(SheetFormat format, const Sheet& sheet, std::uint16_t seed, std::uint64_t position,
                        std::span<char> out);
