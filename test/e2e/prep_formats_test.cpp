// Prep mode's line and Markdown sheets against the text format's, the Markdown as a CommonMark
// renderer shows it, CHOICE any, a fresh seed for every run, and the seed in the log's heading.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "generator/table.h"
#include "runtime/random.h"
#include "runtime/random_testing.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;
using Args = std::vector<std::string>;

const std::string kCmark = "/usr/bin/cmark-gfm";

// In the order of the text sheet's lines, which is also the order in a line and in the Markdown
// table. The parser and both builders below index by it, so a change of order here moves all
// three.
const std::array<const char*, 8> kAttributes = {"IQ", "ME", "MA", "PS", "PP", "PE", "PB", "SPD"};

// EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. A failed run
// is reported, and the caller goes on with whatever output there was.
RunResult Prep(const std::string& dir, const Args& args) {
  RunResult result = RunBinary(kProgram, dir, RunOptions{.args = args});
  EXPECT_EQ(ExitCode(result), 0) << result.err;
  return result;
}

// One text sheet's lines, each after its label, numbers without their padding.
struct TextSheet {
  // Kept as text, so that the expected sheets are put together without formatting a number again.
  std::string name, race, sex, feet, inches, weight, hit_points;
  std::array<std::string, 8> attributes;
  std::string personality;
};

// "  7" becomes "7". Text of nothing but spaces has no first other character, and substr then
// throws, which fails the test.
std::string Unpadded(const std::string& text) { return text.substr(text.find_first_not_of(' ')); }

// Reads the text format back into its parts. A sheet is 16 lines: six from name to hit points,
// eight attributes, the personality and a blank one. The other formats are then built from these
// parts, so the text sheets serve as the reference for them.
std::vector<TextSheet> TextSheets(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end = 0; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  // Checks the label and cuts it off. The min keeps substr within a line shorter than its label,
  // so a wrong line is reported by the EXPECT rather than by an exception.
  const auto after = [](const std::string& line, const std::string& label) {
    EXPECT_EQ(line.substr(0, label.size()), label);
    return line.substr(std::min(label.size(), line.size()));
  };
  std::vector<TextSheet> sheets;
  // A remainder means a broken sheet. It is reported here, and the loop below stops before the
  // incomplete group.
  EXPECT_EQ(lines.size() % 16, 0U);
  for (std::size_t k = 0; k + 16 <= lines.size(); k += 16) {
    TextSheet s;
    s.name = after(lines[k], "NAME: ");
    s.race = after(lines[k + 1], "RACE: ");
    s.sex = after(lines[k + 2], "SEX: ");
    const std::string height = after(lines[k + 3], "HEIGHT: ");
    s.feet = height.substr(0, height.find(" feet,"));
    // The three characters after the comma are a space and a number two wide: "5 feet,  7 inches"
    // gives "  7" and so "7".
    s.inches = Unpadded(height.substr(height.find(',') + 1, 3));
    // The weight is three wide and followed by its unit, so the first three characters are the
    // number.
    s.weight = Unpadded(after(lines[k + 4], "WEIGHT: ").substr(0, 3));
    s.hit_points = Unpadded(after(lines[k + 5], "HITPOINTS: "));
    for (std::size_t a = 0; a < 8; ++a) {
      s.attributes[a] = Unpadded(after(lines[k + 6 + a], std::string(kAttributes[a]) + ": "));
    }
    s.personality = after(lines[k + 14], "PERSONALITY: ");
    EXPECT_EQ(lines[k + 15], "");
    sheets.push_back(s);
  }
  return sheets;
}

// Builds the line format's six fields: name, race and sex, height and weight, hit points,
// attributes, personality. The bar after the hit points has no space behind it because the loop
// puts one before each attribute.
std::string LineOf(const TextSheet& s) {
  std::string line = s.name + " | " + s.race + ", " + s.sex + " | " + s.feet + "'" + s.inches + "\", " + s.weight +
                     " lbs | HP " + s.hit_points + " |";
  for (std::size_t a = 0; a < 8; ++a) {
    line += std::string(" ") + kAttributes[a] + " " + s.attributes[a];
  }
  return line + " | " + s.personality + "\n";
}

