/*
 * Reads a list's bytes twice, once through ReadListAsARun for what a run draws and once through
 * ViewOf for the lines an editor shows, and reports where the two part. JudgeList takes the run's
 * reading first, because ViewOf finds the count line from where its token starts. It then passes
 * one shared vector of problems through the line end, count and entry checks and sorts it by line
 * at the end. CountProblems decides whether the count can be held against the number of entries.
 * JudgePlainList does the like for lists without a count, through PlainLines, and shares the text
 * checks.
 */
#include "list_tools/list_text.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>

#include "console/quote.h"
#include "console/terminal_text.h"
#include "console/token.h"
#include "console/utf8.h"
#include "generator/sheet_layout.h"
#include "lists/list_names.h"
#include "lists/list_pick.h"
#include "lists/plain_list.h"

namespace {

std::string Number(std::size_t value) { return std::to_string(value); }

// Takes four bits at a time, highest digit first, so leading zeros are kept: Hex(0x9, 2) shifts by
// 4 for "0" and by 0 for "9". Bits above the digits asked for are dropped.
std::string Hex(unsigned value, int digits) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    text += kDigits[(value >> static_cast<unsigned>(shift)) & 0xFU];
  }
  return text;
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// An optional sign and at least one digit.
bool IsNumber(std::string_view token) {
  if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
    token.remove_prefix(1);
  }
  // A sign alone is empty by now and must fail here, since all_of is true for an empty range.
  return !token.empty() && std::ranges::all_of(token, IsDigit);
}

// Digits, or a sign and digits: the start of what is meant as a count.
bool LooksLikeNumber(std::string_view token) {
  // Looser than IsNumber on purpose of its callers: "3x" passes here and fails there, so it is
  // reported as a malformed count and not as a missing one. A sign needs a digit right after it,
  // so "+" and "+ 2" do not pass.
  return !token.empty() && (IsDigit(token.front()) ||
                            (token.size() > 1 && (token.front() == '+' || token.front() == '-') && IsDigit(token[1])));
}

// The value of a number that IsNumber accepts, held at kMaxListCount + 1 above; negative as 0.
std::uint32_t WrittenValue(std::string_view token) {
  // front() needs a token that is not empty, which IsNumber has made sure of.
  if (token.front() == '-') {
    return 0;
  }
  if (token.front() == '+') {
    token.remove_prefix(1);
  }
  std::uint32_t value = 0;
  for (const char ch : token) {
    // Holding the value at each step keeps the multiplication from overflowing however many digits
    // follow. With a limit of 32767, 40000 goes 4, 40, 400, 4000 and then 32768, and further
    // digits leave it there, so a number too large can't wrap back into range.
    value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(ch - '0'), kMaxListCount + 1);
  }
  return value;
}

// A sign, blanks, then digits: a count with a blank where none belongs.
bool IsSignApart(std::string_view text) {
  text = TrimBlanks(text);
  // The blank must come straight after the sign: "+ 2" passes, while "+2" has a digit at index 1
  // and is left to IsNumber.
  if (text.size() < 2 || (text.front() != '+' && text.front() != '-') || !IsBlank(text[1])) {
    return false;
  }
  const std::string_view digits = TrimBlanks(text.substr(1));
  return !digits.empty() && std::ranges::all_of(digits, IsDigit);
}

// LineEndProblems asks only about lines it recorded as having an end, so the "nothing" for kNone
// never shows in its messages.
std::string EndsText(LineEnd end) {
  switch (end) {
    case LineEnd::kCrLf:
      return "CR LF";
    case LineEnd::kLf:
      return "a line feed alone";
    case LineEnd::kCr:
      return "a carriage return alone";
    case LineEnd::kNone:
      break;
  }
  return "nothing";
}

constexpr std::string_view kFixDoes = "(folkforge --fix-list does)";

