/*
 * Pins the exact bytes of the text, JSON, CSV, line and Markdown formats, along with format lookup
 * and the size bound. Most tests build a Sheet by hand, render it through a format row found by
 * its word, and compare the whole output or the part that holds one entry. Text is compared with
 * what the program prints for the same generated sheet. Entries usually go in as last name and
 * personality, the first text field and the last, so a check can anchor at either end of a row.
 * The size tests fill sheets with the bytes that grow most when escaped and hold the result to
 * kMaxSheetBytes.
 */
#include "generator/sheet_format.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "generator/sheet.h"
#include "generator/table.h"
#include "lists/list_folders.h"
#include "lists/list_picker.h"
#include "runtime/random.h"
#include "support/test_support.h"

namespace {

using testing_support::CaptureStdout;
using testing_support::TempDir;

// One row of the UTF-8 test: what names the case in a failure, bytes goes in as the entry, and
// valid is the text expected between the JSON quotes.
struct Utf8Case {
  const char* what;
  std::string bytes;
  std::string valid;
};

// U+FFFD, the replacement character, as its three UTF-8 bytes.
const std::string kFffd = "\xEF\xBF\xBD";

// Declared here because the first test uses both helpers ahead of their definitions.
Sheet SheetWith(const std::string& last, const std::string& first, const std::string& personality);
std::string Formatted(const SheetFormat& format, const Sheet& sheet);

// Finds a format by its word. ASSERT_NE needs a function that returns void, so a miss is recorded
// with EXPECT_NE and the first format is returned, which keeps the reference valid while the test
// goes on to fail.
const SheetFormat& Named(std::string_view word) {
  const SheetFormat* format = FindSheetFormat(word);
  EXPECT_NE(format, nullptr) << word;
  return format != nullptr ? *format : SheetFormats().front();
}

// A replacement stands for the longest run of bytes that could still begin a character, not for
// each byte. E2 82 before z is such a run, so two bytes become one U+FFFD and z survives. E0 80 80
// gives three: after E0 only A0 to BF may follow, so E0 ends alone, and neither 80 can start a
// character. ED A0 and F4 90 break at their second byte in the same way.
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
    const std::string json = Formatted(Named("json"), SheetWith("a", "b", c.bytes));
    // The key before the value and the closing brace and line feed after it pin the whole value,
    // so a replacement too many or too few fails. They also fix personality as the last key.
    EXPECT_NE(json.find(",\"personality\":\"" + c.valid + "\"}\n"), std::string::npos) << c.what;
  }
}

// The braces zero every field not set here. Tests that compare whole rows count on this: height,
// weight, hit points and attributes then print as 0.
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

// Renders with seed 42 and position 7, so a CSV row of a sheet from SheetWith starts with 42,7,1.
// The pointer is taken before the sheet is written, but the string copies the bytes only once both
// arguments are evaluated, by which time the buffer is full and the length known.
std::string Formatted(const SheetFormat& format, const Sheet& sheet) {
  std::array<char, kMaxSheetBytes> out{};
  return {out.data(), FormatSheet(format, BuiltInTable(), sheet, 42, 7, out)};
}

// The text before the first sheet, by default with the same seed that Formatted uses. A format
// without a preamble gives an empty string.
std::string Preamble(const SheetFormat& format, std::uint16_t seed = 42) {
  std::array<char, kMaxSheetBytes> out{};
  return {out.data(), FormatPreamble(format, BuiltInTable(), seed, out)};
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
  // Here written includes the surrounding quotes, so the search adds only the key and the end of
  // the object.
  for (const auto& c : cases) {
    const std::string json = Formatted(Named("json"), SheetWith("a", "b", c.entry));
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
    // C1 controls take two bytes in UTF-8: C2, then the code itself, so U+0085 is C2 85. The
    // braces list two characters; parentheses would select the constructor that takes a count and
    // a character.
    controls.emplace_back(code, std::string{'\xC2', static_cast<char>(code)});
  }
  for (const auto& [code, bytes] : controls) {
    Sheet sheet = SheetWith("a", "b", "");
    std::copy(bytes.begin(), bytes.end(), sheet.personality.bytes.begin());
    sheet.personality.length = bytes.size();
    const std::string json = Formatted(Named("json"), sheet);
    EXPECT_NE(json.find(",\"personality\":\"" + escaped(code) + "\"}\n"), std::string::npos) << code << ": " << json;
  }
}