// Markdown of a sheet whose entries hold no markup, the D-Bee's race words included: nothing
// in them is markup where it stands.
std::string PlainMarkdownOf(const TextSheet& s) {
  // Puts the values in as they are, without escaping, so it is right only for entries free of
  // markup. The blank lines matter: they separate heading, paragraph, table and emphasis into
  // blocks of their own.
  std::string md = "### " + s.name + "\n\n" + s.race + ", " + s.sex + "; " + s.feet + " feet " + s.inches +
                   " inches, " + s.weight + " lbs; " + s.hit_points + " hit points\n\n" +
                   "| IQ | ME | MA | PS | PP | PE | PB | SPD |\n|---:|---:|---:|---:|---:|---:|---:|---:|\n|";
  for (const std::string& value : s.attributes) {
    md += " " + value + " |";
  }
  return md + "\n\n*" + s.personality + "*\n\n";
}

struct FormatCase {
  const char* what;
  bool shipped;  // else the fixture lists
  // Sixteen bits wide, so the cases can use both ends of the range, 0 and 65535.
  std::uint16_t seed;
  // Numbers or words, as the command line takes them.
  Args choices;
};

class LineAndMarkdownTest : public testing::TestWithParam<FormatCase> {
 protected:
  // The fixture lists are written even for the shipped cases. There Run names the other folder
  // with --lists, and these files are simply not used.
  LineAndMarkdownTest() { WriteFixtureLists(dir_); }

  // Apart from the format the arguments are the same in each call, so the sheets of two formats
  // come from the same draws and can be compared one by one.
  [[nodiscard]] std::string Run(const std::string& format) const {
    Args args = {"--seed", std::to_string(GetParam().seed), "-f", format, "-n", "4"};
    if (GetParam().shipped) {
      args.insert(args.begin(), {"--lists", kShippedLists});
    }
    args.insert(args.end(), GetParam().choices.begin(), GetParam().choices.end());
    return Prep(dir_.path(), args).out;
  }

  TempDir dir_;
};

// -n counts sheets for each choice, so the nine choices give 36. The count is asserted because an
// output that could not be split into sheets would otherwise leave little or nothing to compare.
TEST_P(LineAndMarkdownTest, LineIsTheTextSheetOnOneLine) {
  const std::vector<TextSheet> sheets = TextSheets(Run("text"));
  ASSERT_EQ(sheets.size(), 4 * GetParam().choices.size());
  std::string expected;
  for (const TextSheet& sheet : sheets) {
    expected += LineOf(sheet);
  }
  EXPECT_EQ(Run("line"), expected);
}

// Markup-free entries, so the sheets can be written out here; the rendered test takes the rest.
class MarkdownSectionTest : public LineAndMarkdownTest {};

TEST_P(MarkdownSectionTest, MarkdownIsTheTextSheetAsASection) {
  const std::vector<TextSheet> sheets = TextSheets(Run("text"));
  // The comment with the seed comes once, at the top of the document, and not before each sheet.
  std::string expected = "<!-- folkforge 1.0, seed " + std::to_string(GetParam().seed) + " -->\n\n";
  for (const TextSheet& sheet : sheets) {
    expected += PlainMarkdownOf(sheet);
  }
  EXPECT_EQ(Run("markdown"), expected);
}

const Args kNine = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};

// Shipped lists take part here because the line is built from the text sheet's own words. This
// holds as long as their entries need no backslash, since LineOf adds none.
INSTANTIATE_TEST_SUITE_P(Prep, LineAndMarkdownTest,
                         testing::Values(FormatCase{"fixture seed 7 all nine", false, 7, kNine},
                                         FormatCase{"fixture seed 65535 words", false, 65535, {"d-bee", "male-elf"}},
                                         FormatCase{"shipped seed 0 all nine", true, 0, kNine},
                                         FormatCase{"shipped seed 1234 9 1", true, 1234, {"9", "1"}}),
                         NameByWhat());
INSTANTIATE_TEST_SUITE_P(Prep, MarkdownSectionTest,
                         testing::Values(FormatCase{"fixture seed 7 all nine", false, 7, kNine},
                                         FormatCase{"fixture seed 65535 words", false, 65535, {"d-bee", "male-elf"}}),
                         NameByWhat());

// ---------------------------------------------------------------------------------------------
// The Markdown as cmark-gfm renders it