// Adds one problem at most, for the worst case that holds: line feeds throughout, line feeds mixed
// with other ends, or CR mixed with CR LF. The four marks are 1-based lines with 0 for "not met",
// so 1 is taken off to index lines. A last line without an end counts for none of them, and CR
// alone throughout is no problem.
void LineEndProblems(const std::vector<ListLine>& lines, std::vector<ListProblem>& found) {
  std::size_t first_lf = 0;
  std::size_t first_other = 0;
  std::size_t first_cr = 0;
  std::size_t first_crlf = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const LineEnd end = lines[k].end;
    if (end == LineEnd::kLf && first_lf == 0) {
      first_lf = k + 1;
    }
    if (end != LineEnd::kLf && end != LineEnd::kNone && first_other == 0) {
      first_other = k + 1;
    }
    if (end == LineEnd::kCr && first_cr == 0) {
      first_cr = k + 1;
    }
    if (end == LineEnd::kCrLf && first_crlf == 0) {
      first_crlf = k + 1;
    }
  }
  const std::string remedy = "save the file with CR LF line ends " + std::string(kFixDoes);
  if (first_lf != 0 && first_other == 0) {
    found.push_back(
        {first_lf, "lines end with a line feed alone, so a run reads the entries run together as one; " + remedy});
  } else if (first_lf != 0) {
    found.push_back({first_lf, "ends with a line feed alone, but line " + Number(first_other) + " with " +
                                   EndsText(lines[first_other - 1].end) +
                                   ": mixed line ends, and a run reads lines ended by a line feed alone run "
                                   "together; " +
                                   remedy});
  } else if (first_cr != 0 && first_crlf != 0) {
    const std::size_t later = std::max(first_cr, first_crlf);
    const std::size_t earlier = std::min(first_cr, first_crlf);
    found.push_back({later, "ends with " + EndsText(lines[later - 1].end) + ", but line " + Number(earlier) + " with " +
                                EndsText(lines[earlier - 1].end) + ": mixed line ends; " + remedy});
  }
}

// Where the text a draw gives would cut a character: the reader hands out 80 bytes at a time.
bool CutsCharacter(std::string_view text) {
  // Each multiple of kEntryCapacity inside the text is a place where one draw stops and the next
  // begins. A byte there that is not of the form 10xxxxxx starts a character of its own, so
  // nothing is cut.
  for (std::size_t cut = kEntryCapacity; cut < text.size(); cut += kEntryCapacity) {
    if ((static_cast<unsigned char>(text[cut]) & 0xC0U) != 0x80U) {
      continue;
    }
    // A continuation byte after the cut belongs to a character that starts before it.
    for (std::size_t back = 1; back <= 3 && back <= cut; ++back) {
      // A character has four bytes at most, so its start lies one to three bytes back. With a
      // 4-byte character after 78 bytes and the cut at 80, going back 2 finds length 4, more than
      // 2, so it crosses the cut. Stray continuation bytes with no such start are not called a
      // cut; TextProblems names them.
      if (Utf8CharLength(text.substr(cut - back)) > back) {
        return true;
      }
    }
  }
  return false;
}