// A bidirectional control or a line separator can reorder or break what a reader shows: JSON
// carries it escaped, as every control, and decodes to the same text.
TEST(FormatSheetTest, JsonEscapesTheBidirectionalControlsAndSeparators) {
  // The literals are split because a hex escape takes in every hex digit that follows: b and c
  // would otherwise become part of the escape before them.
  const std::string json = Formatted(Named("json"), SheetWith("a\xE2\x80\xAE"
                                                              "b",
                                                              "\xE2\x80\xA8",
                                                              "\xD8\x9C"
                                                              "c"));
  EXPECT_NE(json.find("\"last_name\":\"a\\u202eb\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"first_name\":\"\\u2028\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"personality\":\"\\u061cc\""), std::string::npos) << json;
}

TEST(FormatSheetTest, CsvQuotesOnlyTheFieldsThatNeedIt) {
  const std::string row = Formatted(Named("csv"), SheetWith("O'Hara, Jr", "Ann", "Says \"never\"; means it"));
  // The twelve zeros are height in feet and inches, weight, hit points and the eight attributes.
  // The comma forces quotes round the last name and the quote marks force them round the
  // personality, where each is doubled. An apostrophe or semicolon alone needs none.
  EXPECT_EQ(row, "42,7,1,\"O'Hara, Jr\",Ann,Human,Male,0,0,0,0,0,0,0,0,0,0,0,0,\"Says \"\"never\"\"; means it\"\r\n");
  EXPECT_EQ(Preamble(Named("text")), "");
  EXPECT_EQ(Preamble(Named("json")), "");
}

// A field is read for those bytes several at a time: each of them is found wherever it stands,
// in texts shorter and longer than a step, and a text with none stays bare.
TEST(FormatSheetTest, CsvFindsAByteThatNeedsQuotesWhereverItStands) {
  // Lengths 1 to 20 with the mark at every position make 210 placements for each of the four
  // marks, so the first and last byte of a step and the leftover tail are all covered.
  for (std::size_t length = 1; length <= 20; ++length) {
    const std::string bare(length, 'a');
    const std::string row = Formatted(Named("csv"), SheetWith(bare, "b", bare));
    EXPECT_TRUE(row.ends_with("," + bare + "\r\n")) << row;
    for (std::size_t at = 0; at < length; ++at) {
      for (const char mark : {',', '"', '\r', '\n'}) {
        if (mark == '\r' && at == 0) {
          continue;  // a formula's mark too, the test above's
        }
        std::string text = bare;
        text[at] = mark;
        // A quote mark is doubled and the other marks stay as they are: for length 3 and position
        // 1 the cell is "a""a" for a quote mark and "a,a" for a comma.
        const std::string cell = "\"" + (mark == '"' ? text.substr(0, at) + "\"\"" + text.substr(at + 1) : text) + "\"";
        const std::string quoted = Formatted(Named("csv"), SheetWith(text, "b", text));
        EXPECT_TRUE(quoted.ends_with("," + cell + "\r\n")) << length << " bytes, at " << at << ": " << quoted;
      }
    }
  }
}

