#include "lists/read_list.h"

#include <array>
#include <cassert>
#include <cstring>
#include <utility>

// Each entry is one 32-bit span: its start in the bytes, then its length in the low bits, so
// that a pick reads one word of the index and then the text.
struct ListText {
  std::string kept;     // the bytes the list was made from, when it keeps them
  std::string entries;  // the entries one after another, when they are not taken from kept
  const char* base = nullptr;
  std::size_t size = 0;
  std::vector<std::uint32_t> spans;
};

namespace {

constexpr unsigned kLengthBits = 7;
static_assert(kEntryCapacity < (1U << kLengthBits));
// Starts below 32 MiB: past kMaxListBytes with room to spare.
constexpr std::size_t kMaxStart = (std::size_t{1} << (32 - kLengthBits)) - 1;

std::uint32_t Span(std::size_t start, std::size_t length) {
  assert(start <= kMaxStart && length <= kEntryCapacity);
  return static_cast<std::uint32_t>(start << kLengthBits | length);
}

std::size_t SpanStart(std::uint32_t span) { return span >> kLengthBits; }

std::size_t SpanLength(std::uint32_t span) { return span & ((1U << kLengthBits) - 1); }

// Points the text at the bytes its entries are taken from, kept or their own; the text is never
// moved after.
ReadList Finish(std::int16_t count, std::shared_ptr<ListText> text, bool from_kept) {
  const std::string& from = from_kept ? text->kept : text->entries;
  text->base = from.data();
  text->size = from.size();
  ReadList list;
  list.count = count;
  if (!text->spans.empty() || !text->kept.empty()) {
    list.text = std::move(text);
  }
  return list;
}

// Reads the count and that many lines into the text's own bytes, with kEntryCapacity of slack
// behind the last, so that every entry is copied as a whole 80 bytes.
std::int16_t ReadEntries(TextFile file, ListText& text) {
  const std::int16_t count = ReadFileInteger(file);
  const std::size_t lines = count > 0 ? static_cast<std::size_t>(count) : 0;
  text.spans.reserve(lines);
  std::array<char, kEntryCapacity> line{};
  for (std::size_t k = 0; k < lines; ++k) {
    ReadFileLine(file, line);
    const std::string_view entry = EntryText(std::string_view(line.data(), line.size()));
    text.spans.push_back(Span(text.entries.size(), entry.size()));
    text.entries.append(entry);
  }
  // Grown by doubling while read; the slack, and no more, kept for the run.
  text.entries.resize(text.entries.size() + kEntryCapacity);
  text.entries.shrink_to_fit();
  return count;
}

// The entries copied into the text's own bytes, with the same slack.
ReadList CompactList(std::int16_t count, std::span<const std::string_view> entries, std::string kept = {}) {
  auto text = std::make_shared<ListText>();
  text->kept = std::move(kept);
  std::size_t total = kEntryCapacity;
  for (const std::string_view entry : entries) {
    total += entry.size();
  }
  text->entries.reserve(total);
  text->spans.reserve(entries.size());
  for (const std::string_view entry : entries) {
    assert(entry.size() <= kEntryCapacity);
    text->spans.push_back(Span(text->entries.size(), entry.size()));
    text->entries.append(entry);
  }
  text->entries.resize(total);
  return Finish(count, std::move(text), false);
}

}  // namespace

ReadList ReadCountedList(TextFile file) {
  auto text = std::make_shared<ListText>();
  const std::int16_t count = ReadEntries(file, *text);
  return Finish(count, std::move(text), false);
}

ReadList ListOfEntries(const std::vector<std::string_view>& entries) {
  assert(entries.size() <= kMaxListCount);
  return CompactList(static_cast<std::int16_t>(entries.size()), entries);
}

ReadList ListInBytes(std::string&& bytes, std::span<const std::string_view> entries) {
  assert(entries.size() <= kMaxListCount);
  const auto count = static_cast<std::int16_t>(entries.size());
  if (bytes.size() > kMaxStart) {
    // Too far for a span to reach: the entries are copied after all.
    return CompactList(count, entries, std::move(bytes));
  }
  auto text = std::make_shared<ListText>();
  text->spans.reserve(entries.size());
  for (const std::string_view entry : entries) {
    assert(entry.data() >= bytes.data() && entry.data() + entry.size() <= bytes.data() + bytes.size());
    text->spans.push_back(Span(static_cast<std::size_t>(entry.data() - bytes.data()), entry.size()));
  }
  // The offsets hold wherever the move puts the bytes.
  text->kept = std::move(bytes);
  return Finish(count, std::move(text), true);
}

