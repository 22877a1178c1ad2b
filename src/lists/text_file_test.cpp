/*
 * Checks the list reader by what it returns for given bytes, read from a file in a temporary
 * folder and from memory. ReadList walks the path a run takes: open by name, read the count, read
 * lines, close. The shared table of cases goes through that path and through OpenTextBytes, so
 * both must give the same count and lines. Every test closes its handle before another is opened,
 * because the reader has one buffer for the whole process. The later tests cover single
 * characters, tokens, name cutting, read-only files and block boundaries.
 */
#include "lists/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::PrintTo;
using testing_support::TempDir;

// Fills the array before each read, so a zero found there was put there by ReadFileLine; an array
// cleared to zeros would hide a missing terminator.
constexpr char kSentinel = '#';

// A line as ReadFileLine leaves it: the text before its zero, or all 80 characters and a
// mark when the line filled the array.
std::string Line(TextFile file) {
  std::array<char, 80> line{};
  line.fill(kSentinel);
  ReadFileLine(file, line);
  // The first zero ends the text even when it came from the file: the bytes A, 0, B show as "A".
  const auto zero = std::find(line.begin(), line.end(), '\0');
  return zero == line.end() ? std::string(line.begin(), line.end()) + "<full>" : std::string(line.begin(), zero);
}

struct Read {
  int count;
  std::vector<std::string> lines;
};

// The count, then `lines` line reads, from a file holding bytes.
Read ReadList(const std::string& bytes, std::size_t lines) {
  TempDir dir;
  dir.Write("case.lst", bytes);
  // The whole path has to fit in 64 characters, since OpenTextFile cuts the name there.
  const TextFile file = OpenTextFile(dir.File("case.lst"));
  // The count comes first and takes just one separator with it: after "3\r\n" the LF is still
  // unread, and the first line read drops it.
  Read read{ReadFileInteger(file), {}};
  for (std::size_t k = 0; k < lines; ++k) {
    read.lines.push_back(Line(file));
  }
  CloseTextFile(file);
  return read;
}

// The line scan goes sixteen bytes a step: a stop byte inside a later step, or in the tail after
// the last whole step, ends the line there all the same, and is consumed with it.
TEST(ReadFileLineTest, AStopByteFarIntoALongLineEndsItThere) {
  for (const char stop : {'\r', '\x1a'}) {
    // Five bytes follow the stop, so where the scan goes by sixteen, 31 and 47 are the last byte
    // of a whole step, while 16, 17, 32 and 70 fall in the tail.
    for (const std::size_t at : {16U, 17U, 31U, 32U, 47U, 70U}) {
      SCOPED_TRACE(testing::Message() << "stop " << int{stop} << " at " << at);
      std::string text;
      for (std::size_t k = 0; k < at; ++k) {
        text += static_cast<char>('a' + k % 26);
      }
      // The count ends in a bare CR, so the scan starts exactly at the text and the offsets above
      // hold.
      const Read read = ReadList("1\r" + text + stop + "rest\r", 2);
      EXPECT_EQ(read.lines, (std::vector<std::string>{text, "rest"}));
    }
  }
}

// The length of lines also sets how many line reads are made, so an empty string at its end can
// stand for a read past the end of the file.
struct ReaderCase {
  const char* what;
  std::string bytes;
  int count;
  std::vector<std::string> lines;
};

class TextFileReaderTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(TextFileReaderTest, ReadsTheCountAndTheLines) {
  const ReaderCase& c = GetParam();
  const Read read = ReadList(c.bytes, c.lines.size());
  EXPECT_EQ(read.count, c.count);
  EXPECT_EQ(read.lines, c.lines);
}

