#include "generator/sheet_format.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "generator/choices.h"
#include "generator/sheet.h"
#include "lists/list_folders.h"
#include "runtime/random.h"
#include "support/test_support.h"

namespace {

using testing_support::CaptureStdout;
using testing_support::TempDir;

struct Utf8Case {
  const char* what;
  std::string bytes;
  std::string valid;
};

const std::string kFffd = "\xEF\xBF\xBD";

Sheet SheetWith(const std::string& last, const std::string& first, const std::string& personality);
std::string Formatted(SheetFormat format, const Sheet& sheet);

TEST(FormatSheetTest, JsonMakesEachMaximalIllFormedSubpartOneReplacement) {
  const Utf8Case cases[] = {
      {"ascii and well-formed characters stay", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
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
    const std::string json = Formatted(SheetFormat::kJson, SheetWith("a", "b", c.bytes));
    EXPECT_NE(json.find(",\"personality\":\"" + c.valid + "\"}\n"), std::string::npos) << c.what;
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
      {"next\xC2\x85line", "\"next\\u0085line\""},  // a C1 control
      {"no\xC2\xA0"
       "break",
       "\"no\xC2\xA0"
       "break\""},                               // not a control
      {std::string("cut\0here", 8), "\"cut\""},  // a list line's text ends at its zero
  };
  for (const auto& c : cases) {
    const std::string json = Formatted(SheetFormat::kJson, SheetWith("a", "b", c.entry));
    EXPECT_NE(json.find(",\"personality\":" + c.written + "}\n"), std::string::npos) << json;
  }
}

// Every C0 control, DEL and every C1 control is escaped; the zero too, when an entry holds one.
TEST(FormatSheetTest, JsonEscapesEveryControlCharacter) {
  const auto escaped = [](unsigned code) {
    switch (code) {
      case '\n':
        return std::string("\\n");
      case '\t':
        return std::string("\\t");
      case '\r':
        return std::string("\\r");
      default: {
        std::array<char, 8> text{};
        (void)std::snprintf(text.data(), text.size(), "\\u%04x", code);
        return std::string(text.data());
      }
    }
  };
  std::vector<std::pair<unsigned, std::string>> controls;
  for (unsigned code = 0; code < 0x20; ++code) {
    controls.emplace_back(code, std::string(1, static_cast<char>(code)));
  }
  controls.emplace_back(0x7F, "\x7f");
  for (unsigned code = 0x80; code < 0xA0; ++code) {
    controls.emplace_back(code, std::string{'\xC2', static_cast<char>(code)});
  }
  for (const auto& [code, bytes] : controls) {
    Sheet sheet = SheetWith("a", "b", "");
    std::copy(bytes.begin(), bytes.end(), sheet.personality.bytes.begin());
    sheet.personality.length = bytes.size();
    const std::string json = Formatted(SheetFormat::kJson, sheet);
    EXPECT_NE(json.find(",\"personality\":\"" + escaped(code) + "\"}\n"), std::string::npos) << code << ": " << json;
  }
}

TEST(FormatSheetTest, CsvQuotesOnlyTheFieldsThatNeedIt) {
  const std::string row = Formatted(SheetFormat::kCsv, SheetWith("O'Hara, Jr", "Ann", "Says \"never\"; means it"));
  EXPECT_EQ(row, "42,7,1,\"O'Hara, Jr\",Ann,Human,Male,0,0,0,0,0,0,0,0,0,0,0,0,\"Says \"\"never\"\"; means it\"\r\n");
  EXPECT_EQ(Preamble(SheetFormat::kCsv).substr(0, 15), "seed,sheet,choi");
  EXPECT_EQ(Preamble(SheetFormat::kText), "");
  EXPECT_EQ(Preamble(SheetFormat::kJson), "");
}

Sheet NumberedSheet(const std::string& last, const std::string& first, const std::string& personality) {
  Sheet sheet = SheetWith(last, first, personality);
  sheet.numbers.attributes = {3, 18, 7, 25, 10, 4, 12, 9};
  sheet.numbers.height_feet = 5;
  sheet.numbers.height_inches = 3;
  sheet.numbers.weight_pounds = 120;
  sheet.hit_points = 7;
  return sheet;
}

TEST(FormatSheetTest, LineHasUnpaddedNumbersAndTheEntryBytesAsTheyAre) {
  EXPECT_EQ(Formatted(SheetFormat::kLine, NumberedSheet("O'Hara | *x*", "\x01\xff", "Shy")),
            "O'Hara | *x*, \x01\xff | Human, Male | 5'3\", 120 lbs | HP 7 | IQ 3 ME 18 MA 7 PS 25 PP 10 PE 4 PB 12 "
            "SPD 9 | Shy\n");
  EXPECT_EQ(Preamble(SheetFormat::kLine), "");
}

TEST(FormatSheetTest, MarkdownSheetHasItsHeadingParagraphTableAndItalics) {
  EXPECT_EQ(Formatted(SheetFormat::kMarkdown, NumberedSheet("Hunt", "Trevor", "Shy")),
            "### Hunt, Trevor\n\nHuman, Male; 5 feet 3 inches, 120 lbs; 7 hit points\n\n"
            "| IQ | ME | MA | PS | PP | PE | PB | SPD |\n|---:|---:|---:|---:|---:|---:|---:|---:|\n"
            "| 3 | 18 | 7 | 25 | 10 | 4 | 12 | 9 |\n\n*Shy*\n\n");
  EXPECT_EQ(Preamble(SheetFormat::kMarkdown, 0), "<!-- folkforge 1.0, seed 0 -->\n\n");
  EXPECT_EQ(Preamble(SheetFormat::kMarkdown, 65535), "<!-- folkforge 1.0, seed 65535 -->\n\n");
}

// Each entry as the personality paragraph shows it.
TEST(FormatSheetTest, MarkdownEscapesMarkupAndWritesControlsAndEdgeSpacesAsReferences) {
  const struct {
    const char* what;
    std::string entry;
    std::string written;
  } cases[] = {
      {"an empty entry keeps its line, not the markers", "", "\n\n"},
      {"punctuation that can be markup anywhere", "\\`*_~[]!<>&#=|()",
       "*\\\\\\`\\*\\_\\~\\[\\]\\!\\<\\>\\&\\#\\=\\|\\(\\)*\n\n"},
      {"punctuation that never is", "\"$%',/:;?@^{}", "*\"$%',/:;?@^{}*\n\n"},
      {"a list marker only at the start", "-a-+b+", "*\\-a-+b+*\n\n"},
      {"a full stop only after a digit", "1. and 2.5 end.", "*1\\. and 2\\.5 end.*\n\n"},
      {"spaces at the edges, not inside", " a  b ", "*&#32;a  b&#32;*\n\n"},
      {"a lone space", " ", "*&#32;*\n\n"},
      {"controls, C0, DEL and C1", "\t\x01\x7f\xC2\x85", "*&#9;&#1;&#127;&#133;*\n\n"},
      {"a no-break space at the edges only", "\xC2\xA0x\xC2\xA0y\xC2\xA0", "*&#160;x\xC2\xA0y&#160;*\n\n"},
      {"ill-formed bytes", "a\xff\xE2\x82z", "*a\xEF\xBF\xBD\xEF\xBF\xBDz*\n\n"},
      {"well-formed characters stay", "caf\xC3\xA9 \xE2\x82\xAC", "*caf\xC3\xA9 \xE2\x82\xAC*\n\n"},
  };
  for (const auto& c : cases) {
    const std::string markdown = Formatted(SheetFormat::kMarkdown, SheetWith("a", "b", c.entry));
    const std::size_t table_end = markdown.find("|\n\n", markdown.find("|---:|"));
    ASSERT_NE(table_end, std::string::npos) << markdown;
    EXPECT_EQ(markdown.substr(table_end + 3), c.written) << c.what;
  }
}

// The text format is the screen's sheet with LF line ends, whatever the choice.
TEST(FormatSheetTest, TextIsTheScreenSheetWithLineFeeds) {
  TempDir dir;
  testing_support::WriteFixtureLists(dir);
  dir.Write("persnlty.lst", "2\r\n" + std::string(80, 'p') + "\r\nodd \x01\xff bytes\r\n");
  SetListFolders({dir.path()});
  SeedRandom(2024);
  Sheet made{};
  for (const MenuChoice choice : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 4}) {
    std::string screen = CaptureStdout([&] { PrintCharacterSheet(choice, made); });
    for (std::size_t at = 0; (at = screen.find("\r\n", at)) != std::string::npos;) {
      screen.erase(at, 1);
    }
    EXPECT_EQ(Formatted(SheetFormat::kText, made), screen) << "choice " << choice;
  }
  SetListFolders({""});
}

}  // namespace

