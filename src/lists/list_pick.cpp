#include "lists/list_pick.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>

#include "lists/list_draw.h"
#include "lists/text_file.h"
#include "runtime/failure.h"
#include "runtime/random.h"

std::string_view EntryText(std::string_view line) { return line.substr(0, std::min(line.find('\0'), kEntryCapacity)); }

void SetEntry(Entry& entry, std::string_view line) {
  line = EntryText(line);
  assert(line.size() <= entry.bytes.size());
  std::copy(line.begin(), line.end(), entry.bytes.begin());
  entry.length = line.size();
}

std::uint16_t DrawListLine(std::int16_t count) {
  if (count < 1) {
    RandomBelow(0);
    return 0;
  }
  return CheckedAdd(RandomBelow(ToUnsigned(count)), 1);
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

void PickListEntry(ListId list, Entry& entry, void (*drawn)(const Entry&)) {
  if (IsOwnList(list)) {
    PickOwnList(list, entry);
    if (drawn != nullptr) {
      drawn(entry);
    }
    return;
  }
  PickFromFile(ListFileName(list), entry, drawn, [list](std::int16_t count) { return DrawLine(list, count); });
}
