// The lists that ship: their format, and a session on them.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using namespace testing_support;

std::string ReadShipped(const std::string& name) {
  std::ifstream in(kShippedLists + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The lines of a file whose every line ends in CR LF; fails on any other line end.
std::vector<std::string> CrLfLines(const std::string& name, const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << name << ": bytes after the last CR LF";
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << name << ": a lone CR or LF in " << line;
  }
  return lines;
}

bool PlainAscii(const std::string& text) {
  for (const char ch : text) {
    if (ch < ' ' || ch > '~') {
      return false;
    }
  }
  return true;
}

TEST(ShippedListsTest, EveryListKeepsTheFormat) {
  for (const std::string& name : ListFileNames()) {
    SCOPED_TRACE(name);
    const std::vector<std::string> lines = CrLfLines(name, ReadShipped(name));
    ASSERT_FALSE(lines.empty());
    ASSERT_TRUE(std::regex_match(lines.front(), std::regex("[1-9][0-9]*"))) << "the count alone: " << lines.front();
    const std::vector<std::string> entries(lines.begin() + 1, lines.end());
    EXPECT_EQ(std::stoul(lines.front()), entries.size());
    EXPECT_GE(entries.size(), 100U);
    EXPECT_LE(entries.size(), 32767U);
    std::set<std::string> seen;
    for (const std::string& entry : entries) {
      EXPECT_TRUE(!entry.empty() && entry.size() <= 80) << entry;
      EXPECT_TRUE(PlainAscii(entry)) << entry;
      EXPECT_TRUE(seen.insert(entry).second) << "twice: " << entry;
    }
  }
}

TEST(ShippedListsTest, TheReadmeIsPlainTextInSeventyNineColumns) {
  const std::vector<std::string> lines = CrLfLines("readme.txt", ReadShipped("readme.txt"));
  EXPECT_GT(lines.size(), 20U);
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 79U) << line;
    EXPECT_TRUE(PlainAscii(line)) << line;
  }
}

TEST(ShippedListsTest, EverySheetCarriesAFullNameAndAPersonality) {
  TempDir dir;
  CopyShippedLists(dir);
  std::string input = "k";
  for (int round = 0; round < 5; ++round) {
    for (int choice = 1; choice <= 9; ++choice) {
      input += std::to_string(choice) + "\nk";
    }
  }
  const RunResult result = RunBinary(kProgram, dir.path(), RunOptions{.input = input + "0\n"});
  ASSERT_EQ(ExitCode(result), 0) << result.out;
  const std::regex name("NAME: ([^,\r\n]+), ([^\r\n]+)\r\n");
  const std::regex personality("PERSONALITY: ([^\r\n]+)\r\n\r\n");
  const auto count = [&](const std::regex& pattern) {
    return std::distance(std::sregex_iterator(result.out.begin(), result.out.end(), pattern), std::sregex_iterator());
  };
  EXPECT_EQ(count(name), 45);
  EXPECT_EQ(count(personality), 45);
  for (const std::string& list : ListFileNames()) {
    EXPECT_EQ(dir.Read(list), ReadShipped(list)) << "a list was changed: " << list;
  }
}

}  // namespace
