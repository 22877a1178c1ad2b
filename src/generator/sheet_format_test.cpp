#include "generator/sheet_format.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "generator/sheet.h"
#include "runtime/list_folders.h"
#include "runtime/random.h"
#include "support/test_support.h"

namespace {

using testing_support::CaptureStdout;
using testing_support::TempDir;

std::string Valid(const std::string& bytes) {
  std::array<char, 3 * 256> out{};
  return {out.data(), ToValidUtf8(bytes, out)};
}

struct Utf8Case {
  const char* what;
  std::string bytes;
  std::string valid;
};

const std::string kFffd = "\xEF\xBF\xBD";

TEST(ToValidUtf8Test, EachMaximalIllFormedSubpartBecomesOneReplacement) {
  const Utf8Case cases[] = {
      {"ascii and well-formed characters stay", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a lone continuation byte", "a\x80z", "a" + kFffd + "z"},
      {"a lead that can never start a character", "\xC0\xAF", kFffd + kFffd},
      {"a truncated three-byte character before ASCII", "\xE2\x82z", kFffd + "z"},
      {"a truncated four-byte character at the end", "\xF0\x9F\x98", kFffd},
      {"an overlong three-byte form", "\xE0\x80\x80", kFffd + kFffd + kFffd},
      {"a surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {"bytes F5 to FF", "\xF5\xFF", kFffd + kFffd},
      {"a lead followed by another lead", "\xC3\xC3\xA9", kFffd + "\xC3\xA9"},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(Valid(c.bytes), c.valid) << c.what;
  }
}

Sheet SheetWith(const std::string& last, const std::string& first, const std::string& personality) {
  Sheet sheet{};
  sheet.choice = 1;
  sheet.named = true;
  sheet.race = "Human";
  sheet.sex = "Male";
  SetEntry(sheet.last_name, last);
  SetEntry(sheet.first_name, first);
  SetEntry(sheet.personality, personality);
  return sheet;
}

std::string Formatted(SheetFormat format, const Sheet& sheet) {
  std::array<char, kMaxSheetBytes> out{};
  return {out.data(), FormatSheet(format, sheet, 42, 7, out)};
}

std::string Preamble(SheetFormat format, std::uint16_t seed = 42) {
  std::array<char, kMaxSheetBytes> out{};
  return {out.data(), FormatPreamble(format, seed, out)};
}

TEST(FormatSheetTest, JsonEscapesEveryControlCharacterAndNothingElse) {
  const struct {
    std::string entry;
    std::string written;
  } cases[] = {
      {"plain", "\"plain\""},
      {"tab\there", "\"tab\\there\""},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
      {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
      {"next\xC2\x85line", "\"next\\u0085line\""},        // a C1 control
      {"no\xC2\xA0" "break", "\"no\xC2\xA0" "break\""},     // not a control
      {std::string("cut\0here", 8), "\"cut\""},             // a list line's text ends at its zero
  };
  for (const auto& c : cases) {
    const std::string json = Formatted(SheetFormat::kJson, SheetWith("a", "b", c.entry));
    EXPECT_NE(json.find(",\"personality\":" + c.written + "}\n"), std::string::npos) << json;
  }
}

TEST(FormatSheetTest, CsvQuotesOnlyTheFieldsThatNeedIt) {
  const std::string row = Formatted(SheetFormat::kCsv, SheetWith("O'Hara, Jr", "Ann", "Says \"never\"; means it"));
  EXPECT_EQ(row, "42,7,1,\"O'Hara, Jr\",Ann,Human,Male,0,0,0,0,0,0,0,0,0,0,0,0,\"Says \"\"never\"\"; means it\"\r\n");
  EXPECT_EQ(Preamble(SheetFormat::kCsv).substr(0, 15), "seed,sheet,choi");
  EXPECT_EQ(Preamble(SheetFormat::kText), "");
  EXPECT_EQ(Preamble(SheetFormat::kJson), "");
}

// The text format is the screen's sheet with LF line ends, whatever the choice.
TEST(FormatSheetTest, TextIsTheScreenSheetWithLineFeeds) {
  TempDir dir;
  testing_support::WriteFixtureLists(dir);
  dir.Write("persnlty.lst", "2\r\n" + std::string(80, 'p') + "\r\nodd \x01\xff bytes\r\n");
  SetListFolders({dir.path()});
  SeedRandom(2024);
  for (const MenuChoice choice : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 4}) {
    const Sheet* made = nullptr;
    std::string screen = CaptureStdout([&] { made = &PrintCharacterSheet(choice); });
    for (std::size_t at = 0; (at = screen.find("\r\n", at)) != std::string::npos;) {
      screen.erase(at, 1);
    }
    EXPECT_EQ(Formatted(SheetFormat::kText, *made), screen) << "choice " << choice;
  }
  SetListFolders({""});
}

}  // namespace
