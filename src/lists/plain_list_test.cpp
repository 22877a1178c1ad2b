/*
 * Runs short byte strings through the plain list functions and compares the entries, their lines
 * and the place an error names. The list functions return views, so a test that reads texts or
 * lines keeps the bytes alive, while one that reads only the error fields may pass a temporary.
 * ReadPlainList also serves as the measure for PlainEntryTexts, which has to agree with it on
 * which lists are usable and on every text of those.
 */
#include "lists/plain_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Copies each text into a string of its own, so the result stays valid after the bytes passed in
// are gone.
std::vector<std::string> Entries(std::string_view bytes) {
  const PlainList list = ReadPlainList(bytes);
  EXPECT_EQ(list.error, "");
  std::vector<std::string> entries;
  for (const PlainEntry& entry : list.entries) {
    entries.emplace_back(entry.text);
  }
  return entries;
}

TEST(PlainListTest, OneEntryALineWithCommentsBlanksAndEitherLineEnd) {
  const std::vector<std::string> three{"Ashwood", "Brenner", "Calloway"};
  EXPECT_EQ(Entries("Ashwood\nBrenner\nCalloway\n"), three);
  EXPECT_EQ(Entries("Ashwood\r\nBrenner\r\nCalloway"), three) << "CR LF and no last line end";
  EXPECT_EQ(Entries("# names\n\nAshwood\n  \t\n\t Brenner  \r\n   # not one\nCalloway\r\n\r\n"), three);
  // The literal is split because a hex escape takes every hex digit that follows, and the A of
  // Ashwood is one.
  EXPECT_EQ(Entries("\xEF\xBB\xBF"
                    "Ashwood\nBrenner\nCalloway\n"),
            three)
      << "a byte order mark";
  // Only the ends are trimmed and only a leading '#' counts, so the double blank and the later '#'
  // stay.
  EXPECT_EQ(Entries("Old  Tom # the ferryman\n"), std::vector<std::string>{"Old  Tom # the ferryman"});
  EXPECT_EQ(Entries("A\rB\n"), std::vector<std::string>{"A\rB"}) << "a lone CR is part of its line";
}

TEST(PlainListTest, AnEntryEndsAtItsFirstZeroByte) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes past the zero; a plain literal turned into a string_view would
  // stop there.
  EXPECT_EQ(Entries("Eve\0Hidden\nAda\n"s), (std::vector<std::string>{"Eve", "Ada"}));
  EXPECT_EQ(Entries("  Eve \0 x\r\n"s), std::vector<std::string>{"Eve"}) << "trimmed before the zero byte";
  EXPECT_EQ(Entries("\0Hidden\n \t\0x\n#\0x\nAda\n"s), std::vector<std::string>{"Ada"})
      << "nothing, blanks or a comment before it: no entry";
  EXPECT_EQ(Entries("Eve\0"s + std::string(200, 'x') + "\n"), std::vector<std::string>{"Eve"})
      << "what is never drawn counts for no length";
  // Named, not passed as a temporary, because lines holds views into it that are read further
  // down.
  const std::string bytes = "Eve\0Hidden\n\0x"s;
  const std::vector<PlainLine> lines = PlainLines(bytes);
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0].text, "Eve\0Hidden"s) << "the line whole, for the check";
  EXPECT_EQ(lines[1].entry.text, "");
  EXPECT_EQ(lines[1].entry.line, 2U);
}

TEST(PlainListTest, EachEntryKnowsItsLine) {
  const PlainList list = ReadPlainList("# head\n\nfirst\n#\nsecond");
  ASSERT_EQ(list.entries.size(), 2U);
  EXPECT_EQ(list.entries[0].line, 3U);
  EXPECT_EQ(list.entries[1].line, 5U);
}

