#include "generator/sheet_format.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/terminal_text.h"
#include "console/utf8.h"
#include "folkforge/version.h"
#include "generator/sheet.h"
#include "generator/sheet_buffer.h"
#include "generator/sheet_fields.h"
#include "generator/sheet_layout.h"
#include "generator/table.h"

namespace {

using Writer = SheetBuffer;

// The Markdown document opens with a comment naming the program, its version and the seed.
constexpr std::string_view kMarkdownCommentStart = "<!-- ";

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Printable ASCII but for '"' and '\\': what a JSON string holds as it is.
constexpr std::array<bool, 256> kJsonPlain = [] {
  std::array<bool, 256> plain{};
  for (std::size_t ch = 0x20; ch < 0x7F; ++ch) {
    plain[ch] = ch != '"' && ch != '\\';
  }
  return plain;
}();

// A JSON string: valid UTF-8, every control character escaped. Plain ASCII, nearly all
// of a list, is copied as it is; only other bytes go through the decoder.
void JsonString(Writer& w, std::string_view text) {
  constexpr std::string_view kHex = "0123456789abcdef";
  const auto escape = [&w, kHex](unsigned control) {
    switch (control) {
      case '\n':
        w.Put("\\n");
        break;
      case '\t':
        w.Put("\\t");
        break;
      case '\r':
        w.Put("\\r");
        break;
      default:
        w.Put("\\u00");
        w.Put(kHex[control >> 4]);
        w.Put(kHex[control & 0xF]);
    }
  };
  w.Put('"');
  std::size_t k = 0;
  while (k < text.size()) {
    // A run of bytes that need nothing goes in one copy.
    std::size_t end = k;
    while (end < text.size() && kJsonPlain[static_cast<unsigned char>(text[end])]) {
      ++end;
    }
    w.Put(text.substr(k, end - k));
    if (end == text.size()) {
      break;
    }
    k = end;
    const auto ch = static_cast<unsigned char>(text[k]);
    if (ch >= 0x20 && ch < 0x7F) {
      if (ch == '"' || ch == '\\') {
        w.Put('\\');
      }
      w.Put(static_cast<char>(ch));
      ++k;
    } else if (ch < 0x80) {
      escape(ch);  // C0 and DEL
      ++k;
    } else {
      const std::size_t length = Utf8CharLength(text.substr(k));
      if (length == 0) {
        w.Put(kReplacement);
        k += Utf8IllFormedLength(text.substr(k));
      } else if (IsControlCharacter(text.substr(k, length))) {
        // C1, the bidirectional controls and the line and paragraph separators.
        const std::uint32_t code_point = Utf8CodePoint(text.substr(k, length));
        w.Put("\\u");
        for (int shift = 12; shift >= 0; shift -= 4) {
          w.Put(kHex[(code_point >> static_cast<unsigned>(shift)) & 0xFU]);
        }
        k += length;
      } else {
        w.Put(text.substr(k, length));
        k += length;
      }
    }
  }
  w.Put('"');
}

// A number, with its sign when it is below 0.
void SignedNumber(Writer& w, const FieldValue& value) {
  if (value.negative) {
    w.Put('-');
  }
  w.Number(value.magnitude);
}

// Walks the table's fields in order: each value to encode, with the format's separators.
template <class Encode>
void WalkFields(Writer& w, const Table& table, const Sheet& sheet, std::uint16_t seed, std::uint64_t position,
                Encode encode) {
  SheetValues room;
  const std::span<const FieldValue> values = ValuesOf(table, sheet, seed, position, room);
  for (std::size_t k = 0; k < values.size(); ++k) {
    encode(w, k, table.fields[k], values[k]);
  }
}

// JSON Lines: a field a key; a line the sheet has not is null.
void Json(Writer& w, const Table& table, const Sheet& sheet, std::uint16_t seed, std::uint64_t position) {
  WalkFields(w, table, sheet, seed, position,
             [](Writer& out, std::size_t k, const SheetField& field, const FieldValue& value) {
               out.Put(k == 0 ? '{' : ',');
               out.Put('"');
               out.Put(field.key);
               out.Put("\":");
               switch (value.kind) {
                 case FieldValue::Kind::kText:
                   JsonString(out, value.text);
                   break;
                 case FieldValue::Kind::kNumber:
                   SignedNumber(out, value);
                   break;
                 case FieldValue::Kind::kNothing:
                   out.Put("null");
                   break;
               }
             });
  w.Put("}\n");
}

// Text a spreadsheet would run as a formula, and text that is such text after ' marks: both
// get one ' more, so that a reader takes one off a cell that starts with ' and then either,
// and has every text back.
constexpr std::string_view kFormulaStarts = "=+-@\t\r";
constexpr std::array<bool, 256> kMayStartAFormula = [] {
  std::array<bool, 256> starts{};
  for (const char ch : kFormulaStarts) {
    starts[static_cast<unsigned char>(ch)] = true;
  }
  starts['\''] = true;
  return starts;
}();

bool StartsLikeAFormula(std::string_view text) {
  // Nearly every text starts with neither a formula's mark nor a ' before one.
  if (text.empty() || !kMayStartAFormula[static_cast<unsigned char>(text.front())]) {
    return false;
  }
  std::size_t start = 0;
  while (start < text.size() && text[start] == '\'') {
    ++start;
  }
  return start < text.size() && kFormulaStarts.find(text[start]) != std::string_view::npos;
}

// True when word holds the byte: a byte of word ^ byte's is zero (exact, borrows only follow one).
constexpr bool HasByte(std::uint64_t word, unsigned char byte) {
  constexpr std::uint64_t kOnes = 0x0101010101010101U;
  constexpr std::uint64_t kHighs = 0x8080808080808080U;
  const std::uint64_t x = word ^ (kOnes * byte);
  return ((x - kOnes) & ~x & kHighs) != 0;
}

// A word of text's bytes from k, or of its last bytes when fewer than eight are left, with
// zeros for the rest: never a byte past its end.
std::uint64_t WordAt(std::string_view text, std::size_t k) {
  std::uint64_t word = 0;
  const std::size_t left = text.size() - k;
  if (left >= sizeof word) {
    std::memcpy(&word, text.data() + k, sizeof word);
  } else if (left >= 4) {
    // Two halves that overlap: a byte counted twice changes nothing of what is looked for.
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::memcpy(&low, text.data() + k, sizeof low);
    std::memcpy(&high, text.data() + text.size() - sizeof high, sizeof high);
    word = low | (std::uint64_t{high} << 32U);
  } else if (left > 0) {
    const auto byte = [&text](std::size_t at) { return std::uint64_t{static_cast<unsigned char>(text[at])}; };
    word = byte(k) | (byte(k + left / 2) << 8U) | (byte(text.size() - 1) << 16U);
  }
  return word;
}

// Whether a field must be quoted: eight bytes a step, nearly every field's bytes none of them.
bool CsvQuoted(std::string_view text) {
  for (std::size_t k = 0; k < text.size(); k += sizeof(std::uint64_t)) {
    const std::uint64_t word = WordAt(text, k);
    if (HasByte(word, ',') || HasByte(word, '"') || HasByte(word, '\r') || HasByte(word, '\n')) {
      return true;
    }
  }
  return false;
}

// RFC 4180: quoted only when it must be, its quotes doubled; bytes as they are, but for a
// leading ' before text a spreadsheet would run as a formula.
void CsvField(Writer& w, std::string_view text) {
  const bool quoted = CsvQuoted(text);
  if (quoted) {
    w.Put('"');
  }
  if (StartsLikeAFormula(text)) {
    w.Put('\'');
  }
  if (!quoted) {
    w.Put(text);
    return;
  }
  // A run up to each quote in one piece, the quote then doubled.
  for (std::size_t quote = 0; (quote = text.find('"')) != std::string_view::npos; text.remove_prefix(quote + 1)) {
    w.Put(text.substr(0, quote + 1));
    w.Put('"');
  }
  w.Put(text);
  w.Put('"');
}

// A CSV row: a field a column; a line the sheet has not is empty.
void Csv(Writer& w, const Table& table, const Sheet& sheet, std::uint16_t seed, std::uint64_t position) {
  WalkFields(w, table, sheet, seed, position,
             [](Writer& out, std::size_t k, const SheetField& /*field*/, const FieldValue& value) {
               if (k != 0) {
                 out.Put(',');
               }
               if (value.kind == FieldValue::Kind::kText) {
                 CsvField(out, value.text);
               } else if (value.kind == FieldValue::Kind::kNumber) {
                 SignedNumber(out, value);
               }
             });
  w.Put("\r\n");
}

// The header row: the fields' keys.
void CsvHeader(Writer& w, const Table& table) {
  for (std::size_t k = 0; k < table.fields.size(); ++k) {
    if (k != 0) {
      w.Put(',');
    }
    w.Put(table.fields[k].key);
  }
  w.Put("\r\n");
}

// The bytes an entry in a line needs escaped.
constexpr std::array<bool, 256> kLineEscaped = [] {
  std::array<bool, 256> escaped{};
  for (const char ch : std::string_view("\\|\n\r")) {
    escaped[static_cast<unsigned char>(ch)] = true;
  }
  return escaped;
}();

// An entry in a line: a backslash before a backslash and a '|', and line ends as \n and \r, so
// that the line splits on " | " into its fields alone and each entry can be read back.
void LineText(Writer& w, std::string_view text) {
  std::size_t from = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char ch = text[k];
    if (!kLineEscaped[static_cast<unsigned char>(ch)]) {
      continue;
    }
    w.Put(text.substr(from, k - from));
    w.Put('\\');
    w.Put(ch == '\n' ? 'n' : ch == '\r' ? 'r' : ch);
    from = k + 1;
  }
  w.Put(text.substr(from));
}