namespace {

// The largest sheet a setting can make: the longest race and sex of quotes, eight lines of the
// longest labels, every entry 80 DEL bytes (six bytes each escaped): it fits in every format.
TEST(FormatSheetTest, ASettingsLargestSheetFitsInEveryFormat) {
  std::vector<SheetLine> lines;
  lines.reserve(kMaxSheetLines);
  const std::array<std::string, kMaxSheetLines> labels = {
      "A234567890123456789B", "C234567890123456789D", "E234567890123456789F", "G234567890123456789H",
      "I234567890123456789J", "K234567890123456789L", "M234567890123456789N", "O234567890123456789P"};
  for (const std::string& label : labels) {
    lines.push_back({label, label, false, ListId::kPersonality, {}, 0x1FF});
  }
  SetChoiceTable({BuiltInChoices().begin(), BuiltInChoices().end()}, lines);
  const std::string worst(kEntryCapacity, '\x7F');
  const std::string quotes(40, '"');
  Sheet sheet = SheetWith(worst, worst, worst);
  sheet.race = quotes;
  sheet.sex = quotes;
  sheet.line_count = kMaxSheetLines;
  for (SheetLineValue& line : sheet.lines) {
    line.shown = true;
    SetEntry(line.value, worst);
  }
  for (const SheetFormat format :
       {SheetFormat::kText, SheetFormat::kJson, SheetFormat::kCsv, SheetFormat::kLine, SheetFormat::kMarkdown}) {
    std::vector<char> out(2 * kMaxSheetBytes);
    EXPECT_LE(FormatSheet(format, sheet, 65535, 4294967295U, out), kMaxSheetBytes) << static_cast<int>(format);
    EXPECT_LE(FormatPreamble(format, 65535, out), kMaxSheetBytes) << static_cast<int>(format);
  }
  SetChoiceTable({BuiltInChoices().begin(), BuiltInChoices().end()}, {});
}

}  // namespace
