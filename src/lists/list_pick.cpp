#include "lists/list_pick.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "console/token.h"
#include "lists/text_file.h"
#include "runtime/failure.h"

ListReading ReadListAsARun(std::string_view bytes) {
  ListReading reading;
  const TextFile file = OpenTextBytes(bytes);
  reading.count = ReadFileInteger(file);
  reading.count_stop = TextFileOffset(file);
  // The token begins after the separators the reader skipped, and holds what it stored.
  reading.token_start = 0;
  while (reading.token_start < bytes.size() && IsSeparator(static_cast<unsigned char>(bytes[reading.token_start]))) {
    ++reading.token_start;
  }
  std::size_t token_stop = reading.token_start;
  while (token_stop < bytes.size() && token_stop - reading.token_start < kTokenCapacity &&
         !IsSeparator(static_cast<unsigned char>(bytes[token_stop]))) {
    ++token_stop;
  }
  reading.token = bytes.substr(reading.token_start, token_stop - reading.token_start);
  const std::uint16_t lines = DrawableLines(reading.count);
  std::array<char, kEntryCapacity> line{};
  for (std::uint16_t k = 0; k < lines; ++k) {
    // Where the entry's text begins: past the line feeds the reader drops before it.
    std::size_t start = TextFileOffset(file);
    while (start < bytes.size() && bytes[start] == '\n') {
      ++start;
    }
    reading.entry_starts.push_back(start);
    ReadFileLine(file, line);
    reading.entries.emplace_back(EntryText(std::string_view(line.data(), line.size())));
  }
  CloseTextFile(file);
  return reading;
}

namespace {

// A pick from the named file; the line drawn by draw from the file's count.
template <class Draw>
void PickFromFile(std::string_view name, Entry& entry, void (*drawn)(const Entry&), Draw draw) {
  // The name as the reader takes it: a fixed field, zero-padded.
  std::array<char, kEntryCapacity> field{};
  name = name.substr(0, std::min(name.size(), field.size()));
  std::copy(name.begin(), name.end(), field.begin());
  const TextFile file = OpenTextFile(std::string_view(field.data(), field.size()));
  const std::uint16_t target = draw(ReadFileInteger(file));
  entry.length = 0;
  if (target != 0) {
    std::array<char, kEntryCapacity> line{};
    std::uint16_t line_counter = 0;
    do {
      ReadFileLine(file, line);
      line_counter = CheckedAdd(line_counter, 1);
    } while (line_counter != target);
    SetEntry(entry, std::string_view(line.data(), line.size()));
  }
  if (drawn != nullptr) {
    drawn(entry);
  }
  CloseTextFile(file);
}

}  // namespace

void PickListEntry(std::string_view name, Entry& entry, void (*drawn)(const Entry&)) {
  PickFromFile(name, entry, drawn, DrawListLine);
}

void PickListEntry(std::string_view name, Entry& entry, void (*drawn)(const Entry&), LineDraws& draws,
                   std::size_t key) {
  PickFromFile(name, entry, drawn, [&draws, key](std::int16_t count) { return draws.Draw(key, count); });
}