// Controls and bytes that are not UTF-8, each kind once a line. A Ctrl-Z and a zero byte are
// what a run cuts at, and named as that elsewhere.
void TextProblems(std::string_view text, std::size_t line, std::string_view path, std::vector<ListProblem>& found) {
  bool control = false;
  bool not_utf8 = false;
  // The step is taken in the body, since it differs: a whole character when one reads well, a
  // single byte when none does, so that the scan picks up again at the next good character. It
  // runs to the end even after a find, because the other kind may still follow.
  for (std::size_t k = 0; k < text.size();) {
    const auto byte = static_cast<unsigned char>(text[k]);
    const std::size_t length = Utf8CharLength(text.substr(k));
    const std::string at = " at byte " + Number(k + 1);
    if (length == 0) {
      if (!not_utf8) {
        // The command as a shell takes it: the path in single quotes.
        const std::string file = path.empty() ? std::string("FILE") : Quoted(path, kQuotePathColumns);
        std::string what = "byte 0x" + Hex(byte, 2);
        what += at;
        what +=
            " is not UTF-8 (the text format and a UTF-8 terminal show it wrongly); convert the file, for one "
            "saved as Latin-1 or Windows-1252: iconv -f WINDOWS-1252 -t UTF-8 ";
        what += file;
        what += " > ";
        // The output needs a name other than the input's, because a shell empties the target of >
        // before iconv starts to read.
        what += path.empty() ? std::string("NEW") : Quoted(std::string(path) + ".utf8", kQuotePathColumns);
        what += ", then put that in its place";
        found.push_back({line, what});
        not_utf8 = true;
      }
      ++k;
      continue;
    }
    const std::uint32_t cp = Utf8CodePoint(text.substr(k, length));
    if (!control && cp != 0 && cp != static_cast<unsigned char>(kCtrlZ) && IsControlCharacter(text.substr(k, length))) {
      std::string what = "control character ";
      // Below 0x80 the code point is the byte itself, so a tab shows as 0x09. Above that a
      // character takes several bytes, and the code point is given as U+ instead.
      what += cp < 0x80U ? "0x" + Hex(cp, 2) : "U+" + Hex(cp, 4);
      what += at;
      what += " (shown as '?' on a terminal, passed on raw to files); remove it";
      found.push_back({line, what});
      control = true;
    }
    k += length;
  }
}

// The lines of the entries, as an editor shows them, and where the count line is.
struct EditorView {
  std::vector<ListLine> lines;  // starts relative to the bytes judged
  std::size_t count_line = 0;   // index of the line the count was read from; lines.size() when none
  std::size_t first_entry = 0;  // index of the first line meant as an entry
};

// Ties the run's reading to the lines shown. When the first line with text is no count, count_line
// and first_entry are the same index; when it is one, first_entry is the next. Both equal
// lines.size() when the reading found no token.
EditorView ViewOf(std::string_view bytes, const ListReading& run) {
  EditorView view;
  // A final Ctrl-Z is the old end-of-file mark: no line of the list, and no entry for a run.
  std::size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == kCtrlZ) {
    --end;
  }
  // Only the tail is cut off, so each line's start is still an offset into the whole of bytes and
  // can be compared with the offsets in run.
  view.lines = SplitLines(bytes.substr(0, end));
  view.count_line = view.lines.size();
  for (std::size_t k = 0; k < view.lines.size(); ++k) {
    const std::size_t stop = view.lines[k].start + view.lines[k].text.size();
    if (run.token_start < bytes.size() && run.token_start <= stop) {
      view.count_line = k;
      break;
    }
  }
  view.first_entry = view.count_line;
  if (view.count_line < view.lines.size()) {
    std::string_view first = TrimBlanks(view.lines[view.count_line].text);
    if (first.starts_with(kByteOrderMark)) {
      first.remove_prefix(kByteOrderMark.size());
    }
    // A faulty count such as "3x" or "+ 2" still takes up the count line and must not be judged as
    // an entry too. A word such as "Alpha" stays the first entry, although a run uses it up as the
    // count.
    if (LooksLikeNumber(first) || IsSignApart(first)) {
      ++view.first_entry;
    }
  }
  return view;
}