// An entry, nearly always with nothing to escape: then the writer's whole-entry copy.
void LineText(Writer& w, const Entry& entry) {
  bool escaped = false;
  for (std::size_t k = 0; k < entry.length; ++k) {
    escaped |= kLineEscaped[static_cast<unsigned char>(entry.bytes[k])];
  }
  if (!escaped) {
    w.Put(entry);
  } else {
    LineText(w, entry.View());
  }
}

// One sheet a line, its numbers unpadded; entry bytes as the text format has them, but for
// the few that a reader of the line needs escaped.
void Line(Writer& w, const Table& table, const Sheet& sheet) {
  const CharacterRecord& n = sheet.numbers;
  if (sheet.named) {
    LineText(w, sheet.last_name);
    w.Put(", ");
    LineText(w, sheet.first_name);
  }
  w.Put(" | ");
  LineText(w, sheet.race);
  if (!sheet.named || !sheet.sex.empty()) {
    w.Put(", ");
    LineText(w, sheet.sex);
  }
  w.Put(" | ");
  w.Number(n.height_feet);
  w.Put('\'');
  w.Number(n.height_inches);
  w.Put("\", ");
  w.Number(n.weight_pounds);
  w.Put(" lbs | HP ");
  w.Number(sheet.hit_points);
  for (std::size_t a = 0; a < table.attributes.size(); ++a) {
    w.Put(a == 0 ? " | " : " ");
    w.Put(table.attributes[a]);
    w.Put(' ');
    w.Number(n.attributes[a]);
  }
  w.Put(" | ");
  LineText(w, sheet.personality);
  for (std::size_t k = 0; k < sheet.line_count; ++k) {
    if (sheet.lines[k].shown) {
      w.Put(" | ");
      w.Put(table.lines[k].label);
      w.Put(": ");
      LineText(w, sheet.lines[k].value);
    }
  }
  w.Put('\n');
}