// Entries full of what Markdown could take for markup, and of what it would strip or choke on.
// clang-format off
const std::vector<std::string> kMarkupEntries = {
    "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", "a|b|c", "|", "| IQ |", "# heading", "#", "## closed ##", "- item", "-",
    "---", "+ plus", "+", "> quote", ">", "1. one", "2) two", "10.", "7)", "3.14", "<b>bold</b>", "<!-- x -->",
    "<http://a.b>", "&amp; &copy; &#65; & alone", "*star*", "**strong**", "_under_", "__both__", "a * b _ c",
    "\\", "\\\\", "back\\slash", "ends\\", "\\*not\\*", "[link](u)", "![img](u)", "`code`", "``", "~~gone~~",
    "===", "***", " lead", "trail ", "  both  ", " ", "tab\tin", "\tlead tab", "\x01" "ctl\x7f", "bad\xff",
    "cut \xE2\x82", "\xC2\xA0nbsp\xC2\xA0", "c1 \xC2\x85 here", "na\xC3\xAFve caf\xC3\xA9", "", "plain",
    "\xE2\x80\x8Ahair\xE2\x80\x8A", "\xE2\x80\x89thin\xE2\x80\x89", "\xE2\x80\x8Bzero width\xE2\x80\x8B",
    "Unknown (Random D-Bee)", "x ##", "x##", "a_b_c", "_a_", "1) one", "12. twelve", "\\x", "x\\ y",
    "a\\ ", "< b", "a<b", "&", "& #", "&#", "!", "![", "]", "(x)", "\\#", "\\&amp;",
};
// clang-format on

std::string ListOf(const std::vector<std::string>& entries) {
  // A list starts with the number of its entries, so blank entries are counted like others: {"a",
  // ""} becomes "2\r\na\r\n\r\n".
  std::string list = std::to_string(entries.size()) + "\r\n";
  for (const std::string& entry : entries) {
    list += entry + "\r\n";
  }
  return list;
}

// Turns rendered HTML back into the text a reader sees. A raw < can only be an element here, since
// the renderer writes a literal one as a reference, so finding one means that an entry was taken
// for markup.
std::string HtmlText(std::string html) {
  EXPECT_EQ(html.find('<'), std::string::npos) << "markup leaked: " << html;
  const std::array<std::pair<std::string, std::string>, 5> references = {
      {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}}};
  std::string text;
  // One pass from left to right, and what a reference yields is not looked at again. "&amp;lt;"
  // gives "&lt;" and not "<", as it must when the entry itself was the text "&lt;".
  for (std::size_t k = 0; k < html.size();) {
    bool replaced = false;
    for (const auto& [reference, ch] : references) {
      if (html.compare(k, reference.size(), reference) == 0) {
        text += ch;
        k += reference.size();
        replaced = true;
        break;
      }
    }
    // Any other character is copied as it stands, including an ampersand that starts none of the
    // five references.
    if (!replaced) {
      text += html[k++];
    }
  }
  return text;
}

// What a renderer shows of one sheet.
struct Shown {
  // The visible text with references resolved, so it can be compared directly with the entries of
  // the JSON sheets.
  std::string heading, paragraph;
  std::vector<std::string> cells;
  // Empty when the renderer shows no emphasised paragraph, which is kept apart from one with no
  // text in it.
  std::optional<std::string> emphasis;
};

// Takes the rendered page apart sheet by sheet. Each match has to begin exactly where the last one
// ended, so stray output between two sheets is a failure and is not skipped.
std::vector<Shown> ShownSheets(const std::string& html) {
  // A dot does not match a line feed in this grammar, so heading, paragraph and emphasis each have
  // to stay on one line. The table must have eight headings and eight cells of digits; an entry
  // that broke into the table or ended it early would not match. Only the emphasis may be absent.
  static const std::regex kSheet(
      "<h3>(.*)</h3>\n<p>(.*)</p>\n<table>\n<thead>\n<tr>\n(?:<th align=\"right\">[A-Z]+</th>\n){8}</tr>\n"
      "</thead>\n<tbody>\n<tr>\n((?:<td align=\"right\">[0-9]+</td>\n){8})</tr>\n</tbody>\n</table>\n"
      "(?:<p><em>(.*)</em></p>\n)?");
  static const std::regex kCell("<td align=\"right\">([0-9]+)</td>");
  std::vector<Shown> shown;
  const std::string start = "<!-- raw HTML omitted -->\n";
  // The renderer, run without its option for raw HTML, puts this placeholder where the comment
  // with the seed stood.
  EXPECT_EQ(html.substr(0, start.size()), start) << "the document comment";
  std::string rest = html.substr(std::min(start.size(), html.size()));
  std::smatch match;
  while (!rest.empty()) {
    // Without match_continuous the search would jump ahead to the next sheet that fits and hide
    // the broken one. The break is needed too, since nothing has been taken off the rest and the
    // loop would not end.
    if (!std::regex_search(rest, match, kSheet, std::regex_constants::match_continuous)) {
      ADD_FAILURE() << "no sheet where one should start: " << rest.substr(0, 300);
      break;
    }
    Shown sheet{HtmlText(match[1]), HtmlText(match[2]), {}, std::nullopt};
    // Copied into a string of its own, because the iterator below keeps pointing into it.
    const std::string cells = match[3];
    for (auto it = std::sregex_iterator(cells.begin(), cells.end(), kCell); it != std::sregex_iterator(); ++it) {
      sheet.cells.push_back((*it)[1]);
    }
    if (match[4].matched) {
      sheet.emphasis = HtmlText(match[4]);
    }
    shown.push_back(sheet);
    // This comes last on purpose: the match points into rest, so its groups are of no use once
    // rest has been replaced.
    rest = match.suffix();
  }
  return shown;
}