TEST(PlainListTest, AListThatCannotBeUsedSaysWhere) {
  const std::string longest(kMaxPlainEntryBytes, 'x');
  EXPECT_EQ(ReadPlainList("  " + longest + "  \n").error, "") << "trimmed, it fits";
  const PlainList too_long = ReadPlainList("fine\n  " + longest + "y\n");
  EXPECT_EQ(too_long.error_line, 2U);
  // Two blanks and 79 bytes that fit put the first byte too many at column 82.
  EXPECT_EQ(too_long.error_column, 2 + kMaxPlainEntryBytes + 1);
  EXPECT_NE(too_long.error, "");
  std::string many;
  // The <= makes 32,768 lines of two bytes, one over the limit; substr(2) takes one line off and
  // leaves just the most allowed.
  for (std::size_t k = 0; k <= kMaxPlainEntries; ++k) {
    many += "e\n";
  }
  EXPECT_EQ(ReadPlainList(many.substr(2)).error, "") << "the most entries";
  const PlainList too_many = ReadPlainList(many);
  EXPECT_EQ(too_many.error_line, kMaxPlainEntries + 1);
  for (const std::string_view empty : {"", "\n\n", "# only\n  # comments\n"}) {
    const PlainList list = ReadPlainList(empty);
    EXPECT_EQ(list.error_line, 0U);
    EXPECT_NE(list.error, "") << "'" << empty << "'";
  }
}

// A run reads a list's entry texts alone, one list after another in the same room: the same
// texts as the whole reading, and no texts where the whole reading finds the list unusable.
TEST(PlainListTest, ARunsTextsAreTheWholeReadingsOrNone) {
  using namespace std::string_literals;
  std::string many;
  for (std::size_t k = 0; k <= kMaxPlainEntries; ++k) {
    many += "e\n";
  }
  const std::string longest(kMaxPlainEntryBytes, 'x');
  const std::string cases[] = {
      "Ashwood\r\nBrenner\r\nCalloway",
      "\xEF\xBB\xBF# names\n\n  Ashwood \n\t Brenner\n#\nCalloway\n",
      "Eve\0Hidden\n\0x\nAda\n"s,
      "  " + longest + "  \n",
      many.substr(2),
      "fine\n" + longest + "y\n",
      many,
      "",
      "# only\n  # comments\n",
  };
  // Starts with a stale text, so a reading that failed to clear the vector would show in the first
  // case.
  std::vector<std::string_view> texts{"left from a list before"};
  for (const std::string& bytes : cases) {
    const PlainList whole = ReadPlainList(bytes);
    const bool usable = PlainEntryTexts(bytes, texts);
    EXPECT_EQ(usable, whole.error.empty()) << bytes.substr(0, 40);
    // After a false return texts may hold the entries read before the limit was met, so they are
    // compared only for a usable list.
    if (usable) {
      std::vector<std::string_view> expected;
      for (const PlainEntry& entry : whole.entries) {
        expected.push_back(entry.text);
      }
      EXPECT_EQ(texts, expected) << bytes.substr(0, 40);
    }
  }
}

// The column of a long entry is the character that holds its first byte too many, however
// many bytes each character before it takes.
TEST(PlainListTest, TheColumnOfALongEntryCountsCharacters) {
  std::string accents;
  for (int k = 0; k < 40; ++k) {
    accents += "\xc3\xa9";  // 80 bytes in 40 characters: byte 80 is the last one's second
  }
  // The byte looked for is at offset 79 of the entry. In accents alone 39 characters end before
  // it, so the column is 1 + 39 = 40. The tab is trimmed and moves the start to column 2, giving
  // 41. The ill-formed byte stays in the entry as one character, so 40 characters end before the
  // offset, and the column is 41 again.
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {accents, 40},
      {"\t" + accents, 41},
      {"ab" + accents, 41},    // byte 80 is the second of character 41
      {"\xff" + accents, 41},  // an ill-formed byte counts one
  };
  for (const auto& [line, column] : cases) {
    const PlainList list = ReadPlainList("fine\n" + line + "\n");
    EXPECT_EQ(list.error_line, 2U) << testing::PrintToString(line);
    EXPECT_EQ(list.error_column, column) << testing::PrintToString(line);
  }
}

}  // namespace