// A character as a numeric character reference, which CommonMark shows as the character.
void MarkdownReference(Writer& w, std::uint32_t code_point) {
  w.Put("&#");
  w.Number(code_point);
  w.Put(';');
}

// Unicode's space separators, which end emphasis when they stand beside its markers.
bool IsSpaceSeparator(std::uint32_t code_point) {
  return code_point == 0xA0 || code_point == 0x1680 || (code_point >= 0x2000 && code_point <= 0x200A) ||
         code_point == 0x202F || code_point == 0x205F || code_point == 0x3000;
}

constexpr bool IsAsciiAlnum(char ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

constexpr bool IsAsciiLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

// Letters, digits and spaces: never markup, and copied as they are but for a space at an edge.
constexpr std::array<bool, 256> kMarkdownPlain = [] {
  std::array<bool, 256> plain{};
  for (std::size_t ch = 0; ch < plain.size(); ++ch) {
    plain[ch] = IsAsciiAlnum(static_cast<char>(ch)) || ch == ' ';
  }
  return plain;
}();

// Where an entry's own text could start markup that needs a place: its start may be a line's
// start, and its end the end of the heading.
struct MarkdownPlaces {
  std::size_t list_marker;  // the '.' or ')' after the digits an entry starts with, or npos
  std::size_t closing_run;  // a run of '#' that ends the entry after a space, or npos

  explicit MarkdownPlaces(std::string_view text) : list_marker(std::string_view::npos), closing_run(list_marker) {
    const std::size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
    // A list item's number has at most nine digits, and a blank or the line's end after it.
    const bool ends_marker = digits + 1 >= text.size() || text[digits + 1] == ' ' || text[digits + 1] == '\t';
    if (digits >= 1 && digits <= 9 && digits < text.size() && (text[digits] == '.' || text[digits] == ')') &&
        ends_marker) {
      list_marker = digits;
    }
    std::size_t run = text.size();
    while (run > 0 && text[run - 1] == '#') {
      --run;
    }
    if (run < text.size() && run > 0 && text[run - 1] == ' ') {
      closing_run = run;
    }
  }
};

// Whether the ASCII punctuation at k would be markup where it stands, and so needs a backslash.
bool NeedsBackslash(std::string_view text, std::size_t k, const MarkdownPlaces& places) {
  const char ch = text[k];
  const char before = k > 0 ? text[k - 1] : '\0';
  const char after = k + 1 < text.size() ? text[k + 1] : '\0';
  switch (ch) {
    case '`':  // a code span
    case '*':  // emphasis, a list item or a rule
    case '~':  // struck through
    case '[':  // a link or an image, and with it ']' and '!['
      return true;
    case '_':  // emphasis, but never inside a word
      return !IsAsciiAlnum(before) || !IsAsciiAlnum(after);
    case '\\':  // escapes what follows unless it is a letter, a digit or a space kept as it is
      return !IsAsciiAlnum(after) && !(after == ' ' && k + 2 < text.size());
    case '<':  // a tag, a comment or an autolink
      return IsAsciiLetter(after) || after == '/' || after == '!' || after == '?';
    case '&':  // a character reference
      return IsAsciiLetter(after) || after == '#';
    case '#':  // a heading at a line's start, or the closing run of one
      return k == 0 || k == places.closing_run;
    case '>':  // a block quote
    case '-':  // a list item or a rule
    case '+':  // a list item
      return k == 0;
    case '.':  // an ordered list item
    case ')':
      return k == places.list_marker;
    default:
      return false;
  }
}

// An entry as Markdown text that a CommonMark renderer shows as exactly the entry: only what
// would be markup where it stands gets a backslash; controls and edge spaces become character
// references, ill-formed bytes U+FFFD.
void MarkdownText(Writer& w, std::string_view text) {
  const MarkdownPlaces places(text);
  std::size_t k = 0;
  while (k < text.size()) {
    // Letters, digits and inner spaces, nearly all of an entry, go as they are in one copy.
    std::size_t end = k;
    while (end < text.size() && kMarkdownPlain[static_cast<unsigned char>(text[end])]) {
      ++end;
    }
    std::size_t from = k;
    if (from == 0 && end > 0 && text[0] == ' ') {
      MarkdownReference(w, ' ');  // headings, paragraphs and emphasis would lose it
      from = 1;
    }
    const bool space_at_end = end == text.size() && end > from && text[end - 1] == ' ';
    w.Put(text.substr(from, end - from - (space_at_end ? 1 : 0)));
    if (space_at_end) {
      MarkdownReference(w, ' ');
    }
    if (end == text.size()) {
      return;
    }
    k = end;
    const auto ch = static_cast<unsigned char>(text[k]);
    if (ch < 0x20 || ch == 0x7F) {
      MarkdownReference(w, ch);
      ++k;
      continue;
    }
    if (ch < 0x80) {
      if (NeedsBackslash(text, k, places)) {
        w.Put('\\');
      }
      w.Put(static_cast<char>(ch));
      ++k;
      continue;
    }
    const std::size_t length = Utf8CharLength(text.substr(k));
    if (length == 0) {
      w.Put(kReplacement);
      k += Utf8IllFormedLength(text.substr(k));
      continue;
    }
    const std::uint32_t code_point = Utf8CodePoint(text.substr(k, length));
    const bool at_edge = k == 0 || k + length == text.size();
    if (IsControlCharacter(text.substr(k, length)) || (at_edge && IsSpaceSeparator(code_point))) {
      MarkdownReference(w, code_point);  // a C1 control, or a space at an edge
    } else {
      w.Put(text.substr(k, length));
    }
    k += length;
  }
}

// A section a sheet: heading, paragraph, right-aligned table and the personality in italics.
void Markdown(Writer& w, const Table& table, const Sheet& sheet) {
  const CharacterRecord& n = sheet.numbers;
  w.Put("### ");
  if (sheet.named) {
    MarkdownText(w, sheet.last_name.View());
    // The heading's end would lose the space before an empty first name.
    w.Put(sheet.first_name.length == 0 ? ",&#32;" : ", ");
    MarkdownText(w, sheet.first_name.View());
  }
  w.Put("\n\n");
  MarkdownText(w, sheet.race);
  if (!sheet.named || !sheet.sex.empty()) {
    w.Put(", ");
    MarkdownText(w, sheet.sex);
  }
  w.Put("; ");
  w.Number(n.height_feet);
  w.Put(" feet ");
  w.Number(n.height_inches);
  w.Put(" inches, ");
  w.Number(n.weight_pounds);
  w.Put(" lbs; ");
  w.Number(sheet.hit_points);
  w.Put(" hit points\n\n|");
  for (const std::string& name : table.attributes) {
    w.Put(' ');
    w.Put(name);
    w.Put(" |");
  }
  w.Put("\n|");
  for (std::size_t a = 0; a < table.attributes.size(); ++a) {
    w.Put("---:|");
  }
  w.Put("\n|");
  for (std::size_t a = 0; a < table.attributes.size(); ++a) {
    w.Put(' ');
    w.Number(n.attributes[a]);
    w.Put(" |");
  }
  w.Put("\n\n");
  // Without its text the paragraph keeps its line, so every sheet has the same lines.
  if (sheet.personality.length != 0) {
    w.Put('*');
    MarkdownText(w, sheet.personality.View());
    w.Put('*');
  }
  w.Put("\n\n");
  // A setting's lines, a paragraph each, the label in bold.
  for (std::size_t k = 0; k < sheet.line_count; ++k) {
    if (sheet.lines[k].shown) {
      w.Put("**");
      MarkdownText(w, table.lines[k].label);
      w.Put(":** ");
      MarkdownText(w, sheet.lines[k].value.View());
      w.Put("\n\n");
    }
  }
}

// Each format's preamble and sheet over the one writer.
std::size_t NoPreamble(const Table& /*table*/, std::uint16_t /*seed*/, std::span<char> /*out*/) { return 0; }

std::size_t CsvPreamble(const Table& table, std::uint16_t /*seed*/, std::span<char> out) {
  Writer w(out);
  CsvHeader(w, table);
  return w.Used();
}

std::size_t MarkdownPreamble(const Table& /*table*/, std::uint16_t seed, std::span<char> out) {
  Writer w(out);
  w.Put(kMarkdownCommentStart);
  w.Put(kProgramName);
  w.Put(' ');
  w.Put(kProgramVersion);
  w.Put(", seed ");
  w.Number(seed);
  w.Put(" -->\n\n");
  return w.Used();
}

std::size_t TextSheet(const Table& table, const Sheet& sheet, std::uint16_t /*seed*/, std::uint64_t /*position*/,
                      std::span<char> out) {
  return SheetText(table, sheet, out);
}

std::size_t JsonSheet(const Table& table, const Sheet& sheet, std::uint16_t seed, std::uint64_t position,
                      std::span<char> out) {
  Writer w(out);
  Json(w, table, sheet, seed, position);
  return w.Used();
}

std::size_t CsvSheet(const Table& table, const Sheet& sheet, std::uint16_t seed, std::uint64_t position,
                     std::span<char> out) {
  Writer w(out);
  Csv(w, table, sheet, seed, position);
  return w.Used();
}

std::size_t LineSheet(const Table& table, const Sheet& sheet, std::uint16_t /*seed*/, std::uint64_t /*position*/,
                      std::span<char> out) {
  Writer w(out);
  Line(w, table, sheet);
  return w.Used();
}

std::size_t MarkdownSheet(const Table& table, const Sheet& sheet, std::uint16_t /*seed*/, std::uint64_t /*position*/,
                          std::span<char> out) {
  Writer w(out);
  Markdown(w, table, sheet);
  return w.Used();
}

// The formats: a new one is its writer above, its row here, and its documents.
constexpr std::array<SheetFormat, 5> kFormats{{
    {"text", "the sheet as the screen shows it (the default)", NoPreamble, TextSheet},
    {"json", "JSON Lines: one object a sheet", NoPreamble, JsonSheet},
    {"csv", "a header row, then one row a sheet", CsvPreamble, CsvSheet},
    {"line", "one line a sheet, its fields split by ' | '", NoPreamble, LineSheet},
    {"markdown", "a section a sheet, for note apps", MarkdownPreamble, MarkdownSheet},
}};

}  // namespace

std::span<const SheetFormat> SheetFormats() { return kFormats; }

const SheetFormat* FindSheetFormat(std::string_view word) {
  for (const SheetFormat& format : kFormats) {
    if (format.word == word) {
      return &format;
    }
  }
  return nullptr;
}

std::string SheetFormatWords() {
  std::string words;
  for (std::size_t k = 0; k < kFormats.size(); ++k) {
    if (k > 0) {
      words += k + 1 == kFormats.size() ? " or " : ", ";
    }
    words += kFormats[k].word;
  }
  return words;
}

std::size_t FormatPreamble(const SheetFormat& format, const Table& table, std::uint16_t seed, std::span<char> out) {
  return format.preamble(table, seed, out);
}

std::size_t FormatSheet(const SheetFormat& format, const Table& table, const Sheet& sheet, std::uint16_t seed,
                        std::uint64_t position, std::span<char> out) {
  return format.sheet(table, sheet, seed, position, out);
}
