#include "generator/sheet_format.h"

#include <array>
#include <cstring>

#include "console/terminal_text.h"
#include "console/utf8.h"
#include "folkforge/version.h"
#include "generator/choices.h"
#include "generator/sheet.h"
#include "generator/sheet_buffer.h"
#include "generator/sheet_layout.h"

namespace {

using Writer = SheetBuffer;

constexpr std::string_view kCsvLeadingFields =
    "seed,sheet,choice,last_name,first_name,race,sex,height_feet,height_inches,weight_lbs,hit_points";
constexpr std::string_view kCsvTrailingFields = ",personality\r\n";

constexpr std::size_t kCsvHeaderLength = [] {
  std::size_t length = kCsvLeadingFields.size() + kCsvTrailingFields.size();
  for (const std::string_view name : kAttributeNames) {
    length += 1 + name.size();
  }
  return length;
}();

// The header row: the attributes named as the sheet labels them.
constexpr std::array<char, kCsvHeaderLength> kCsvHeader = [] {
  std::array<char, kCsvHeaderLength> header{};
  std::size_t used = 0;
  const auto put = [&](std::string_view text) {
    for (const char ch : text) {
      header[used++] = ch;
    }
  };
  put(kCsvLeadingFields);
  for (const std::string_view name : kAttributeNames) {
    put(",");
    put(name);
  }
  put(kCsvTrailingFields);
  return header;
}();

// The Markdown document opens with a comment naming the program, its version and the seed.
constexpr std::string_view kMarkdownCommentStart = "<!-- ";

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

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
        escape(static_cast<unsigned char>(text[k + 1]));  // C1, U+0080 to U+009F
        k += 2;
      } else {
        w.Put(text.substr(k, length));
        k += length;
      }
    }
  }
  w.Put('"');
}

void Json(Writer& w, const Sheet& sheet, std::uint16_t seed, std::uint64_t position) {
  const CharacterRecord& n = sheet.numbers;
  const auto field = [&w](std::string_view name) {
    w.Put(",\"");
    w.Put(name);
    w.Put("\":");
  };
  w.Put("{\"seed\":");
  w.Number(seed);
  field("sheet");
  w.Number(position);
  field("choice");
  w.Number(sheet.choice);
  field("last_name");
  JsonString(w, sheet.last_name.View());
  field("first_name");
  JsonString(w, sheet.first_name.View());
  field("race");
  JsonString(w, sheet.race);
  field("sex");
  JsonString(w, sheet.sex);
  field("height_feet");
  w.Number(n.height_feet);
  field("height_inches");
  w.Number(n.height_inches);
  field("weight_lbs");
  w.Number(n.weight_pounds);
  field("hit_points");
  w.Number(sheet.hit_points);
  for (std::size_t a = 0; a < kAttributeCount; ++a) {
    field(kAttributeNames[a]);
    w.Number(n.attributes[a]);
  }
  field("personality");
  JsonString(w, sheet.personality.View());
  // A setting's lines: a roll a number, a line the sheet has not null.
  for (std::size_t k = 0; k < sheet.line_count; ++k) {
    field(AllSheetLines()[k].key);
    if (!sheet.lines[k].shown) {
      w.Put("null");
    } else if (AllSheetLines()[k].rolled) {
      w.Number(sheet.lines[k].rolled);
    } else {
      JsonString(w, sheet.lines[k].value.View());
    }
  }
  w.Put("}\n");
}

// RFC 4180: quoted only when it must be, its quotes doubled; bytes as they are.
void CsvField(Writer& w, std::string_view text) {
  bool quoted = false;
  for (const char ch : text) {
    quoted = quoted || ch == ',' || ch == '"' || ch == '\r' || ch == '\n';
  }
  if (!quoted) {
    w.Put(text);
    return;
  }
  w.Put('"');
  for (const char ch : text) {
    if (ch == '"') {
      w.Put('"');
    }
    w.Put(ch);
  }
  w.Put('"');
}