TEST(MarkdownRenderedTest, ShowsExactlyTheEntriesAndNumbers) {
  struct stat info {};
  if (stat(kCmark.c_str(), &info) != 0) {
    GTEST_SKIP() << kCmark << " is not installed (Debian package cmark-gfm): the Markdown was not rendered";
  }
  TempDir dir;
  WriteFixtureLists(dir);
  // The same entries go into four lists, so each is tried as a last name, a first name and a
  // personality, which stand in different surroundings in the Markdown.
  for (const char* name : {"lastname.lst", "guyname.lst", "dbnames.lst", "persnlty.lst"}) {
    dir.Write(name, ListOf(kMarkupEntries));
  }
  // Shared by both formats, so that sheet k of the Markdown and object k of the JSON are the same
  // character. Two choices of 1000 sheets give the 2000 expected below.
  const Args run = {"--seed", "4242", "-n", "1000", "1", "9"};
  Args markdown_args = {"-f", "markdown"};
  markdown_args.insert(markdown_args.end(), run.begin(), run.end());
  Args json_args = {"-f", "json"};
  json_args.insert(json_args.end(), run.begin(), run.end());
  const std::string markdown = Prep(dir.path(), markdown_args).out;
  dir.Write("sheets.md", markdown);

  // Valid UTF-8 (dump refuses anything else) and no control characters but the line feeds.
  EXPECT_NO_THROW((void)nlohmann::json(markdown).dump());
  for (std::size_t k = 0; k < markdown.size(); ++k) {
    const auto ch = static_cast<unsigned char>(markdown[k]);
    // The control characters U+0080 to U+009F are the byte C2 followed by 80 to 9F in UTF-8. C2
    // A0, the no-break space, lies just past them and is allowed. The length is checked first, so
    // a C2 at the very end reads nothing beyond the text.
    const bool c1 = ch == 0xC2 && k + 1 < markdown.size() && static_cast<unsigned char>(markdown[k + 1]) < 0xA0;
    ASSERT_TRUE((ch >= 0x20 || ch == '\n') && ch != 0x7F && !c1) << "a control character at byte " << k;
  }

  // Tables are an extension of CommonMark; without it the bars would be shown as ordinary text.
  const RunResult rendered = RunBinary(kCmark, dir.path(), RunOptions{.args = {"--extension", "table", "sheets.md"}});
  ASSERT_EQ(ExitCode(rendered), 0) << rendered.err;
  const std::vector<Shown> shown = ShownSheets(rendered.out);

  // The JSON sheets of the same run: the entries as valid UTF-8, ill-formed bytes as U+FFFD.
  std::vector<nlohmann::json> objects;
  const std::string json = Prep(dir.path(), json_args).out;
  for (std::size_t at = 0, end = 0; (end = json.find('\n', at)) != std::string::npos; at = end + 1) {
    objects.push_back(nlohmann::json::parse(json.substr(at, end - at)));
  }
  // Both counts are asserted before the loop, which uses one index for the two vectors.
  ASSERT_EQ(objects.size(), 2000U);
  ASSERT_EQ(shown.size(), objects.size());
  std::set<std::string> last_names, first_names, personalities;
  for (std::size_t k = 0; k < shown.size(); ++k) {
    SCOPED_TRACE("sheet " + std::to_string(k + 1));
    const nlohmann::json& o = objects[k];
    // at() throws for a key that is not there, so a renamed field fails the test instead of
    // comparing as empty.
    const auto text = [&](const char* field) { return o.at(field).get<std::string>(); };
    const auto number = [&](const char* field) { return std::to_string(o.at(field).get<int>()); };
    // Equality with the JSON entry shows two things at once: that nothing of the entry was read as
    // markup, and that no escape character can be seen by the reader.
    EXPECT_EQ(shown[k].heading, text("last_name") + ", " + text("first_name"));
    EXPECT_EQ(shown[k].paragraph, text("race") + ", " + text("sex") + "; " + number("height_feet") + " feet " +
                                      number("height_inches") + " inches, " + number("weight_lbs") + " lbs; " +
                                      number("hit_points") + " hit points");
    std::vector<std::string> attributes;
    for (const char* name : kAttributes) {
      attributes.push_back(number(name));
    }
    EXPECT_EQ(shown[k].cells, attributes);
    // With no text there must be no emphasised paragraph: an empty pair of asterisks would show as
    // asterisks. The value is read for the message only when the check has failed, and then it is
    // there.
    if (text("personality").empty()) {
      EXPECT_FALSE(shown[k].emphasis.has_value()) << *shown[k].emphasis;
    } else {
      EXPECT_EQ(shown[k].emphasis, text("personality"));
    }
    last_names.insert(text("last_name"));
    first_names.insert(text("first_name"));
    personalities.insert(text("personality"));
  }
  // Every entry was tried in every place.
  for (const std::set<std::string>* seen : {&last_names, &first_names, &personalities}) {
    // The sets are counted against the vector, so this holds only while the entries are distinct,
    // also after ill-formed bytes have been replaced in the JSON. Adding an entry twice to the
    // list would fail here.
    EXPECT_EQ(seen->size(), kMarkupEntries.size());
  }
}

