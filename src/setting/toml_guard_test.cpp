#include "setting/toml_guard.h"

#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testing_support::Dotted;
using testing_support::Repeated;

// n parts joined by dots.
bool Parses(const std::string& document) {
  try {
    [[maybe_unused]] const toml::table parsed = toml::parse(document);
    return true;
  } catch (const toml::parse_error&) {
    return false;
  }
}

// A shape of key or nesting, made n deep, and the column where its part or bracket n starts.
struct Shape {
  const char* what;
  std::string (*make)(std::size_t n);
  std::size_t (*column)(std::size_t n);
  std::size_t limit;
  const char* message;
};

const std::vector<Shape> kShapes = {
    {"dotted key", [](std::size_t n) { return Dotted(n) + " = 1\n"; }, [](std::size_t n) { return 2 * n - 1; },
     kMaxKeyParts, "keys nested more than 32 deep"},
    {"table header", [](std::size_t n) { return "[" + Dotted(n) + "]\n"; }, [](std::size_t n) { return 2 * n; },
     kMaxKeyParts, "keys nested more than 32 deep"},
    {"array of tables header", [](std::size_t n) { return "[[ " + Dotted(n) + " ]]\n"; },
     [](std::size_t n) { return 2 * n + 2; }, kMaxKeyParts, "keys nested more than 32 deep"},
    {"quoted parts with blanks", [](std::size_t n) { return Dotted(n, "\"a\" ") + "= 1\n"; },
     [](std::size_t n) { return 5 * n - 4; }, kMaxKeyParts, "keys nested more than 32 deep"},
    {"dotted key in a choice", [](std::size_t n) { return "[[choice]]\nuse = 'd-bee'\n" + Dotted(n) + " = 1\n"; },
     [](std::size_t n) { return 2 * n - 1; }, kMaxKeyParts, "keys nested more than 32 deep"},
    {"dotted key in an inline table", [](std::size_t n) { return "x = { b = 2, " + Dotted(n) + " = 1 }\n"; },
     [](std::size_t n) { return 2 * n + 12; }, kMaxKeyParts, "keys nested more than 32 deep"},
    {"arrays", [](std::size_t n) { return "x = " + Repeated("[", n) + Repeated("]", n) + "\n"; },
     [](std::size_t n) { return n + 4; }, kMaxValueNesting, "arrays and inline tables nested more than 64 deep"},
    {"inline tables", [](std::size_t n) { return "x = " + Repeated("{a=", n) + "1" + Repeated("}", n) + "\n"; },
     [](std::size_t n) { return 3 * n + 2; }, kMaxValueNesting, "arrays and inline tables nested more than 64 deep"},
    {"arrays over lines", [](std::size_t n) { return "x = [\n" + Repeated(" [ 1, # ]\n", n - 1) + "]\n"; },
     [](std::size_t) { return std::size_t{2}; }, kMaxValueNesting, "arrays and inline tables nested more than 64 deep"},
};

// Each shape at its limit is TOML the parser takes, one more is refused at the part or
// bracket that goes over, and a file far past the limit is refused there as well.
TEST(TomlNestingTest, EachShapeIsRefusedJustPastItsLimitWhereItGoesOver) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.what);
    const std::string at_limit = shape.make(shape.limit);
    EXPECT_EQ(CheckTomlNesting(at_limit).line, 0U);
    if (std::string(shape.what) != "arrays over lines") {
      EXPECT_TRUE(Parses(at_limit));
    }
    for (const std::size_t n : {shape.limit + 1, std::size_t{50'000}}) {
      const std::string document = shape.make(n);
      const TomlFault fault = CheckTomlNesting(document);
      const std::size_t line = static_cast<std::size_t>(std::count(document.begin(), document.end(), '\n'));
      const bool on_last_line = std::string(shape.what) != "arrays over lines";
      EXPECT_EQ(fault.line, on_last_line ? line : shape.limit + 1) << n;
      EXPECT_EQ(fault.column, shape.column(shape.limit + 1)) << n;
      EXPECT_EQ(fault.what, shape.message) << n;
    }
  }
}

