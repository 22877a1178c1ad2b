/*
 * Checks that a list held in memory gives the right entry for any line, however it was built: read
 * from an open file, copied from views, or left in the bytes it came from. Counted lists are
 * compared with ReadListAsARun's reading of the same bytes, plain lists with copies of their texts
 * made beforehand. The batch test repeats one seeded series of draws in two ways, and the last
 * test bounds how far the process's peak memory grows. Taken does the single takes for all but the
 * batch test.
 */
#include "lists/read_list.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstddef>
#include <string>
#include <vector>

#include "lists/list_cache.h"
#include "lists/list_draw.h"
#include "lists/list_folders.h"
#include "lists/list_pick.h"
#include "lists/plain_list.h"
#include "runtime/random.h"
#include "support/test_support.h"

namespace {

using testing_support::kSanitized;

std::string Taken(const ReadList& list, std::uint16_t line) {
  Entry entry{};
  entry.length = 99;  // a take always sets it
  TakeEntry(list, line, entry);
  return std::string(entry.View());
}

// Every line a pick can be given, and some past them, against the run's own reading of the bytes:
// the same entry, and nothing read outside the list (AddressSanitizer watches the copies).
void ExpectTheRunsEntries(const ReadList& list, const std::string& bytes, const std::string& what) {
  const ListReading run = ReadListAsARun(bytes);
  ASSERT_EQ(list.count, run.count) << what;
  EXPECT_EQ(Taken(list, 0), "") << what;
  // Goes two lines past the entries, where both prefetches must return before they touch the index
  // and the take must give empty text.
  for (std::size_t line = 1; line <= run.entries.size() + 2; ++line) {
    const auto drawn = static_cast<std::uint16_t>(line);
    PrefetchEntrySpan(list, drawn);
    PrefetchEntry(list, drawn);
    EXPECT_EQ(Taken(list, drawn), line <= run.entries.size() ? run.entries[line - 1] : "") << what << " line " << line;
  }
  EXPECT_EQ(Taken(list, 65535), "") << what;
}

TEST(ReadListTest, ACountedListGivesTheRunsEntryForEveryLine) {
  const std::string eighty(80, 'x');
  // The zero case gives its length, 18, because a string made from the bare literal would end at
  // the zero. The Ctrl-Z literal is split because the a and f of "after" would otherwise be read
  // as part of the hex escape.
  const struct {
    std::string bytes;
    const char* what;
  } cases[] = {
      {"3\r\nAlder\r\nBirch\r\nCedar\r\n", "CR LF"},
      {"3\r\nAlder\r\nBirch\r\nCedar", "the last entry at the very end, no slack behind it"},
      {"2\rAlder\rBirch\r", "CR alone"},
      {"3\nAlder\nBirch\nCedar\n", "LF alone: the reader joins the lines"},
      {"2\r\nAl\nder\r\nBirch\r\n", "a line feed within a line"},
      {"2\r\n" + eighty + "tail\r\nBirch\r\n", "a line longer than an entry leaves its rest for the next"},
      {"2\r\n" + eighty + "\r\n", "an entry of a full 80 bytes, and a line past the end"},
      {std::string("2\r\nAl\0der\r\nBirch\r\n", 18), "cut at its zero"},
      {"5\r\nAlder\r\n", "a count past the file's lines"},
      {"0\r\nAlder\r\n", "a count of 0"},
      {"-3\r\nAlder\r\n", "a count below 0"},
      {"", "no bytes"},
      {"1\r\n\x1A"
       "after",
       "Ctrl-Z ends the file"},
  };
  for (const auto& c : cases) {
    const TextFile file = OpenTextBytes(c.bytes);
    const ReadList read = ReadCountedList(file);
    // ReadCountedList leaves the file open, so the caller closes it; CountedListInBytes opens and
    // closes its own.
    CloseTextFile(file);
    ExpectTheRunsEntries(read, c.bytes, std::string(c.what) + " (read)");
    const ReadList in_bytes = CountedListInBytes(c.bytes);
    ExpectTheRunsEntries(in_bytes, c.bytes, std::string(c.what) + " (in its bytes)");
    // The bytes are kept even when the entries could not be used in place and were copied, as with
    // a line feed within a line.
    EXPECT_EQ(ListBytes(in_bytes), c.bytes) << c.what;
    EXPECT_EQ(ListBytes(read), "") << c.what;
  }
}

TEST(ReadListTest, APlainListTakesItsEntriesWhereTheyLie) {
  // In each of these an entry starts less than 80 bytes from the end: in the last, Alder starts at
  // 200 of 205 bytes. So the list in its bytes copies just the entry's length, while ListOfEntries
  // has 80 bytes of slack and copies a whole 80.
  for (const std::string& bytes :
       std::vector<std::string>{"# trees\nAlder\n\n  Birch \r\nCedar", "A\nB", std::string(200, ' ') + "Alder"}) {
    std::string moved = bytes;  // a short one is copied by the move, not handed over
    const PlainList plain = ReadPlainList(moved);
    std::vector<std::string_view> views;
    std::vector<std::string> expected;
    for (const PlainEntry& entry : plain.entries) {
      views.push_back(entry.text);
      expected.emplace_back(entry.text);
    }
    // Has to come before the move: it copies through the views, which may no longer point at the
    // text once a short string has moved. ListInBytes turns them into offsets first.
    const ReadList copied = ListOfEntries(views);
    const ReadList from_bytes = ListInBytes(std::move(moved), views);
    ASSERT_EQ(from_bytes.count, static_cast<std::int16_t>(expected.size()));
    ASSERT_EQ(copied.count, from_bytes.count);
    for (std::size_t line = 0; line <= expected.size() + 1; ++line) {
      const std::string want = line >= 1 && line <= expected.size() ? expected[line - 1] : "";
      EXPECT_EQ(Taken(from_bytes, static_cast<std::uint16_t>(line)), want) << bytes << " line " << line;
      EXPECT_EQ(Taken(copied, static_cast<std::uint16_t>(line)), want) << bytes << " line " << line;
    }
    EXPECT_EQ(ListBytes(from_bytes), bytes);
  }
  // With neither entries nor kept bytes the list has no text at all, as a default ReadList has
  // none, and a take must allow for that.
  EXPECT_EQ(Taken(ListOfEntries({}), 1), "");
  EXPECT_EQ(Taken(ReadList{}, 1), "");
}

// A prep run draws a batch of lines first and takes their entries after: the same draws and
// entries as picking one at a time, with or without repeats.
TEST(ReadListTest, DrawingFirstAndTakingAfterGivesThePicksEntries) {
  testing_support::TempDir dir;
  dir.Write("lastname.lst", "5\r\nAlder\r\nBirch\r\nCedar\r\nDamson\r\nElder\r\n");
  SetListFolders({dir.path()});
  for (const bool no_repeats : {false, true}) {
    ListCache cache;
    LineDraws picks(kListCount, no_repeats);
    // Both passes start from the same seed with a fresh LineDraws, so they draw the same lines.
    // Twelve picks from five lines cannot all differ, which carries the no-repeats setting past
    // one round of the list.
    SeedRandom(7);
    std::vector<std::string> picked;
    for (int k = 0; k < 12; ++k) {
      Entry entry{};
      cache.Pick(ListId::kLastName, entry, picks);
      picked.emplace_back(entry.View());
    }
    LineDraws draws(kListCount, no_repeats);
    SeedRandom(7);
    std::vector<DrawnLine> drawn(picked.size());
    for (DrawnLine& line : drawn) {
      line = cache.Draw(ListId::kLastName, draws);
    }
    // Made at full size before any address is taken; growing it later would leave the pointers in
    // into dangling.
    std::vector<Entry> entries(drawn.size());
    std::vector<Entry*> into;
    for (Entry& entry : entries) {
      into.push_back(&entry);
    }
    // Twelve lines are fewer than the 32 picks looked ahead, so all the prefetching is done before
    // the first take, and the bounds checks skip the rest.
    TakeDrawnEntries(drawn, into);
    for (std::size_t k = 0; k < drawn.size(); ++k) {
      EXPECT_EQ(entries[k].View(), picked[k]) << "no repeats " << no_repeats << " pick " << k;
    }
  }
  SetListFolders({""});
}

// A high-water mark, in KiB on Linux: it never falls when memory is freed, so a difference of two
// readings shows only growth above the earlier peak.
long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A setting's 26 plain lists of kMaxListBytes each, their files' bytes held as a run holds them,
// each list kept twice (the setting's and the draws' copy): at the peak, the bytes once and
// little more. Each list is 32,767 entries of 79 bytes and a long comment.
TEST(ReadListTest, ListsHeldInTheirBytesCostLittleMoreThanTheBytes) {
  if (kSanitized) {
    GTEST_SKIP() << "resident sizes mean nothing under AddressSanitizer";
  }
  constexpr std::size_t kLists = 26;
  constexpr long kSlackKiB = 16L * 1024;
  const long before = PeakKiB();
  std::vector<ReadList> lists;
  std::vector<ReadList> copies;
  for (std::size_t k = 0; k < kLists; ++k) {
    std::string bytes;
    // Room is made once, since growing by steps would hold an old and a new buffer together and
    // raise the peak being measured.
    bytes.reserve(kMaxListBytes);
    for (std::size_t entry = 0; entry < kMaxListCount; ++entry) {
      // The letter shifts with both entry and list, so a neighbouring line or the next list taken
      // by mistake would show.
      bytes.append(kMaxPlainEntryBytes, static_cast<char>('a' + (entry + k) % 26));
      bytes += '\n';
    }
    bytes += '#';
    // Stops one byte short so that the last line feed brings the list to exactly kMaxListBytes.
    bytes.resize(kMaxListBytes - 1, '-');
    bytes += '\n';
    const PlainList plain = ReadPlainList(bytes);
    ASSERT_EQ(plain.error, "");
    std::vector<std::string_view> views;
    views.reserve(plain.entries.size());
    for (const PlainEntry& entry : plain.entries) {
      views.push_back(entry.text);
    }
    lists.push_back(ListInBytes(std::move(bytes), views));
    // Shares the text through its pointer, so the second copy adds no entry bytes.
    copies.push_back(lists.back());
  }
  const long grown = PeakKiB() - before;
  const long file_kib = static_cast<long>(kLists * kMaxListBytes / 1024);
  // The index takes 26 * 32,767 * 4 bytes, a little over 3 MiB, and fits the 16 MiB of slack; a
  // second copy of the entries, about 64 MiB, would not.
  EXPECT_LE(grown, file_kib + kSlackKiB) << "grew by " << grown << " KiB for " << file_kib << " KiB of lists";
  EXPECT_EQ(Taken(copies[25], kMaxListCount),
            std::string(kMaxPlainEntryBytes, static_cast<char>('a' + (32766 + 25) % 26)));
}

}  // namespace