// A spreadsheet runs a cell that starts with = + - @, a tab or a CR: such text, also after '
// marks, gets a ' first, inside the quotes when the cell has them; anywhere else those bytes
// change nothing.
TEST(FormatSheetTest, CsvPutsAQuoteMarkBeforeTextThatWouldRunAsAFormula) {
  // The ' goes before the whole text even when it already starts with one, as long as a formula's
  // mark follows the leading ' marks. So =marked and '=marked give different cells, '=marked and
  // ''=marked, and dropping one ' restores either entry. 'quoted has no such mark and stays bare.
  const struct {
    std::string entry;
    std::string cell;
  } cases[] = {
      {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"+1", "'+1"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tTab", "'\tTab"},
      {"\rCR", "\"'\rCR\""},
      {"=", "'="},
      {"a=b+c-d@e", "a=b+c-d@e"},
      {" =spaced", " =spaced"},
      {"'quoted", "'quoted"},
      {"'=marked", "''=marked"},
      {"''+twice", "'''+twice"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string row = Formatted(Named("csv"), SheetWith(c.entry, "b", c.entry));
    // The first name b marks where the last name's cell ends. None of the entries contains ,b, so
    // the first match is that border even when the cell is quoted.
    EXPECT_EQ(row.substr(0, row.find(",b,")), "42,7,1," + c.cell) << row;
    EXPECT_TRUE(row.ends_with("," + c.cell + "\r\n")) << row;
  }
}

// JSON's keys and CSV's header are one list: the same names in the same order.
TEST(FormatSheetTest, JsonKeysAreTheCsvHeader) {
  const std::string json = Formatted(Named("json"), SheetWith("a", "b", "c"));
  std::string keys;
  // Steps through the JSON one quoted string at a time, and at moves past the closing quote in the
  // body. A string followed by a colon is a key, others are values. This pairing of quotes works
  // because the entries a, b and c contain none.
  for (std::size_t at = 0; (at = json.find('"', at)) != std::string::npos;) {
    const std::size_t end = json.find('"', at + 1);
    if (json[end + 1] == ':') {
      keys += (keys.empty() ? "" : ",") + json.substr(at + 1, end - at - 1);
    }
    at = end + 1;
  }
  EXPECT_EQ(keys + "\r\n", Preamble(Named("csv")));
  EXPECT_EQ(keys,
            "seed,sheet,choice,last_name,first_name,race,sex,height_feet,height_inches,weight_lbs,hit_points,IQ,ME,MA,"
            "PS,PP,PE,PB,SPD,personality");
}

// Every row of the table: a word of its own that finds it, a help line, and a sheet that fits.
TEST(FormatTableTest, EveryFormatIsFoundByItsWordAndNamedInTheRefusal) {
  std::vector<std::string> words;
  for (const SheetFormat& format : SheetFormats()) {
    // Compares addresses, not contents, so the lookup must return the row inside the table itself.
    // Two rows with the same word would fail here, since one of them could not be found.
    EXPECT_EQ(FindSheetFormat(format.word), &format);
    EXPECT_FALSE(format.help.empty()) << format.word;
    EXPECT_NE(SheetFormatWords().find(format.word), std::string::npos) << format.word;
    // 237 is the length of the three entries alone. More than that means the format added its own
    // text round them.
    EXPECT_GT(Formatted(format, SheetWith(std::string(79, 'x'), std::string(79, 'y'), std::string(79, 'z'))).size(),
              3 * 79U);
    words.emplace_back(format.word);
  }
  EXPECT_EQ(SheetFormats().front().word, "text");
  // The refusal names them as a sentence: commas, then "or" before the last.
  std::string sentence;
  // The first word gets no separator and the last gets " or ", so five words give four separators:
  // three commas and one "or".
  for (std::size_t k = 0; k < words.size(); ++k) {
    sentence += (k == 0 ? "" : k + 1 == words.size() ? " or " : ", ") + words[k];
  }
  EXPECT_EQ(SheetFormatWords(), sentence);
  EXPECT_EQ(FindSheetFormat("yaml"), nullptr);
  // The match is exact: case counts, and an empty word finds nothing.
  EXPECT_EQ(FindSheetFormat("Text"), nullptr);
  EXPECT_EQ(FindSheetFormat(""), nullptr);
}

// The worst entries in every format still fit the room a sheet is given.
TEST(FormatTableTest, TheMostEscapedSheetFitsInMaxSheetBytes) {
  // Different formats expand different bytes, so no single fill is the worst for all. In JSON \x01
  // grows to six bytes, ff becomes the three bytes of U+FFFD and a quote mark becomes two; the
  // line format doubles | and the backslash.
  for (const std::string& worst : {std::string(80, '\x01'), std::string(80, '"'), std::string(80, '\\'),
                                   std::string(80, '|'), std::string(80, '\xff'), std::string(80, '&')}) {
    for (const SheetFormat& format : SheetFormats()) {
      EXPECT_LE(Formatted(format, SheetWith(worst, worst, worst)).size(), kMaxSheetBytes) << format.word;
    }
  }
}

// A sheet whose eight attributes all differ, so two swapped columns would show. They mix one and
// two digits, which makes padding visible as well.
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
  // The control byte and the ill-formed ff pass through unchanged here, unlike in JSON, and the
  // asterisks get no backslash.
  EXPECT_EQ(Formatted(Named("line"), NumberedSheet("O'Hara *x*", "\x01\xff", "Shy")),
            "O'Hara *x*, \x01\xff | Human, Male | 5'3\", 120 lbs | HP 7 | IQ 3 ME 18 MA 7 PS 25 PP 10 PE 4 PB 12 "
            "SPD 9 | Shy\n");
  EXPECT_EQ(Preamble(Named("line")), "");
}

// An entry can neither add a field nor end the line: '|' and '\' get a backslash, line ends
// are written \n and \r.
TEST(FormatSheetTest, LineEscapesWhatWouldSplitItsFieldsOrItsLine) {
  // The backslash is escaped as well as the bar, so an entry's own \| becomes \\\| and cannot be
  // taken for an escaped bar. Likewise an entry ending in a backslash cannot escape the separator
  // after it.
  const struct {
    std::string entry;
    std::string written;
  } cases[] = {
      {"Holt | Elven, Male", "Holt \\| Elven, Male"},
      {"|", "\\|"},
      {"a||b", "a\\|\\|b"},
      {"back\\slash", "back\\\\slash"},
      {"ends\\", "ends\\\\"},
      {"\\|", "\\\\\\|"},
      {"two\nlines\r", "two\\nlines\\r"},
      {"plain, text", "plain, text"},
  };
  for (const auto& c : cases) {
    const std::string line = Formatted(Named("line"), NumberedSheet(c.entry, "b", c.entry));
    EXPECT_TRUE(line.starts_with(c.written + ", b | ")) << line;
    EXPECT_TRUE(line.ends_with(" | " + c.written + "\n")) << line;
  }
}

TEST(FormatSheetTest, MarkdownSheetHasItsHeadingParagraphTableAndItalics) {
  EXPECT_EQ(Formatted(Named("markdown"), NumberedSheet("Hunt", "Trevor", "Shy")),
            "### Hunt, Trevor\n\nHuman, Male; 5 feet 3 inches, 120 lbs; 7 hit points\n\n"
            "| IQ | ME | MA | PS | PP | PE | PB | SPD |\n|---:|---:|---:|---:|---:|---:|---:|---:|\n"
            "| 3 | 18 | 7 | 25 | 10 | 4 | 12 | 9 |\n\n*Shy*\n\n");
  // The lowest and highest 16-bit seeds: 0 is still written out, and 65535 comes out unsigned.
  EXPECT_EQ(Preamble(Named("markdown"), 0), "<!-- folkforge 1.0, seed 0 -->\n\n");
  EXPECT_EQ(Preamble(Named("markdown"), 65535), "<!-- folkforge 1.0, seed 65535 -->\n\n");
}

// Each entry as the personality paragraph shows it: a backslash only where the character
// would be markup where it stands.
TEST(FormatSheetTest, MarkdownEscapesMarkupAndWritesControlsAndEdgeSpacesAsReferences) {
  // Markup that counts only at the start of a line, such as #, -, + or digits with a dot, is
  // escaped only there. Edge spaces become references because emphasis markers do not open before
  // whitespace or close after it: " a  b " must be written *&#32;a  b&#32;* to stay italic.
  const struct {
    const char* what;
    std::string entry;
    std::string written;
  } cases[] = {
      {"an empty entry keeps its line, not the markers", "", "\n\n"},
      {"markup anywhere", "`*~[", "*\\`\\*\\~\\[*\n\n"},
      {"punctuation that is no markup where it stands", "\"$%',/:;?@^{}()=|!]", "*\"$%',/:;?@^{}()=|!]*\n\n"},
      {"the D-Bee's race", "Unknown (Random D-Bee)", "*Unknown (Random D-Bee)*\n\n"},
      {"a list marker or quote only at the start", "-a-+b+>c>", "*\\-a-+b+>c>*\n\n"},
      {"a plus and a quote at the start", "+>", "*\\+>*\n\n"},
      {"a heading's mark at the start", "#1 #2", "*\\#1 #2*\n\n"},
      {"a closing run after a space", "x ##", "*x \\##*\n\n"},
      {"no closing run inside a word", "x##", "*x##*\n\n"},
      {"an ordered list's mark after leading digits", "1. and 2. and 3.14", "*1\\. and 2. and 3.14*\n\n"},
      {"an ordered list's other mark", "12) go", "*12\\) go*\n\n"},
      {"an ordered list's mark at the end", "7)", "*7\\)*\n\n"},
      {"no list without a space", "3.14", "*3.14*\n\n"},
      {"ten digits are no list number", "1234567890. x", "*1234567890. x*\n\n"},
      {"an underscore inside a word stays", "snake_case a_ _b", "*snake_case a\\_ \\_b*\n\n"},
      {"a backslash before a letter stays", "back\\slash", "*back\\slash*\n\n"},
      {"a backslash before punctuation or at the end", "\\* \\", "*\\\\\\* \\\\*\n\n"},
      {"a backslash before a space at the end", "a\\ ", "*a\\\\&#32;*\n\n"},
      {"a tag, a comment, an autolink", "<b> </x> <!-- <?", "*\\<b> \\</x> \\<!-- \\<?*\n\n"},
      {"a lone angle bracket", "1 < 2 > 0", "*1 < 2 > 0*\n\n"},
      {"a reference", "&amp; &#65; & alone", "*\\&amp; \\&#65; & alone*\n\n"},
      {"spaces at the edges, not inside", " a  b ", "*&#32;a  b&#32;*\n\n"},
      {"a lone space", " ", "*&#32;*\n\n"},
      {"controls, C0, DEL and C1", "\t\x01\x7f\xC2\x85", "*&#9;&#1;&#127;&#133;*\n\n"},
      {"a no-break space at the edges only", "\xC2\xA0x\xC2\xA0y\xC2\xA0", "*&#160;x\xC2\xA0y&#160;*\n\n"},
      {"a hair space at the edges only", "\xE2\x80\x8Ax\xE2\x80\x8Ay\xE2\x80\x8A",
       "*&#8202;x\xE2\x80\x8Ay&#8202;*\n\n"},
      {"a thin space at the edges only", "\xE2\x80\x89x\xE2\x80\x89", "*&#8201;x&#8201;*\n\n"},
      {"a zero-width space is no space", "\xE2\x80\x8Bx\xE2\x80\x8B", "*\xE2\x80\x8Bx\xE2\x80\x8B*\n\n"},
      {"ill-formed bytes", "a\xff\xE2\x82z", "*a\xEF\xBF\xBD\xEF\xBF\xBDz*\n\n"},
      {"well-formed characters stay", "caf\xC3\xA9 \xE2\x82\xAC", "*caf\xC3\xA9 \xE2\x82\xAC*\n\n"},
  };
  for (const auto& c : cases) {
    const std::string markdown = Formatted(Named("markdown"), SheetWith("a", "b", c.entry));
    // The personality follows the attribute table. The search starts at the table's rule, and only
    // its last row is followed by an empty line, so the match is the end of the table. The three
    // bytes skipped are the bar and two line feeds.
    const std::size_t table_end = markdown.find("|\n\n", markdown.find("|---:|"));
    // Stops the test when the table is not found, since adding 3 to npos would wrap round to a
    // small offset and compare the wrong text.
    ASSERT_NE(table_end, std::string::npos) << markdown;
    EXPECT_EQ(markdown.substr(table_end + 3), c.written) << c.what;
  }
}

// The text format is the screen's sheet with LF line ends, whatever the choice.
TEST(FormatSheetTest, TextIsTheScreenSheetWithLineFeeds) {
  TempDir dir;
  testing_support::WriteFixtureLists(dir);
  // Written after the fixture lists so that this content is the one in place. It offers an entry
  // of 80 bytes and one with a control and an ill-formed byte, which both outputs must carry
  // alike.
  dir.Write("persnlty.lst", "2\r\n" + std::string(80, 'p') + "\r\nodd \x01\xff bytes\r\n");
  SetListFolders({dir.path()});
  SeedRandom(2024);
  Sheet made{};
  ListPicker picker({}, false, ListPicker::Lookups::kAfresh);
  for (const MenuChoice choice : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 4}) {
    // Printing fills made with the sheet it shows. Formatting that same sheet, not a newly
    // generated one, makes the two texts comparable. made is reused from choice to choice, so
    // anything left over from an earlier sheet would show as a difference.
    std::string screen = CaptureStdout([&] { PrintCharacterSheet(BuiltInTable(), choice, picker, made); });
    for (std::size_t at = 0; (at = screen.find("\r\n", at)) != std::string::npos;) {
      // Drops only the carriage return of a pair. The position then rests on the line feed, so the
      // search moves on and a carriage return standing alone is kept.
      screen.erase(at, 1);
    }
    EXPECT_EQ(Formatted(Named("text"), made), screen) << "choice " << choice;
  }
  // The folder list outlives this test, so it is set again here to keep later tests from using the
  // path of this test's own directory.
  SetListFolders({""});
}

}  // namespace