// Dots and brackets that are no key parts and no nesting: in strings of every kind, escapes,
// comments, quoted keys, numbers and dates. Each is TOML, none is refused, and a deep key on
// the line after it is still found there: the scan kept its place.
TEST(TomlNestingTest, DotsAndBracketsOutsideKeysAreNotCounted) {
  const std::string dots = Dotted(40);
  const std::string brackets = Repeated("[", 70);
  const std::vector<std::string> documents = {
      "x = \"" + dots + brackets + "\"\n",
      "x = '" + dots + "\\'\n",
      R"(x = "\")" + dots + "\\\"\n",
      "x = \"\"\"\n" + dots + "\n\\\"\"\"" + brackets + "\n\"\"\"\n",
      R"(x = """)" + dots + "\"\"\"\"\"\n",  // two more quotes end the text
      "x = '''\n" + dots + "\n'' " + brackets + "\n'''\n",
      "x = \"\"\"a \\\n   " + dots + "\"\"\"\n",  // a line-ending backslash
      "# " + dots + " = 1 " + brackets + "\n",
      "x = 1 # " + dots + "\n",
      "\"" + dots + "\" = 1\n",
      "'" + dots + "' = 1\n",
      "[\"" + dots + "\"]\n",
      "x = [" + Repeated("1.5, ", 40) + "]\n",
      "x = [1979-05-27 07:32:00.999, 1979-05-27T07:32:00.5-07:00, 07:32:00.25, 1e1_0.0]\n",
      "x = [\"]\", ']', \"\"\"]\"\"\", { a = \"}\" }, [[]], ]\n",
      "x = 3.14159\ny = -0.5e-3\nz = 1979-05-27\n",
      "\xEF\xBB\xBFx = 1.5\n",
  };
  for (const std::string& document : documents) {
    SCOPED_TRACE(document.substr(0, 100));
    EXPECT_EQ(CheckTomlNesting(document).line, 0U);
    const std::string deep_after = document + "y." + Dotted(kMaxKeyParts) + " = 1\n";
    const TomlFault fault = CheckTomlNesting(deep_after);
    EXPECT_EQ(fault.line, static_cast<std::size_t>(std::count(deep_after.begin(), deep_after.end(), '\n')));
    EXPECT_EQ(fault.column, 2 * kMaxKeyParts + 1);
  }
}

// The parser counts a column in code points, not bytes: what ShownTomlError is given.
TEST(TomlErrorTest, TheParsersColumnCountsCodePoints) {
  try {
    [[maybe_unused]] const toml::table parsed = toml::parse("\"\xC3\xA9\xC3\xA9\" = 1 x\n");
    FAIL() << "parsed";
  } catch (const toml::parse_error& error) {
    EXPECT_EQ(error.source().begin.line, 1U);
    EXPECT_EQ(error.source().begin.column, 10U) << "x is the 10th character and the 12th byte";
  }
}

struct ErrorCase {
  const char* what;
  std::string document;
  std::size_t line;
  std::size_t column;
  std::string message;
};

