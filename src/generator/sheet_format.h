// Prep mode's formats, one row each: text blocks, JSON Lines objects, CSV rows, single lines
// and Markdown sections, built in a caller's fixed buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runtime/sheet_write.h"

struct Sheet;
struct Table;

// A way prep mode writes its sheets: everything the program knows of a format, in one row.
struct SheetFormat {
  std::string_view word;  // what -f takes
  std::string_view help;  // what --help says of it
  // What a run writes before its first sheet (a header row, a document comment naming the
  // seed), into out, which holds at least kMaxSheetBytes; returns the bytes written.
  std::size_t (*preamble)(const Table& table, std::uint16_t seed, std::span<char> out);
  // One sheet into out, which holds at least kMaxSheetBytes; returns the bytes written. seed
  // and position (1-based, within the run) are fields of the data formats.
  std::size_t (*sheet)(const Table& table, const Sheet& sheet, std::uint16_t seed, std::uint64_t position,
                       std::span<char> out);
};

// Every format, the default (text) first.
std::span<const SheetFormat> SheetFormats();

// The format -f calls word, or nullptr for none.
const SheetFormat* FindSheetFormat(std::string_view word);

// The formats' words as a refusal names them: "text, json, csv, line or markdown".
std::string SheetFormatWords();

// The preamble of format for a run of table with seed, into out; returns the bytes written.
std::size_t FormatPreamble(const SheetFormat& format, const Table& table, std::uint16_t seed, std::span<char> out);

// The sheet of table in format, into out; returns the bytes written.
std::size_t FormatSheet(const SheetFormat& format, const Table& table, const Sheet& sheet, std::uint16_t seed,
                        std::uint64_t position, std::span<char> out);
