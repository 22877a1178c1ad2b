// List files as their user sees them: lines, the count line, and what in them a draw or a
// sheet would show wrongly. Shared by --check-lists and --fix-list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// How a line of a file ends.
enum class LineEnd : std::uint8_t { kCrLf, kLf, kCr, kNone };

// One line of a file, as an editor shows it: ended by CR LF, LF or CR.
struct ListLine {
  std::string_view text;
  LineEnd end;
};

// One thing wrong in a list: its 1-based line (0 for the file as a whole) and
// "what is wrong; what to do".
struct ListProblem {
  std::size_t line;
  std::string text;
};

// The columns of a sheet line on the screen, which no entry should push past.
inline constexpr std::size_t kSheetColumns = 80;

// The most entries a list's count can give.
inline constexpr std::uint32_t kMaxListCount = 32767;

// Reads the rest of an open file onto the end of bytes; 0, or the errno of the read that failed.
int ReadRest(int fd, std::string& bytes);

// A UTF-8 byte order mark, as some editors put at the start of a file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The bytes as the reader takes the count from them: a byte order mark right before the
// count's digits is passed over, since no digit of the count is in it.
std::string_view WithoutMarkBeforeCount(std::string_view bytes);

// The file's lines; a last line with no end counts when it holds anything.
std::vector<ListLine> SplitLines(std::string_view bytes);

// Space or tab.
bool IsBlank(char ch);

// The text without its leading and trailing blanks.
std::string_view TrimBlanks(std::string_view text);

// True for a line that is a count and nothing else: an optional sign and digits, blanks around.
bool IsCountLine(std::string_view text);

// The index of the line a reader takes the count from (the first that is not empty or
// blank), or lines.size() when there is none.
std::size_t CountLineIndex(const std::vector<ListLine>& lines);

// The lines a draw can give, as the user sees them: those after the count line, or every line
// when the first is not a count at all.
std::size_t EntryLineCount(const std::vector<ListLine>& lines);

// Every problem of one list file's bytes, in line order. file_name is the list's bare name: the
// personality list's traits are checked against the sheet's width too.
std::vector<ListProblem> FindListProblems(std::string_view bytes, std::string_view file_name);

// The columns text takes on the screen, its controls shown as one '?' each.
std::size_t ScreenColumns(std::string_view text);

// Text fit to show in a report: quoted, with controls, backslashes, quotes and bytes that
// are not UTF-8 written as escapes.
std::string Quoted(std::string_view text);

// A path fit to show in a report: as Quoted, but bare when nothing in it needs escaping.
std::string ShownPath(std::string_view path);
