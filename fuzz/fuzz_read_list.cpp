// A list held in memory on arbitrary bytes: read from them by the reader (entries copied), held
// in them (CountedListInBytes), and as plain entries held in them (ListInBytes), every line a
// pick can be given must give what the run's own reading gives, and nothing outside the list
// may be read (AddressSanitizer watches the 80-byte copies and the prefetches).
//
// Input: the bytes of a list file, read both as a counted list and as a plain one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lists/list_pick.h"
#include "lists/plain_list.h"
#include "lists/read_list.h"
#include "require.h"

namespace {

constexpr const char* kSubject = "list in memory";

std::string_view Taken(const ReadList& list, std::size_t line, Entry& entry) {
  const auto drawn = static_cast<std::uint16_t>(line);
  PrefetchEntrySpan(list, drawn);
  PrefetchEntry(list, drawn);
  TakeEntry(list, drawn, entry);
  return entry.View();
}

void CheckCounted(const std::string& bytes) {
  const ListReading run = ReadListAsARun(bytes);
  const TextFile file = OpenTextBytes(bytes);
  const ReadList read = ReadCountedList(file);
  CloseTextFile(file);
  const ReadList held = CountedListInBytes(bytes);
  Require(read.count == run.count && held.count == run.count, kSubject, 0, "the count differs from the run's");
  Require(ListBytes(held) == bytes, kSubject, 0, "the bytes kept differ from the file's");
  Entry entry{};
  for (std::size_t line = 0; line <= run.entries.size() + 1; ++line) {
    const std::string_view expected =
        line >= 1 && line <= run.entries.size() ? std::string_view(run.entries[line - 1]) : std::string_view();
    Require(Taken(read, line, entry) == expected, kSubject, line, "a read list gives another entry than the run's");
    Require(Taken(held, line, entry) == expected, kSubject, line, "a list held in its bytes gives another entry");
  }
}

void CheckPlain(const std::string& bytes) {
  std::string kept = bytes;
  const PlainList plain = ReadPlainList(kept);
  if (!plain.error.empty()) {
    return;
  }
  std::vector<std::string_view> views;
  std::vector<std::string> expected;
  for (const PlainEntry& entry : plain.entries) {
    views.push_back(entry.text);
    expected.emplace_back(entry.text);
  }
  const ReadList held = ListInBytes(std::move(kept), views);
  Require(held.count == static_cast<std::int16_t>(expected.size()), kSubject, 0, "a plain list's count differs");
  Entry entry{};
  for (std::size_t line = 0; line <= expected.size() + 1; ++line) {
    const std::string_view want =
        line >= 1 && line <= expected.size() ? std::string_view(expected[line - 1]) : std::string_view();
    Require(Taken(held, line, entry) == want, kSubject, line, "a plain list gives another entry than its line");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckCounted(bytes);
  CheckPlain(bytes);
  return 0;
}