// The count line's own faults; true when the count reads as written and can be held against
// the entries after it.
bool CountProblems(std::string_view bytes, const ListReading& run, const EditorView& view,
                   std::vector<ListProblem>& found) {
  // Returning false here also keeps JudgeList from adding that no entry follows the count.
  if (view.count_line == view.lines.size()) {
    found.push_back({1,
                     "holds no count and no entry, so every draw gives an empty name; write the number of entries "
                     "on the first line, then one entry per line"});
    return false;
  }
  const std::size_t line = view.count_line + 1;
  const ListLine& count_line = view.lines[view.count_line];
  std::string_view token = run.token;
  if (token.starts_with(kByteOrderMark)) {
    token.remove_prefix(kByteOrderMark.size());  // passed over by the count's reading
  }
  const std::string reads = " (a run reads it as " + std::to_string(run.count) + ")";
  // Has to come before the LooksLikeNumber test, which "+ 2" fails: the line would then be
  // reported as having no count at all.
  if (IsSignApart(count_line.text)) {
    found.push_back({line, "the count " + Quoted(TrimBlanks(count_line.text)) +
                               " has a blank after its sign, so a run reads it as " + std::to_string(run.count) +
                               " and every draw gives an empty name; write the number alone " + std::string(kFixDoes)});
    return false;
  }
  if (!LooksLikeNumber(token)) {
    found.push_back(
        {line,
         "no count line: " + Quoted(TrimBlanks(count_line.text)) +
             " stands where the number of entries belongs and is read as the count " + std::to_string(run.count) +
             (DrawableLines(run.count) == 0 ? ", so every draw gives an empty name" : ", so it is never drawn itself") +
             "; put the number of entries on a line of its own before the entries (folkforge "
             "--fix-list adds it)"});
    return false;
  }
  // Measures run.token and not the stripped token, since a byte order mark takes up room in the
  // reader's buffer as well. At exactly 80 characters, 79 zeros and a 1, the count still comes out
  // as 1, but the line's end is left over and reads as an empty first entry.
  if (run.token.size() >= kTokenCapacity) {
    found.push_back({line, "the count runs to " + Number(kTokenCapacity) +
                               " characters or more: a run takes the count from its first " + Number(kTokenCapacity) +
                               ", as " + std::to_string(run.count) +
                               ", and the rest of the line as the first entry; write the number alone, without "
                               "leading zeros " +
                               std::string(kFixDoes)});
    return false;
  }
  if (!IsNumber(token)) {
    found.push_back({line, "the count " + Quoted(token) + " is not a well-formed number" + reads +
                               "; write the number of entries in digits alone on the line"});
    return false;
  }
  bool comparable = true;
  const std::uint32_t written = WrittenValue(token);
  // Judges the digits as written, since run.count may be something else: 40000 comes back as
  // -25536. There is no return here, so that text after the count is reported as well.
  if (written < 1 || written > kMaxListCount) {
    found.push_back({line, "the count " + Quoted(token) + " lies outside 1 to " + Number(kMaxListCount) + reads +
                               (DrawableLines(run.count) == 0 ? ", so every draw gives an empty name" : "") +
                               "; write the number of entries (a list holds at most " + Number(kMaxListCount) + ")"});
    comparable = false;
  }
  // A blank (or a Ctrl-Z) that ends the count leaves the rest of its line, empty or not, to be
  // the first draw.
  const std::size_t token_stop = run.token_start + run.token.size();
  // Asks whether the reader took just one character after the token and whether that was a blank
  // or Ctrl-Z, not a line end. In "3 # names" the token stops at 1 and the count at 2, which
  // leaves "# names" to be drawn first.
  if (run.count_stop == token_stop + 1 && (IsBlank(bytes[token_stop]) || bytes[token_stop] == kCtrlZ)) {
    const std::string_view rest = count_line.text.substr(run.count_stop - count_line.start);
    if (TrimBlanks(rest).empty()) {
      found.push_back({line,
                       "blanks after the count make the rest of its line the first entry, an empty name, "
                       "and push the last entry out; remove them " +
                           std::string(kFixDoes)});
    } else {
      found.push_back({line, "text after the count (" + Quoted(TrimBlanks(rest)) +
                                 ") becomes the first entry and pushes the last one out; put the count alone on "
                                 "its line"});
    }
  }
  return comparable;
}