// The same bytes held in memory, as the list tools read them, read as the file does; the
// offset says how far the reading has come.
TEST_P(TextFileReaderTest, BytesInMemoryReadAsTheFile) {
  const ReaderCase& c = GetParam();
  // The reader borrows the bytes; the parameter outlives the handle, as it must.
  const TextFile file = OpenTextBytes(c.bytes);
  EXPECT_EQ(TextFileOffset(file), 0U);
  Read read{ReadFileInteger(file), {}};
  for (std::size_t k = 0; k < c.lines.size(); ++k) {
    read.lines.push_back(Line(file));
  }
  // A case may stop short of the end: after the last "A\r\n" the LF is still unread, so the offset
  // can be one less than the size.
  EXPECT_LE(TextFileOffset(file), c.bytes.size());
  // These reads use up what is left and then go on past the end, where the offset must stay at the
  // size.
  for (int k = 0; k < 3; ++k) {
    read.lines.push_back(Line(file));
  }
  EXPECT_EQ(TextFileOffset(file), c.bytes.size());
  CloseTextFile(file);
  EXPECT_EQ(read.count, c.count);
  // The three extra reads only moved the offset and are dropped before the comparison.
  read.lines.resize(c.lines.size());
  EXPECT_EQ(read.lines, c.lines);
}

// k80 fills the array of Line exactly; k85 is five characters too long, and those are left for the
// next read.
const std::string k80(80, 'x');
const std::string k85 = std::string(80, 'y') + "12345";

// A full line leaves its CR unread, hence the empty line after k80. Counts wrap at 16 bits: 70000
// - 65536 = 4464 and 40000 - 65536 = -25536. The literal with Ctrl-Z is split because C and D
// would otherwise be read as more digits of the \x escape, and the one with a zero byte needs an
// explicit length to keep what follows the zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFileReaderTest,
    testing::Values(
        ReaderCase{"count and three lines", "3\r\nA\r\nB\r\nC\r\n", 3, {"A", "B", "C", "", ""}},
        ReaderCase{"no final line end", "3\r\nA\r\nB\r\nC", 3, {"A", "B", "C", ""}},
        ReaderCase{"one space after the count", "3 \r\nA\r\nB\r\nC\r\n", 3, {"", "A", "B", "C"}},
        ReaderCase{"two spaces after the count", "3  \r\nA\r\nB\r\n", 3, {" ", "A", "B"}},
        ReaderCase{"a tab after the count", "3\t\r\nA\r\nB\r\n", 3, {"", "A", "B"}},
        ReaderCase{"text after the count", "3 names\r\nA\r\n", 3, {"names", "A"}},
        ReaderCase{"line feeds alone", "3\nA\nB\nC\n", 3, {"ABC", ""}},
        ReaderCase{"carriage returns alone", "3\rA\rB\rC\r", 3, {"A", "B", "C", ""}},
        ReaderCase{"an empty line", "3\r\nA\r\n\r\nB\r\n", 3, {"A", "", "B"}},
        ReaderCase{"an empty file", "", 0, {"", ""}},
        ReaderCase{"blanks and Ctrl-Z before the count", "\r\n \t\x1a\r\n\r\n12\r\nA\r\n", 12, {"A"}},
        ReaderCase{"an 80-character line", "2\r\n" + k80 + "\r\nB\r\n", 2, {k80 + "<full>", "", "B"}},
        ReaderCase{
            "an 85-character line", "2\r\n" + k85 + "\r\nB\r\n", 2, {std::string(80, 'y') + "<full>", "12345", "B"}},
        ReaderCase{"Ctrl-Z inside a line",
                   "1\r\nAB\x1a"
                   "CD\r\nE\r\n",
                   1,
                   {"AB", "CD", "E"}},
        ReaderCase{"a zero byte inside a line", std::string("1\r\nA\0B\r\nC\r\n", 10), 1, {"A", "C"}},
        ReaderCase{"a count with a plus sign", "+7\r\nA\r\n", 7, {"A"}},
        ReaderCase{"a count with leading zeros", "007\r\nA\r\n", 7, {"A"}},
        ReaderCase{"a negative count", "-2\r\nA\r\n", -2, {"A"}},
        ReaderCase{"a count with a letter after it", "3x\r\nA\r\n", 3, {"A"}},
        ReaderCase{"a count with a hex letter", "1A\r\nA\r\n", 20, {"A"}},
        ReaderCase{"a count that is no number", "abc\r\nA\r\n", 0, {"A"}},
        ReaderCase{"a count of 70000", "70000\r\nA\r\n", 4464, {"A"}},
        ReaderCase{"a count of 40000", "40000\r\nA\r\n", -25536, {"A"}},
        ReaderCase{"a count of more than 80 characters", std::string(80, '0') + "12\r\nA\r\n", 0, {"12", "A"}}),
    testing_support::NameByWhat());