// ---------------------------------------------------------------------------------------------
// Entries that would break a format, read back by the readers of each

const std::string kPython = "/usr/bin/python3";

// Entries that would add a field to a line, end it, or run as a spreadsheet formula; valid
// UTF-8, so that JSON has each exactly.
const std::vector<std::string> kHostileEntries = {
    "Holt | Elven, Male",
    "|",
    " | ",
    "a | b | c | d | e | f",
    "\\|",
    "ends\\",
    "\\",
    "back\\slash",
    "x\\ | y",
    "=HYPERLINK(\"http://x.invalid\",\"click\")",
    "+1+1",
    "-2",
    "@SUM(A1:A9)",
    "\tTab first",
    "=",
    "'=marked",
    "''+twice",
    "'plain mark",
    "two\nlines",
    "\"quoted\", with a comma",
    "a=b",
    "plain",
};

// A field of a line as its entry: the backslash escapes taken off.
std::string Unescaped(const std::string& field) {
  // Reads the backslash and the character after it as one pair: \n gives a line feed, \r a
  // carriage return, anything else itself. So \| becomes a bar.
  std::string text;
  for (std::size_t k = 0; k < field.size(); ++k) {
    // A backslash at the very end has no partner and is kept as it is.
    if (field[k] != '\\' || k + 1 == field.size()) {
      text += field[k];
      continue;
    }
    // Stepping over the second character here is what keeps pairs apart: two backslashes and an n
    // give one backslash and an n, not a line feed.
    const char next = field[++k];
    text += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return text;
}

// Returns one part more than there are separators. Text that ends in the separator has an empty
// last part, and empty text gives a single empty part.
std::vector<std::string> SplitOn(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  for (std::size_t end = 0; (end = text.find(separator, at)) != std::string::npos; at = end + separator.size()) {
    parts.push_back(text.substr(at, end - at));
  }
  parts.push_back(text.substr(at));
  return parts;
}

class HostileEntriesTest : public testing::Test {
 protected:
  // Makes the JSON sheets that both tests take as the reference. The lists have to be written
  // first, since Run reads them. The count, two choices of 300 sheets, is an EXPECT because ASSERT
  // cannot be used in a constructor.
  HostileEntriesTest() {
    WriteFixtureLists(dir_);
    for (const char* name : {"lastname.lst", "guyname.lst", "dbnames.lst", "persnlty.lst"}) {
      dir_.Write(name, ListOf(kHostileEntries));
    }
    const std::string json = Run("json");
    for (std::size_t at = 0, end = 0; (end = json.find('\n', at)) != std::string::npos; at = end + 1) {
      sheets_.push_back(nlohmann::json::parse(json.substr(at, end - at)));
    }
    EXPECT_EQ(sheets_.size(), 600U);
  }

  // Seed and choices are fixed, so sheet k is the same character in each format, and its number
  // can be used as an index into sheets_.
  [[nodiscard]] std::string Run(const std::string& format) const {
    return Prep(dir_.path(), {"--seed", "99", "-f", format, "-n", "300", "1", "9"}).out;
  }

  // Works for text fields only: asking for a number's field as a string throws.
  [[nodiscard]] std::string Text(std::size_t sheet, const char* field) const {
    return sheets_[sheet].at(field).get<std::string>();
  }

  TempDir dir_;
  std::vector<nlohmann::json> sheets_;  // the JSON sheets of the same run, as a reader has them
};

// Split on " | ", every line has its six fields, and every entry comes back.
TEST_F(HostileEntriesTest, ALineSplitsIntoItsSixFieldsAndGivesEachEntryBack) {
  const std::vector<std::string> lines = SplitOn(Run("line"), "\n");
  // One part more than there are sheets, for the empty text after the last line feed. An entry
  // such as "two\nlines" would raise the count if its line feed were written as it is.
  ASSERT_EQ(lines.size(), sheets_.size() + 1);
  EXPECT_EQ(lines.back(), "");
  std::set<std::string> seen;
  for (std::size_t k = 0; k < sheets_.size(); ++k) {
    const std::vector<std::string> fields = SplitOn(lines[k], " | ");
    // Asserted before the fields are used by number. Entries such as " | " and "a | b | c | d | e
    // | f" would give extra fields if their bars were not escaped.
    ASSERT_EQ(fields.size(), 6U) << "line " << k + 1 << ": " << lines[k];
    EXPECT_EQ(Unescaped(fields[0]), Text(k, "last_name") + ", " + Text(k, "first_name")) << lines[k];
    EXPECT_EQ(Unescaped(fields[1]), Text(k, "race") + ", " + Text(k, "sex"));
    EXPECT_EQ(Unescaped(fields[5]), Text(k, "personality")) << lines[k];
    // Collected to show that the draws reached the whole list, as a hostile entry that never came
    // up would prove nothing.
    seen.insert(Text(k, "personality"));
  }
  EXPECT_EQ(seen.size(), kHostileEntries.size()) << "not every entry was tried";
}

// Python's csv reader has every cell of the JSON sheets back, once the one ' before text that
// would run as a formula is taken off; no cell it reads starts as a formula.
TEST_F(HostileEntriesTest, PythonsCsvReaderHasEveryCellBackAndNoneRunsAsAFormula) {
  struct stat info {};
  if (stat(kPython.c_str(), &info) != 0) {
    GTEST_SKIP() << kPython << " is not installed: the CSV was not read back";
  }
  dir_.Write("sheets.csv", Run("csv"));
  // newline="" hands the line ends to the csv module unchanged, so one inside a quoted cell comes
  // back exactly as written. Printing JSON lets the test have the cells without reading CSV
  // itself.
  const std::string script = R"(import csv, json, sys
with open("sheets.csv", newline="", encoding="utf-8") as f:
    print(json.dumps(list(csv.reader(f))))
)";
  const RunResult read = RunBinary(kPython, dir_.path(), RunOptions{.args = {"-c", script}});
  ASSERT_EQ(ExitCode(read), 0) << read.err;
  const nlohmann::json rows = nlohmann::json::parse(read.out);
  // The header is the row more. Row k + 1 therefore belongs to sheet k.
  ASSERT_EQ(rows.size(), sheets_.size() + 1);
  std::vector<std::string> header = rows[0].get<std::vector<std::string>>();
  ASSERT_EQ(header.size(), sheets_[0].size());
  // One or more quote marks before a formula character mean that the outer one was added. The
  // entry '=marked is written as ''=marked and gives '=marked again when one mark is taken off,
  // while 'plain mark has no such character after its mark and is left alone. [\s\S] is used
  // because a dot would stop at a line feed.
  static const std::regex kMarked("^'+['=+\\-@\t\r][\\s\\S]*");
  static const std::regex kFormula("^[=+\\-@\t\r][\\s\\S]*");
  for (std::size_t k = 0; k < sheets_.size(); ++k) {
    const std::vector<std::string> cells = rows[k + 1].get<std::vector<std::string>>();
    ASSERT_EQ(cells.size(), header.size()) << "row " << k + 2;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      // Looked up by the column's name and not by its place, so the header must use the JSON keys.
      // An unknown name throws.
      const nlohmann::json& value = sheets_[k].at(header[c]);
      // Numbers have to be plain digits, with neither padding nor a mark before them, so they are
      // compared directly and skip the formula checks.
      if (value.is_number()) {
        EXPECT_EQ(cells[c], std::to_string(value.get<long>())) << header[c];
        continue;
      }
      EXPECT_FALSE(std::regex_match(cells[c], kFormula)) << "runs as a formula: " << cells[c];
      const std::string text = std::regex_match(cells[c], kMarked) ? cells[c].substr(1) : cells[c];
      EXPECT_EQ(text, value.get<std::string>()) << header[c] << " of row " << k + 2;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// CHOICE any

TEST(AnyChoiceTest, DrawsEachSheetsChoiceFirstAndIsReproducibleBySeed) {
  TempDir dir;
  WriteFixtureLists(dir);
  const std::string crowd = Prep(dir.path(), {"--seed", "321", "-f", "json", "-n", "1000", "any"}).out;
  // The same run with the options in another order and the seed after the choice: where they stand
  // on the command line must not affect the sheets.
  EXPECT_EQ(Prep(dir.path(), {"-f", "json", "-n", "1000", "any", "--seed", "321"}).out, crowd);
  EXPECT_NE(Prep(dir.path(), {"--seed", "322", "-f", "json", "-n", "1000", "any"}).out, crowd);
  std::map<int, int> landed;
  for (std::size_t at = 0, end = 0; (end = crowd.find('\n', at)) != std::string::npos; at = end + 1) {
    const nlohmann::json o = nlohmann::json::parse(crowd.substr(at, end - at));
    const int choice = o.at("choice");
    ASSERT_GE(choice, 1);
    ASSERT_LE(choice, 9);
    // Asserted because the next two lines go through the pointer. They check that the number in
    // the sheet is the one its race and sex come from.
    ASSERT_NE(FindChoice(BuiltInTable(), static_cast<MenuChoice>(choice)), nullptr) << choice;
    EXPECT_EQ(o.at("race"), FindChoice(BuiltInTable(), static_cast<MenuChoice>(choice))->race);
    EXPECT_EQ(o.at("sex"), FindChoice(BuiltInTable(), static_cast<MenuChoice>(choice))->sex);
    ++landed[choice];
  }
  EXPECT_EQ(landed.size(), 9U) << "not every choice was drawn in 1000 sheets";

  // The first draw of the run is the first sheet's choice.
  for (const std::uint16_t seed : {0, 1, 99, 65535}) {
    // Draws in the test itself with the program's own generator. RandomBelow(9) gives 0 to 8,
    // hence the 1 added for a choice from 1 to 9. No other draw may come before it, or the numbers
    // would no longer agree.
    SeedRandom(seed);
    const int drawn = RandomBelow(9) + 1;
    const RunResult one = Prep(dir.path(), {"--seed", std::to_string(seed), "-f", "csv", "any"});
    // Skips the header row.
    const std::string row = one.out.substr(one.out.find('\n') + 1);
    // Takes the text up to the second comma and two characters more, the one-digit choice and its
    // comma. For "99,1,4,..." the second comma is at 4, so the first 7 characters are "99,1,4,".
    EXPECT_EQ(row.substr(0, row.find(",", row.find(',') + 1) + 3),
              std::to_string(seed) + ",1," + std::to_string(drawn) + ",")
        << row;
  }
  // The generator is shared by the whole test process, so the seed set above must not reach the
  // tests that follow.
  ResetRandom();
}

TEST(AnyChoiceTest, TheLineAndMarkdownSheetsAreTheJsonSheetsOfTheSameRun) {
  TempDir dir;
  WriteFixtureLists(dir);
  // Thirty sheets for each of three choices, with a fixed one between two drawn ones. This shows
  // that any can be used more than once and beside a plain number.
  const Args run = {"--seed", "77", "-n", "30", "any", "3", "any"};
  const auto with_format = [&](const std::string& format) {
    Args args = {"-f", format};
    args.insert(args.end(), run.begin(), run.end());
    return Prep(dir.path(), args).out;
  };
  const std::string json = with_format("json");
  std::string line;
  std::string markdown = "<!-- folkforge 1.0, seed 77 -->\n\n";
  std::size_t sheets = 0;
  for (std::size_t at = 0, end = 0; (end = json.find('\n', at)) != std::string::npos; at = end + 1) {
    const nlohmann::json o = nlohmann::json::parse(json.substr(at, end - at));
    // Sheets 30 to 59, counted from 0, belong to the middle choice. The counter goes up only after
    // this test.
    if (sheets >= 30 && sheets < 60) {
      EXPECT_EQ(o.at("choice"), 3);
    }
    ++sheets;
    // The values follow the order of TextSheet's members. The attributes start out empty and are
    // filled in by the loop below.
    TextSheet s{o.at("last_name").get<std::string>() + ", " + o.at("first_name").get<std::string>(),
                o.at("race").get<std::string>(),
                o.at("sex").get<std::string>(),
                std::to_string(o.at("height_feet").get<int>()),
                std::to_string(o.at("height_inches").get<int>()),
                std::to_string(o.at("weight_lbs").get<int>()),
                std::to_string(o.at("hit_points").get<int>()),
                {},
                o.at("personality").get<std::string>()};
    for (std::size_t a = 0; a < 8; ++a) {
      s.attributes[a] = std::to_string(o.at(kAttributes[a]).get<int>());
    }
    line += LineOf(s);
    markdown += PlainMarkdownOf(s);
  }
  // Ninety, so that the comparisons after it cannot pass on empty output.
  EXPECT_EQ(sheets, 90U);
  EXPECT_EQ(with_format("line"), line);
  EXPECT_EQ(with_format("markdown"), markdown);
}

// ---------------------------------------------------------------------------------------------
// The seed of a run

TEST(RunSeedTest, TwentyRunsStartedAtOnceWithoutASeedDiffer) {
  TempDir dir;
  WriteFixtureLists(dir);
  // sh -c hands the word after the script over as $0, which is how the program's path gets in
  // without quoting. The final wait keeps the shell from ending before its twenty background runs
  // have written their sheets.
  const std::string script = R"(for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
    "$0" -f json 1 &
  done
  wait)";
  const RunResult runs = RunBinary("/bin/sh", dir.path(), RunOptions{.args = {"-c", script, kProgram}});
  ASSERT_EQ(ExitCode(runs), 0) << runs.err;
  std::vector<int> seeds;
  for (std::size_t at = 0, end = 0; (end = runs.out.find('\n', at)) != std::string::npos; at = end + 1) {
    seeds.push_back(nlohmann::json::parse(runs.out.substr(at, end - at)).at("seed"));
  }
  ASSERT_EQ(seeds.size(), 20U) << runs.out;
  // One coincidence is let through, as seeds drawn independently may meet by chance. With 65536
  // equally likely seeds the 190 pairs among twenty runs would give one in roughly 345 tries.
  EXPECT_GE(std::set<int>(seeds.begin(), seeds.end()).size(), 19U);
}

// The heading names the seed, and prep mode with it makes the night's sheets again.
TEST(RunSeedTest, TheLogHeadingNamesTheSeedThatMakesTheNightAgain) {
  TempDir dir;
  WriteFixtureLists(dir);
  // The minute is matched by its form only, since one of the two programs may be running on the
  // real clock. The seed is the one group captured.
  const std::regex heading(R"(# folkforge 1\.0, \d{4}-\d{2}-\d{2} \d{2}:\d{2}, seed (\d+)\n\n)");
  const struct {
    const char* what;
    std::string program;
    Args args;
    std::string seed;
  } cases[] = {
      {"the clock's seed", kFixedClockProgram, {}, "11152"},  // 13:45:30.99
      {"a seed given", kProgram, {"--seed", "65535"}, "65535"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Args args = c.args;
    args.insert(args.end(), {"--log", "night.txt"});
    // The night makes choices 3 and 9, with a k for each pause. The prep run below must ask for
    // the same choices in the same order, because later sheets depend on the draws of earlier
    // ones.
    const RunResult night =
        RunBinary(c.program, dir.path(),
                  RunOptions{.input = "k3\nk9\nk0\n", .env = {{"FOLKFORGE_FIXED_TIME", "13:45:30.99"}}, .args = args});
    ASSERT_EQ(ExitCode(night), 0) << night.err;
    const std::string log = dir.Read("night.txt");
    std::smatch match;
    // The heading has to be at the very start of the log, so that the suffix is everything else in
    // it.
    ASSERT_TRUE(std::regex_search(log, match, heading, std::regex_constants::match_continuous)) << log;
    EXPECT_EQ(match[1], c.seed);
    // Uses the seed as read from the log, as someone holding only the file would. After the
    // heading the log must be exactly the text format, with nothing of the menus or pauses in it.
    EXPECT_EQ(match.suffix().str(), Prep(dir.path(), {"--seed", match[1], "3", "9"}).out);
    // Both cases use one folder, so the log is removed and the second starts without it.
    ASSERT_EQ(unlink(dir.File("night.txt").c_str()), 0);
  }
}

}  // namespace
