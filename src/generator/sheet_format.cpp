#include "generator/sheet_format.h"

#include <array>
#include <cstring>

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

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// How many bytes from text[k] on form one well-formed UTF-8 character, or 0 when they do not;
// for an ill-formed start, maximal receives the length of its maximal subpart (at least 1).
std::size_t WellFormedLength(std::string_view text, std::size_t k, std::size_t& maximal) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned lead = byte(k);
  maximal = 1;
  if (lead < 0x80) {
    return 1;
  }
  std::size_t length = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;  // the range of the second byte; later ones are always 80 to BF
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  for (std::size_t at = 1; at < length; ++at) {
    if (k + at >= text.size()) {
      return 0;
    }
    const unsigned next = byte(k + at);
    if (next < (at == 1 ? low : 0x80) || next > (at == 1 ? high : 0xBF)) {
      return 0;
    }
    maximal = at + 1;
  }
  return length;
}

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
      std::size_t maximal = 1;
      const std::size_t length = WellFormedLength(text, k, maximal);
      if (length == 0) {
        w.Put(kReplacement);
        k += maximal;
      } else if (ch == 0xC2 && static_cast<unsigned char>(text[k + 1]) < 0xA0) {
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
  w.Put("\r\n");
}

}  // namespace

std::string_view FormatPreamble(SheetFormat format) {
  return format == SheetFormat::kCsv ? std::string_view(kCsvHeader.data(), kCsvHeader.size()) : "";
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
  }
  return w.Used();
}