namespace {

// The largest sheet a setting can make: the longest race and sex of quotes, eight lines of the
// longest labels, every entry 80 DEL bytes (six bytes each escaped): it fits in every format.
TEST(FormatSheetTest, ASettingsLargestSheetFitsInEveryFormat) {
  // A copy of the built-in table, so the added lines stay within this test. The eight labels are
  // 20 characters each and all different, and they serve as keys too.
  Table table = BuiltInTable();
  const std::array<std::string, kMaxSheetLines> labels = {
      "A234567890123456789B", "C234567890123456789D", "E234567890123456789F", "G234567890123456789H",
      "I234567890123456789J", "K234567890123456789L", "M234567890123456789N", "O234567890123456789P"};
  for (const std::string& label : labels) {
    SheetLine line;
    line.label = label;
    line.key = label;
    table.lines.push_back(line);
  }
  // Called once all the lines are in and before anything is formatted with the table.
  FinishTable(table);
  const std::string worst(kEntryCapacity, '\x7F');
  // Quote marks double in JSON and CSV, so 40 of them take 80 bytes there.
  const std::string quotes(40, '"');
  Sheet sheet = SheetWith(worst, worst, worst);
  sheet.race = quotes;
  sheet.sex = quotes;
  sheet.line_count = kMaxSheetLines;
  for (SheetLineValue& line : sheet.lines) {
    // Every line is marked as shown, so that its value counts towards the size.
    line.shown = true;
    SetEntry(line.value, worst);
  }
  for (const SheetFormat& format : SheetFormats()) {
    // Twice the bound, so a sheet longer than kMaxSheetBytes still has room and its size can be
    // compared with the limit.
    std::vector<char> out(2 * kMaxSheetBytes);
    // The largest 16-bit seed and 32-bit position give five and ten digits.
    EXPECT_LE(FormatSheet(format, table, sheet, 65535, 4294967295U, out), kMaxSheetBytes) << format.word;
    EXPECT_LE(FormatPreamble(format, table, 65535, out), kMaxSheetBytes) << format.word;
  }
}

}  // namespace