void Csv(Writer& w, const Sheet& sheet, std::uint16_t seed, std::uint64_t position) {
  const CharacterRecord& n = sheet.numbers;
  w.Number(seed);
  w.Put(',');
  w.Number(position);
  w.Put(',');
  w.Number(sheet.choice);
  for (const std::string_view text : {sheet.last_name.View(), sheet.first_name.View(), sheet.race, sheet.sex}) {
    w.Put(',');
    CsvField(w, text);
  }
  for (const std::uint16_t value : {n.height_feet, n.height_inches, n.weight_pounds, sheet.hit_points}) {
    w.Put(',');
    w.Number(value);
  }
  for (const std::uint16_t value : n.attributes) {
    w.Put(',');
    w.Number(value);
  }
  w.Put(',');
  CsvField(w, sheet.personality.View());
  // A setting's lines; empty where the sheet has not the line.
  for (std::size_t k = 0; k < sheet.line_count; ++k) {
    w.Put(',');
    if (sheet.lines[k].shown) {
      CsvField(w, sheet.lines[k].value.View());
    }
  }
  w.Put("\r\n");
}

// One sheet a line, its numbers unpadded; entry bytes as the text format has them.
void Line(Writer& w, const Sheet& sheet) {
  const CharacterRecord& n = sheet.numbers;
  if (sheet.named) {
    w.Put(sheet.last_name);
    w.Put(", ");
    w.Put(sheet.first_name);
  }
  w.Put(" | ");
  w.Put(sheet.race);
  w.Put(", ");
  w.Put(sheet.sex);
  w.Put(" | ");
  w.Number(n.height_feet);
  w.Put('\'');
  w.Number(n.height_inches);
  w.Put("\", ");
  w.Number(n.weight_pounds);
  w.Put(" lbs | HP ");
  w.Number(sheet.hit_points);
  for (std::size_t a = 0; a < kAttributeCount; ++a) {
    w.Put(a == 0 ? " | " : " ");
    w.Put(kAttributeNames[a]);
    w.Put(' ');
    w.Number(n.attributes[a]);
  }
  w.Put(" | ");
  w.Put(sheet.personality);
  for (std::size_t k = 0; k < sheet.line_count; ++k) {
    if (sheet.lines[k].shown) {
      w.Put(" | ");
      w.Put(AllSheetLines()[k].label);
      w.Put(": ");
      w.Put(sheet.lines[k].value);
    }
  }
  w.Put('\n');
}

// How an ASCII byte of an entry goes into Markdown.
enum class MarkdownByte : std::uint8_t {
  kPlain,
  kEscaped,      // punctuation that can be markup wherever it stands
  kLeadEscaped,  // a list marker, markup only where a line may start: at an entry's start
  kAfterDigit,   // an ordered list marker after digits: escaped after a digit
  kDigit,
  kSpace,  // stripped at the edges of headings, paragraphs and emphasis
  kControl,
};

constexpr std::array<MarkdownByte, 128> kMarkdownBytes = [] {
  std::array<MarkdownByte, 128> kinds{};
  for (std::size_t ch = 0; ch < 0x20; ++ch) {
    kinds[ch] = MarkdownByte::kControl;
  }
  kinds[0x7F] = MarkdownByte::kControl;
  for (const char ch : std::string_view("\\`*_~[]!<>&#=|()")) {
    kinds[static_cast<unsigned char>(ch)] = MarkdownByte::kEscaped;
  }
  kinds['-'] = MarkdownByte::kLeadEscaped;
  kinds['+'] = MarkdownByte::kLeadEscaped;
  kinds['.'] = MarkdownByte::kAfterDigit;
  for (char ch = '0'; ch <= '9'; ++ch) {
    kinds[static_cast<unsigned char>(ch)] = MarkdownByte::kDigit;
  }
  kinds[' '] = MarkdownByte::kSpace;
  return kinds;
}();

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