ReadList CountedListInBytes(std::string bytes) {
  auto text = std::make_shared<ListText>();
  TextFile file = OpenTextBytes(bytes);
  const std::int16_t count = ReadFileInteger(file);
  const std::size_t lines = count > 0 ? static_cast<std::size_t>(count) : 0;
  text->spans.reserve(lines);
  std::array<char, kEntryCapacity> line{};
  bool in_place = bytes.size() <= kMaxStart;
  for (std::size_t k = 0; k < lines && in_place; ++k) {
    std::size_t at = TextFileOffset(file);
    ReadFileLine(file, line);
    const std::string_view entry = EntryText(std::string_view(line.data(), line.size()));
    // The reader passes over a line feed before the text; an entry it put together from pieces
    // (a line feed within it, a line longer than an entry) does not lie in the bytes as it is.
    while (at < bytes.size() && bytes[at] == '\n') {
      ++at;
    }
    in_place = std::string_view(bytes).substr(at).starts_with(entry);
    text->spans.push_back(Span(at, entry.size()));
  }
  CloseTextFile(file);
  if (!in_place) {
    // Read again into the entries' own bytes: such a file is rare, and its entries are copied.
    text = std::make_shared<ListText>();
    file = OpenTextBytes(bytes);
    ReadEntries(file, *text);
    CloseTextFile(file);
  }
  text->kept = std::move(bytes);
  return Finish(count, std::move(text), in_place);
}

std::string_view ListBytes(const ReadList& list) {
  return list.text == nullptr ? std::string_view() : std::string_view(list.text->kept);
}

void TakeEntry(const ReadList& list, std::uint16_t line, Entry& entry) {
  const ListText* text = list.text.get();
  if (line == 0 || text == nullptr || line > text->spans.size()) {
    entry.length = 0;
    return;
  }
  const std::uint32_t span = text->spans[line - 1U];
  const std::size_t start = SpanStart(span);
  entry.length = SpanLength(span);
  assert(start + entry.length <= text->size);
  // A whole 80 bytes where they are there to copy: one fixed copy, not a copy of a length.
  if (start + kEntryCapacity <= text->size) [[likely]] {
    std::memcpy(entry.bytes.data(), text->base + start, kEntryCapacity);
  } else {
    std::memcpy(entry.bytes.data(), text->base + start, entry.length);
  }
}

void PrefetchEntrySpan(const ReadList& list, std::uint16_t line) {
  const ListText* text = list.text.get();
  if (line != 0 && text != nullptr && line <= text->spans.size()) {
    __builtin_prefetch(&text->spans[line - 1U]);
  }
}

void PrefetchEntry(const ReadList& list, std::uint16_t line) {
  const ListText* text = list.text.get();
  if (line != 0 && text != nullptr && line <= text->spans.size()) {
    const char* start = text->base + SpanStart(text->spans[line - 1U]);
    // An entry may cross into the next cache line.
    __builtin_prefetch(start);
    __builtin_prefetch(start + kEntryCapacity - 1);
  }
}

void TakeDrawnEntries(std::span<const DrawnLine> lines, std::span<Entry* const> into) {
  assert(into.size() >= lines.size());
  // How many picks ahead of its take an entry's text is asked for: 8, 16 and 32 measured alike.
  constexpr std::size_t kAhead = 32;
  const auto lies = [lines](std::size_t k) {
    if (k < lines.size()) {
      PrefetchEntrySpan(*lines[k].list, lines[k].line);
    }
  };
  const auto text = [lines](std::size_t k) {
    if (k < lines.size()) {
      PrefetchEntry(*lines[k].list, lines[k].line);
    }
  };
  for (std::size_t k = 0; k < 2 * kAhead; ++k) {
    lies(k);
  }
  for (std::size_t k = 0; k < kAhead; ++k) {
    text(k);
  }
  for (std::size_t k = 0; k < lines.size(); ++k) {
    lies(k + 2 * kAhead);
    text(k + kAhead);
    TakeEntry(*lines[k].list, lines[k].line, *into[k]);
  }
}
