// List files judged by what a run draws from them: the reader's own reading of a list's
// bytes, held against its lines as an editor shows them. Shared by --check-lists and
// --fix-list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How a line of a file ends.
enum class LineEnd : std::uint8_t { kCrLf, kLf, kCr, kNone };

// One line of a file, as an editor shows it: ended by CR LF, LF or CR.
struct ListLine {
  std::string_view text;
  LineEnd end;
  std::size_t start;  // where the line begins in the bytes split
};

// One thing wrong in a list: its 1-based line (0 for the file as a whole) and
// "what is wrong; what to do".
struct ListProblem {
  std::size_t line;
  std::string text;
};

// The problems as a report shows them under their list: "  line N: " and the text, or "  "
// and the text for the file as a whole, one a line.
std::string ProblemLines(const std::vector<ListProblem>& problems);

// An entry a run draws whole from one line, for the checks of two lists together.
struct DrawnEntry {
  std::size_t line;
  std::string_view text;
};

// A list as the check sees it: its problems, in line order, the entries its lines show, and
// the entries a run draws each from a line of its own.
struct ListJudgement {
  std::vector<ListProblem> problems;
  std::size_t entries = 0;
  std::vector<DrawnEntry> whole;
};

// The columns of a sheet line on the screen, which no entry should push past.
inline constexpr std::size_t kSheetColumns = 80;

// The file's lines; a last line with no end counts when it holds anything.
std::vector<ListLine> SplitLines(std::string_view bytes);

// Space or tab.
bool IsBlank(char ch);

// The text without its leading and trailing blanks.
std::string_view TrimBlanks(std::string_view text);

// True for a line that is a count and nothing else: an optional sign, digits, blanks around
// and between the sign and the digits.
bool IsCountLine(std::string_view text);

// What a run draws from one list's bytes, and everything in them that would make a draw or a
// sheet go wrong. file_name is the list's bare name (the personality list's traits are
// checked against the sheet's width too); path, when given, is what remedies name.
ListJudgement JudgeList(std::string_view bytes, std::string_view file_name, std::string_view path = {});

// What a run draws from a plain list's bytes, by the plain lists' own reader, and what in them a
// run refuses (no entry, an entry too long, too many) or a sheet shows wrongly (controls, bytes
// that are not UTF-8, an entry drawn twice as often); path is what remedies name.
ListJudgement JudgePlainList(std::string_view bytes, std::string_view path);