// The parser's own error on each document, as a message shows it.
TEST(TomlErrorTest, EachErrorIsPlacedAtTheByteThatIsWrongAndQuoted) {
  const std::vector<ErrorCase> cases = {
      {"ill-formed byte after an accent", "name = \"\xC3\xA9\xFF\"\n", 1, 10, "Encountered invalid utf-8 sequence"},
      {"ill-formed byte first on a line", "a = 1\n\xFF = 2\n", 2, 1, "Encountered invalid utf-8 sequence"},
      {"ill-formed byte in a comment", "# caf\xC3\xA9 \xC3\n", 1, 8, "Encountered invalid utf-8 sequence"},
      {"byte order mark takes no column", "\xEF\xBB\xBFname = \"a\xFF\"\n", 1, 10,
       "Encountered invalid utf-8 sequence"},
      {"string that the line ends: at its line feed", "name = \"Saltmarsh\nrepeats = false\n", 1, 18,
       "Error while parsing string: unescaped control characters other than TAB (U+0009) are explicitly "
       "prohibited"},
      {"string that the file ends: at its quote", "x = 1\nname = \"Salt\xC3\xA9", 2, 8,
       "Error while parsing string: encountered end-of-file"},
      {"literal string that the file ends", "name = 'Salt", 1, 8,
       "Error while parsing literal string: encountered end-of-file"},
      {"multi-line string that the file ends", "name = \"\"\"Salt\nmarsh\n", 1, 8,
       "Error while parsing string: encountered end-of-file"},
      {"C1 control after a value", "name = \"a\" \xC2\x9B\n", 1, 12,
       "Error while parsing key-value pair: expected a comment or whitespace, saw '\\302\\233'"},
      {"bidi override after a value", "name = \"a\" \xE2\x80\xAE\n", 1, 12,
       R"(Error while parsing key-value pair: expected a comment or whitespace, saw '\342\200\256')"},
      {"bare key twice", "a = 1\n  a = 2\n", 2, 3,
       "Error while parsing key-value pair: cannot redefine existing integer 'a'"},
      {"quoted key twice", "\"abab\" = 1\n\"abab\" = 2\n", 2, 1,
       "Error while parsing key-value pair: cannot redefine existing integer '\"abab\"'"},
      {"quoted key with an override twice", "\"a\xE2\x80\xAE\xC3\xA9\" = 1\n\"a\xE2\x80\xAE\xC3\xA9\" = 2\n", 2, 1,
       "Error while parsing key-value pair: cannot redefine existing integer '\"a\\342\\200\\256\xC3\xA9\"'"},
      {"dotted key as written", "a.\"b\" = 1\na . \"b\" = 2\n", 2, 1,
       "Error while parsing key-value pair: cannot redefine existing integer 'a . \"b\"'"},
      {"header twice", "[\"x\"]\n[ \"x\" ]\n", 2, 1,
       "Error while parsing table header: cannot redefine existing table '\"x\"'"},
      {"value made a table", "a = 1\n[[a]]\n", 2, 1,
       "Error while parsing table header: cannot redefine existing integer 'a' as array-of-tables"},
      {"key twice in an inline table", "x = { a = 1, 'a' = 2 }\n", 1, 14,
       "Error while parsing key-value pair: cannot redefine existing integer ''a''"},
      {"escape: backslash shown doubled", "x = \"\\q\"\n", 1, 7,
       "Error while parsing string: unknown escape sequence '\\\\q'"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      [[maybe_unused]] const toml::table parsed = toml::parse(c.document);
      ADD_FAILURE() << "parsed";
    } catch (const toml::parse_error& error) {
      const TomlFault shown =
          ShownTomlError(c.document, error.source().begin.line, error.source().begin.column, error.description());
      EXPECT_EQ(shown.line, c.line);
      EXPECT_EQ(shown.column, c.column);
      EXPECT_EQ(shown.what, c.message);
    }
  }
}

// A column past the line's last character, as the parser may give at the end of the file,
// is its last character; a place on no line of the file is kept to the file.
TEST(TomlErrorTest, AColumnPastItsLineIsItsLastCharacter) {
  EXPECT_EQ(ShownTomlError("ab", 1, 9, "x").column, 2U);
  EXPECT_EQ(ShownTomlError("ab\n", 1, 9, "x").column, 3U) << "the line feed";
  EXPECT_EQ(ShownTomlError("", 1, 3, "x").column, 1U);
  EXPECT_EQ(ShownTomlError("a\n", 5, 2, "x").column, 1U);
}

}  // namespace