// True when a run draws exactly the lines the file shows, none of them empty.
bool RunDrawsTheLines(const ListReading& run, const EditorView& view) {
  // Equal sizes are checked first because the loop below uses the entries' index on view.lines. A
  // count line and three names give 4 - 1 = 3 lines to match.
  if (DrawableLines(run.count) == 0 || run.entries.size() != view.lines.size() - view.first_entry) {
    return false;
  }
  for (std::size_t k = 0; k < run.entries.size(); ++k) {
    if (run.entries[k].empty() || run.entries[k] != view.lines[view.first_entry + k].text) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The lines are views into bytes, not copies, so the caller must keep bytes alive as long as they
// are used.
std::vector<ListLine> SplitLines(std::string_view bytes) {
  std::vector<ListLine> lines;
  std::size_t start = 0;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    if (bytes[k] == '\n') {
      lines.push_back({bytes.substr(start, k - start), LineEnd::kLf, start});
      start = k + 1;
    } else if (bytes[k] == '\r') {
      // CR LF is one end, so the LF is stepped over; otherwise it would add an empty line. In
      // "c\r\r\nd" the first CR stands alone and the second pairs with the LF, which gives "c", an
      // empty line and "d".
      const bool crlf = k + 1 < bytes.size() && bytes[k + 1] == '\n';
      lines.push_back({bytes.substr(start, k - start), crlf ? LineEnd::kCrLf : LineEnd::kCr, start});
      k += crlf ? 1 : 0;
      start = k + 1;
    }
  }
  if (start < bytes.size()) {
    lines.push_back({bytes.substr(start), LineEnd::kNone, start});
  }
  return lines;
}

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Takes "23", "  +4 " and "+ 4", but not "23 Ashwood" or "3x".
bool IsCountLine(std::string_view text) { return IsNumber(TrimBlanks(text)) || IsSignApart(text); }

// The problems own their text, but the entries in whole are views into bytes, which must outlive
// the judgement.
ListJudgement JudgeList(std::string_view bytes, std::string_view file_name, std::string_view path) {
  ListJudgement judged;
  std::vector<ListProblem>& found = judged.problems;
  const ListReading run = ReadListAsARun(bytes);
  const EditorView view = ViewOf(bytes, run);
  const std::vector<ListLine>& lines = view.lines;
  // Equal indexes mean that the first line is no count, so the mark would become part of its text.
  // Before a count the reader passes over it, and nothing is reported.
  if (bytes.starts_with(kByteOrderMark) && view.first_entry == view.count_line) {
    found.push_back({1,
                     "the file starts with a byte order mark (bytes EF BB BF), which a run reads as part of the "
                     "first line; save it as UTF-8 without one " +
                         std::string(kFixDoes)});
  }
  LineEndProblems(lines, found);
  const bool comparable = CountProblems(bytes, run, view, found);
  std::size_t entries = 0;
  std::size_t first_not_counted = 0;
  std::map<std::string_view, std::size_t> seen;
  for (std::size_t k = view.first_entry; k < lines.size(); ++k) {
    const std::size_t line = k + 1;
    const std::string_view text = lines[k].text;
    const std::string_view trimmed = TrimBlanks(text);
    const std::size_t stop = lines[k].start + text.size();
    // The draws that begin on this line are those from its start up to and including its stop,
    // which relies on entry_starts being in ascending order. The stop counts because an empty line
    // has start and stop at the same place, and because a line of 80 bytes from byte 3 leaves an
    // empty draw at byte 83.
    const auto first_draw = std::ranges::lower_bound(run.entry_starts, lines[k].start);
    const auto after_draws = std::ranges::upper_bound(run.entry_starts, stop);
    if (trimmed.empty()) {
      const bool drawn = after_draws != first_draw;
      std::string what = text.empty() ? "empty line" : "blank line";
      what += drawn ? (text.empty() ? ", a draw gives an empty name" : ", a draw gives a blank name")
                    : ", which no draw reaches";
      found.push_back({line, what + "; delete it"});
      // Blank lines are left out of the entries, so the count advised below fits the list once
      // they are deleted: a count of 4 over three names and an empty line gets the advice 3.
      continue;
    }
    ++entries;
    // Met once, at the first entry past the count: with a count of 2 it is the third entry. A
    // negative count is taken as 0.
    if (entries == static_cast<std::size_t>(std::max<std::int16_t>(run.count, 0)) + 1) {
      first_not_counted = line;
    }
    // The draws whose reading begins on this line: one that gives the line whole is the entry
    // the user sees.
    if (after_draws - first_draw == 1 &&
        run.entries[static_cast<std::size_t>(first_draw - run.entry_starts.begin())] == text) {
      judged.whole.push_back({line, text});
    }
    if (IsBlank(text.front())) {
      found.push_back({line, "blanks before " + Quoted(trimmed) + " show on the sheet; remove them"});
    }
    if (IsBlank(text.back())) {
      found.push_back({line, "blanks after " + Quoted(trimmed) + " show on the sheet; remove them"});
    }
    // The marks at the very end of the file were cut off by ViewOf, so one found here has
    // something after it, if only a line end.
    if (const std::size_t at = text.find(kCtrlZ); at != std::string_view::npos) {
      found.push_back({line, "a Ctrl-Z at byte " + Number(at + 1) +
                                 " ends a run's entry there, so the line reads as more than one entry and pushes "
                                 "later lines out; make it a line end or remove it " +
                                 std::string(kFixDoes)});
    }
    if (const std::size_t at = text.find('\0'); at != std::string_view::npos) {
      found.push_back({line, "a zero byte at byte " + Number(at + 1) +
                                 " ends the entry there on every sheet (a run shows " + Quoted(text.substr(0, at)) +
                                 "); remove it " + std::string(kFixDoes)});
    }
    // The reader hands out 80 bytes at a time, and a line that fills them leaves its line end
    // for the next read: an empty entry after a line of exactly 80.
    if (text.size() >= kEntryCapacity) {
      // A draw holds kEntryCapacity bytes, and the line end needs a read of its own when the last
      // draw is full. So 80 bytes give 2 entries, the last one empty, 81 give 2 with one byte in
      // the second, and 160 give 3.
      const std::size_t parts = text.size() / kEntryCapacity + 1;
      const bool empty_rest = text.size() % kEntryCapacity == 0;
      found.push_back({line, Number(text.size()) + " bytes, " + Number(kEntryCapacity) + " or more: it reads as " +
                                 Number(parts) + " entries" + (empty_rest ? ", the last one empty," : "") +
                                 " and pushes later lines out; shorten it to " + Number(kEntryCapacity - 1) +
                                 " bytes"});
      if (CutsCharacter(text)) {
        found.push_back({line, "its " + Number(kEntryCapacity) +
                                   "th byte cuts a UTF-8 character in two, so a draw gives ill-formed text; "
                                   "shorten the line"});
      }
    } else if (file_name == ListFileName(ListId::kPersonality)) {
      // Counts columns on the screen, not bytes, and adds what the label before the trait takes
      // up. That is 13 columns, so a trait of 67 fills the 80 and one of 68 makes 81. Lines of
      // kEntryCapacity bytes or more have been told to get shorter already.
      const std::size_t columns = PersonalityLineOwnColumns() + ScreenColumns(text);
      if (columns > kSheetColumns) {
        found.push_back({line, "\"PERSONALITY: \" and this trait take " + Number(columns) + " columns, more than the " +
                                   Number(kSheetColumns) + " of a sheet line; shorten it to " +
                                   Number(kSheetColumns - PersonalityLineOwnColumns()) + " columns"});
      }
    }
    // Gets the untrimmed text, so that the byte numbers it reports are those of the line in the
    // file.
    TextProblems(text, line, path, found);
    if (const auto [it, added] = seen.emplace(trimmed, line); !added) {
      found.push_back({line, "repeats line " + Number(it->second) + " (" + Quoted(trimmed) +
                                 "), which makes it twice as likely; delete one of them"});
    }
  }
  judged.entries = entries;
  // No entries must be tested before the count being too high, or a count of 2 over nothing would
  // bring the advice to set it to 0, which is itself out of range. All three tests need
  // comparable, since a count that was misread says nothing about the entries.
  if (comparable && entries == 0) {
    found.push_back({view.count_line + 1,
                     "no entry follows the count, so every draw gives an empty name; write "
                     "one entry per line after it"});
  } else if (comparable && first_not_counted != 0) {
    found.push_back({first_not_counted, "never drawn: the count is " + std::to_string(run.count) + " but " +
                                            Number(entries) + " entries follow it; set the count to " +
                                            Number(entries)});
  } else if (comparable && static_cast<std::size_t>(run.count) > entries) {
    found.push_back(
        {view.count_line + 1, "the count " + std::to_string(run.count) + " is above the " + Number(entries) +
                                  " entries, so a draw can give an empty name; set the count to " + Number(entries)});
  }
  // The reader is the judge: a list whose draws are not its lines is never in shape, even where
  // no rule above names why.
  if (found.empty() && !RunDrawsTheLines(run, view)) {
    found.push_back({view.first_entry + 1,
                     "a run does not draw the lines as they show; folkforge --fix-list writes them as a run reads "
                     "them"});
  }
  // Stable, so problems on one line keep the order in which they were found: line ends, then the
  // count, then the entry's own.
  std::stable_sort(found.begin(), found.end(),
                   [](const ListProblem& a, const ListProblem& b) { return a.line < b.line; });
  return judged;
}

ListJudgement JudgePlainList(std::string_view bytes, std::string_view path) {
  ListJudgement judged;
  std::vector<ListProblem>& found = judged.problems;
  std::map<std::string_view, std::size_t> seen;
  for (const auto& [text, entry] : PlainLines(bytes)) {
    // Searches the line as it stands, while the messages quote entry.text as what a run shows. It
    // comes before the skip of empty entries, so a zero byte is reported even where no entry is
    // left.
    if (const std::size_t at = text.find('\0'); at != std::string_view::npos) {
      found.push_back({entry.line, "a zero byte at byte " + Number(at + 1) + " ends the entry there on every sheet (" +
                                       (entry.text.empty() ? std::string("the line holds none")
                                                           : "a run shows " + Quoted(entry.text)) +
                                       "); remove it"});
    }
    if (entry.text.empty()) {
      continue;
    }
    // Equality reports the excess once, at the first entry over the limit, while the counting goes
    // on to the end.
    if (++judged.entries == kMaxPlainEntries + 1) {
      found.push_back({entry.line, "more than " + Number(kMaxPlainEntries) +
                                       " entries (a run refuses the list); split it, or shorten it"});
    }
    if (entry.text.size() > kMaxPlainEntryBytes) {
      found.push_back({entry.line, Number(entry.text.size()) + " bytes, more than the " + Number(kMaxPlainEntryBytes) +
                                       " an entry may have (a run refuses the list); shorten it"});
    }
    TextProblems(entry.text, entry.line, path, found);
    if (const auto [it, added] = seen.emplace(entry.text, entry.line); !added) {
      found.push_back({entry.line, "repeats line " + Number(it->second) + " (" + Quoted(entry.text) +
                                       "), which makes it twice as likely; delete one of them"});
    }
  }
  if (judged.entries == 0) {
    found.push_back({0, "no entry: every line is blank or a comment (a run refuses the list); add entries"});
  }
  // A number first, and no other entry a number: a count line, left by an editor or a tool that
  // took the list for one of the fourteen; a run would draw it as an entry.
  const std::vector<PlainEntry> entries = PlainEntryLines(bytes);
  // The test for an empty list comes first, since begin() + 1 needs an element. A lone "7" is
  // reported, as none_of holds for an empty rest; "1", "2", "3" is a list of numbers and is not.
  if (!entries.empty() && IsCountLine(entries.front().text) &&
      std::none_of(entries.begin() + 1, entries.end(),
                   [](const PlainEntry& entry) { return IsCountLine(entry.text); })) {
    found.push_back(
        {entries.front().line,
         Quoted(entries.front().text) + " reads as a count line; a plain list has none: every line is an entry"});
    // The problems so far were added in line order; only this last one, which belongs near the
    // top, is out of place.
    std::stable_sort(found.begin(), found.end(),
                     [](const ListProblem& a, const ListProblem& b) { return a.line < b.line; });
  }
  return judged;
}

std::string ProblemLines(const std::vector<ListProblem>& problems) {
  std::string text;
  for (const ListProblem& problem : problems) {
    // Each problem ends with a line feed, so an empty vector gives an empty text and reports can
    // be joined as they are.
    text += (problem.line == 0 ? "  " : "  line " + std::to_string(problem.line) + ": ") + problem.text + "\n";
  }
  return text;
}