// An entry as Markdown text that a CommonMark renderer shows as exactly the entry: markup
// escaped, controls and edge spaces as character references, ill-formed bytes as U+FFFD.
void MarkdownText(Writer& w, std::string_view text) {
  const auto kind = [&](std::size_t at) {
    const auto ch = static_cast<unsigned char>(text[at]);
    return ch < 0x80 ? kMarkdownBytes[ch] : MarkdownByte::kControl;
  };
  const auto copied = [&](std::size_t at) {
    const MarkdownByte k = kind(at);
    return k == MarkdownByte::kPlain || k == MarkdownByte::kDigit || k == MarkdownByte::kSpace;
  };
  std::size_t k = 0;
  while (k < text.size()) {
    // Letters, digits and inner spaces, nearly all of an entry, go as they are in one copy.
    std::size_t end = k;
    while (end < text.size() && copied(end)) {
      ++end;
    }
    std::size_t from = k;
    if (from == 0 && end > 0 && text[0] == ' ') {
      MarkdownReference(w, ' ');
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
    if (ch < 0x80) {
      switch (kMarkdownBytes[ch]) {
        case MarkdownByte::kEscaped:
          w.Put('\\');
          break;
        case MarkdownByte::kLeadEscaped:
          if (k == 0) {
            w.Put('\\');
          }
          break;
        case MarkdownByte::kAfterDigit:
          if (k > 0 && kind(k - 1) == MarkdownByte::kDigit) {
            w.Put('\\');
          }
          break;
        default:  // a control; the others were copied
          MarkdownReference(w, ch);
          ++k;
          continue;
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
void Markdown(Writer& w, const Sheet& sheet) {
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
  w.Put(", ");
  MarkdownText(w, sheet.sex);
  w.Put("; ");
  w.Number(n.height_feet);
  w.Put(" feet ");
  w.Number(n.height_inches);
  w.Put(" inches, ");
  w.Number(n.weight_pounds);
  w.Put(" lbs; ");
  w.Number(sheet.hit_points);
  w.Put(
      " hit points\n\n"
      "| IQ | ME | MA | PS | PP | PE | PB | SPD |\n"
      "|---:|---:|---:|---:|---:|---:|---:|---:|\n|");
  for (const std::uint16_t value : n.attributes) {
    w.Put(' ');
    w.Number(value);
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
      MarkdownText(w, AllSheetLines()[k].label);
      w.Put(":** ");
      MarkdownText(w, sheet.lines[k].value.View());
      w.Put("\n\n");
    }
  }
}

}  // namespace

std::size_t FormatPreamble(SheetFormat format, std::uint16_t seed, std::span<char> out) {
  Writer w(out);
  if (format == SheetFormat::kCsv) {
    // A setting's lines are columns after the personality.
    constexpr std::size_t kRowEnd = 2;
    w.Put(std::string_view(kCsvHeader.data(), kCsvHeader.size() - kRowEnd));
    for (const SheetLine& line : AllSheetLines()) {
      w.Put(',');
      w.Put(line.key);
    }
    w.Put("\r\n");
  } else if (format == SheetFormat::kMarkdown) {
    w.Put(kMarkdownCommentStart);
    w.Put(kProgramName);
    w.Put(' ');
    w.Put(kProgramVersion);
    w.Put(", seed ");
    w.Number(seed);
    w.Put(" -->\n\n");
  }
  return w.Used();
}

std::size_t FormatSheet(SheetFormat format, const Sheet& sheet, std::uint16_t seed, std::uint64_t position,
                        std::span<char> out) {
  Writer w(out);
  switch (format) {
    case SheetFormat::kText:
      return SheetText(sheet, out);
    case SheetFormat::kJson:
      Json(w, sheet, seed, position);
      break;
    case SheetFormat::kCsv:
      Csv(w, sheet, seed, position);
      break;
    case SheetFormat::kLine:
      Line(w, sheet);
      break;
    case SheetFormat::kMarkdown:
      Markdown(w, sheet);
      break;
  }
  return w.Used();
}