TEST(ReadFileCharTest, StoredCtrlZIsACharacterAndTheEndRepeats) {
  TempDir dir;
  dir.Write("c.lst", "a\x1a");
  const TextFile file = OpenTextFile(dir.File("c.lst"));
  const FileChar a = ReadFileChar(file);
  const FileChar stored = ReadFileChar(file);
  EXPECT_EQ(a.ch, 'a');
  EXPECT_FALSE(a.end);
  EXPECT_EQ(stored.ch, 26);
  EXPECT_FALSE(stored.end);
  // Both bytes are taken, so only the end flag tells these Ctrl-Z characters from the stored one.
  for (int k = 0; k < 3; ++k) {
    const FileChar end = ReadFileChar(file);
    EXPECT_EQ(end.ch, 26);
    EXPECT_TRUE(end.end);
  }
  CloseTextFile(file);
}

TEST(ReadFileTokenTest, ConsumesItsSeparatorButNotThe81stCharacter) {
  TempDir dir;
  dir.Write("t.lst", "  ab\tc" + std::string(85, 'd'));
  const TextFile file = OpenTextFile(dir.File("t.lst"));
  std::array<char, 80> token{};
  ReadFileToken(file, token);
  EXPECT_STREQ(token.data(), "ab");
  EXPECT_EQ(ReadFileChar(file).ch, 'c');  // the tab went with the token
  ReadFileToken(file, token);
  // A token that fills the array has no zero, so it is compared by length, not as a C string.
  EXPECT_EQ(std::string(token.begin(), token.end()), std::string(80, 'd'));
  ReadFileToken(file, token);
  EXPECT_STREQ(token.data(), "ddddd");
  ReadFileToken(file, token);
  EXPECT_STREQ(token.data(), "");
  CloseTextFile(file);
}

TEST(OpenTextFileTest, TheNameEndsAtItsZeroAndAfter64Characters) {
  TempDir dir;
  const std::string base = dir.path() + "/";
  // Padded so that folder and name together make exactly 64 characters; the folder's path must be
  // shorter than that, or the subtraction wraps.
  const std::string name64 = base + std::string(64 - base.size(), 'n');
  dir.Write(name64.substr(base.size()), "5\r\n");
  const TextFile cut = OpenTextFile(name64 + "ignored-beyond-64");
  EXPECT_EQ(ReadFileInteger(cut), 5);
  CloseTextFile(cut);
  const TextFile zero = OpenTextFile(std::string(name64 + '\0' + "junk"));
  EXPECT_EQ(ReadFileInteger(zero), 5);
  CloseTextFile(zero);
}

TEST(TextFileTest, ListFilesAreOpenedForReadingOnly) {
  TempDir dir;
  dir.Write("ro.lst", "1\r\nA\r\n");
  // With no write permission, an open that asked for writing would be refused to an ordinary user.
  ASSERT_EQ(chmod(dir.File("ro.lst").c_str(), 0444), 0);
  const TextFile file = OpenTextFile(dir.File("ro.lst"));
  EXPECT_EQ(ReadFileInteger(file), 1);
  EXPECT_EQ(Line(file), "A");
  CloseTextFile(file);
  EXPECT_EQ(dir.Read("ro.lst"), "1\r\nA\r\n");
}

TEST(TextFileTest, ReadingGoesOnAcrossBlockBoundaries) {
  // Lines that straddle the reader's 64 KiB blocks read exactly as the rest.
  std::string bytes = "40000\r\n";
  std::vector<std::string> expected;
  for (int k = 0; k < 40000; ++k) {
    // The changing number of dots and the bare CR of every fifth line shift where line ends fall
    // against the block ends. The longest line has 17 characters, so none fills the array.
    expected.push_back(std::to_string(k * 7919) + std::string(static_cast<std::size_t>(k % 9), '.'));
    bytes += expected.back() + (k % 5 == 0 ? "\r" : "\r\n");
  }
  const Read read = ReadList(bytes, expected.size());
  EXPECT_EQ(read.lines, expected);
}

}  // namespace
