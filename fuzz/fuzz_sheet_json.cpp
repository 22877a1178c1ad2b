// A JSON Lines sheet on arbitrary entries and numbers, parsed back with nlohmann::json and
// held to a model of the replacement of ill-formed UTF-8 that decodes code points itself.
//
// Input: byte 0 is the choice (mod 9, plus 1); bytes 1 and 2 the seed; bytes 3 to 10 the
// sheet's position; then two bytes each for hit points, height in feet, height in inches,
// weight and the eight attributes (missing bytes are zeros). The rest is split at line feeds
// into last name, first name and personality, each cut to 80 bytes like a list line, with CR
// and Ctrl-Z dropped because no list line holds them; a zero still ends an entry's text.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "generator/sheet.h"
#include "generator/sheet_format.h"
#include "generator/table.h"
#include "lists/list_pick.h"
#include "require.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kSubject = "JSON sheet";
constexpr std::size_t kHeaderBytes = 35;
constexpr char kCtrlZ = 26;

constexpr std::array<std::string_view, 20> kKeys = {
    "seed",       "sheet",      "choice", "last_name", "first_name", "race", "sex", "height_feet", "height_inches",
    "weight_lbs", "hit_points", "IQ",     "ME",        "MA",         "PS",   "PP",  "PE",          "PB",
    "SPD",        "personality"};

// The well-formed byte sequences: a range of lead bytes, then the range each later byte
// must fall in.
struct Sequence {
  unsigned char lead_low;
  unsigned char lead_high;
  std::size_t length;
  std::array<std::array<unsigned char, 2>, 3> next;
};

constexpr std::array<std::array<unsigned char, 2>, 3> kTail = {{{0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}};

constexpr std::array<Sequence, 9> kWellFormed = {{
    {0x00, 0x7F, 1, kTail},
    {0xC2, 0xDF, 2, kTail},
    {0xE0, 0xE0, 3, {{{0xA0, 0xBF}, {0x80, 0xBF}, {}}}},
    {0xE1, 0xEC, 3, kTail},
    {0xED, 0xED, 3, {{{0x80, 0x9F}, {0x80, 0xBF}, {}}}},
    {0xEE, 0xEF, 3, kTail},
    {0xF0, 0xF0, 4, {{{0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}}},
    {0xF1, 0xF3, 4, kTail},
    {0xF4, 0xF4, 4, {{{0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}}},
}};

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool Within(unsigned char byte, const std::array<unsigned char, 2>& range) {
  return byte >= range[0] && byte <= range[1];
}

// The code points of bytes: each well-formed sequence decoded, and one U+FFFD for each
// maximal subpart, the longest start of a well-formed sequence there is (at least one byte).
std::u32string DecodeReplacing(std::string_view bytes) {
  std::u32string points;
  std::size_t k = 0;
  while (k < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[k]);
    const auto* row = std::find_if(kWellFormed.begin(), kWellFormed.end(),
                                   [lead](const Sequence& s) { return lead >= s.lead_low && lead <= s.lead_high; });
    if (row == kWellFormed.end()) {
      points += kReplacementCharacter;
      ++k;
      continue;
    }
    std::size_t matched = 1;
    while (matched < row->length && k + matched < bytes.size() &&
           Within(static_cast<unsigned char>(bytes[k + matched]), row->next[matched - 1])) {
      ++matched;
    }
    if (matched < row->length) {
      points += kReplacementCharacter;
    } else {
      constexpr std::array<unsigned, 5> kLeadBits = {0, 0x7F, 0x1F, 0x0F, 0x07};
      char32_t point = lead & kLeadBits[row->length];
      for (std::size_t at = 1; at < row->length; ++at) {
        point = (point << 6) | (static_cast<unsigned char>(bytes[k + at]) & 0x3FU);
      }
      points += point;
    }
    k += matched;
  }
  return points;
}

std::string EncodeUtf8(std::u32string_view points) {
  std::string bytes;
  for (const char32_t point : points) {
    if (point < 0x80) {
      bytes += static_cast<char>(point);
    } else if (point < 0x800) {
      bytes += static_cast<char>(0xC0 | (point >> 6));
      bytes += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      bytes += static_cast<char>(0xE0 | (point >> 12));
      bytes += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      bytes += static_cast<char>(0xF0 | (point >> 18));
      bytes += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
      bytes += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (point & 0x3F));
    }
  }
  return bytes;
}

std::string Expected(std::string_view bytes) { return EncodeUtf8(DecodeReplacing(bytes)); }

// Hands out the three entries in the order a sheet picks them, each set as a list line sets
// it, over bytes left over from an earlier entry so that only the entry's length may count.
class FixedEntries final : public SheetMaker {
 public:
  explicit FixedEntries(const std::array<std::string, 3>& lines) : lines_(lines) {}

  void Pick(const ListSource& /*list*/, Entry& entry) override {
    entry.bytes.fill('\x85');
    SetEntry(entry, lines_.at(next_++));
  }

 private:
  const std::array<std::string, 3>& lines_;
  std::size_t next_ = 0;
};

struct Input {
  MenuChoice choice = 1;
  std::uint16_t seed = 0;
  std::uint64_t position = 0;
  std::uint16_t hit_points = 0;
  CharacterRecord numbers{};
  std::array<std::string, 3> lines;
};

Input Split(const std::uint8_t* data, std::size_t size) {
  const auto at = [&](std::size_t k) { return k < size ? data[k] : std::uint8_t{0}; };
  const auto u16 = [&](std::size_t k) { return static_cast<std::uint16_t>(at(k) | (at(k + 1) << 8)); };
  Input input;
  input.choice = static_cast<MenuChoice>(at(0) % 9 + 1);
  input.seed = u16(1);
  for (std::size_t k = 0; k < 8; ++k) {
    input.position |= std::uint64_t{at(3 + k)} << (8 * k);
  }
  input.hit_points = u16(11);
  input.numbers.height_feet = u16(13);
  input.numbers.height_inches = u16(15);
  input.numbers.weight_pounds = u16(17);
  for (std::size_t a = 0; a < kAttributeCount; ++a) {
    input.numbers.attributes[a] = u16(19 + 2 * a);
  }
  std::size_t line = 0;
  for (std::size_t k = kHeaderBytes; k < size && line < input.lines.size(); ++k) {
    const char ch = static_cast<char>(data[k]);
    if (ch == '\n') {
      ++line;
    } else if (ch != '\r' && ch != kCtrlZ && input.lines[line].size() < kEntryCapacity) {
      input.lines[line] += ch;
    }
  }
  return input;
}

// The text an entry's line stands for: up to its first zero.
std::string_view TextOf(std::string_view line) { return line.substr(0, line.find('\0')); }

void CheckRawBytes(std::string_view out) {
  Require(!out.empty() && out.back() == '\n', kSubject, 0, "the line does not end in LF");
  for (std::size_t k = 0; k < out.size(); ++k) {
    const auto byte = static_cast<unsigned char>(out[k]);
    if (k + 1 < out.size()) {
      Require(byte >= 0x20, kSubject, k, "a raw control character below 0x20 (or a second line)");
    }
    Require(byte != 0x7F, kSubject, k, "a raw DEL");
    // U+0080 to U+009F encode as C2 80 to C2 9F.
    Require(!(byte == 0xC2 && k + 1 < out.size() && static_cast<unsigned char>(out[k + 1]) <= 0x9F &&
              static_cast<unsigned char>(out[k + 1]) >= 0x80),
            kSubject, k, "a raw C1 control character");
  }
}

void CheckNumber(const Json& sheet, std::string_view key, std::uint64_t expected) {
  const Json& value = sheet.at(std::string(key));
  Require(value.is_number_unsigned(), kSubject, 0, "a number field is no unsigned integer");
  Require(value.get<std::uint64_t>() == expected, kSubject, 0, "a number field has the wrong value");
}

void CheckString(const Json& sheet, std::string_view key, std::string_view bytes) {
  const Json& value = sheet.at(std::string(key));
  Require(value.is_string(), kSubject, 0, "a text field is no string");
  Require(value.get<std::string>() == Expected(bytes), kSubject, 0, "a text field decodes to the wrong text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input input = Split(data, size);

  FixedEntries entries(input.lines);
  Sheet sheet{};
  MakeSheet(BuiltInTable(), input.choice, entries, sheet);
  sheet.numbers = input.numbers;
  sheet.hit_points = input.hit_points;

  // Exactly the room the caller promises, on the heap, so that a write past it is caught.
  std::vector<char> buffer(kMaxSheetBytes);
  const std::size_t used =
      FormatSheet(*FindSheetFormat("json"), BuiltInTable(), sheet, input.seed, input.position, buffer);
  Require(used <= buffer.size(), kSubject, 0, "more bytes than kMaxSheetBytes");
  const std::string_view out(buffer.data(), used);
  CheckRawBytes(out);

  std::vector<std::string> keys;
  const Json parsed = Json::parse(
      out,
      [&keys](int /*depth*/, Json::parse_event_t event, Json& value) {
        if (event == Json::parse_event_t::key) {
          keys.push_back(value.get<std::string>());
        }
        return true;
      },
      false);
  Require(!parsed.is_discarded(), kSubject, 0, "the line is no JSON (or not valid UTF-8)");
  Require(parsed.is_object(), kSubject, 0, "the line is no object");
  Require(std::equal(keys.begin(), keys.end(), kKeys.begin(), kKeys.end()), kSubject, 0,
          "the keys are not the documented ones in their order");

  const Choice& row = *FindChoice(BuiltInTable(), input.choice);
  CheckNumber(parsed, "seed", input.seed);
  CheckNumber(parsed, "sheet", input.position);
  CheckNumber(parsed, "choice", input.choice);
  CheckString(parsed, "last_name", TextOf(input.lines[0]));
  CheckString(parsed, "first_name", TextOf(input.lines[1]));
  CheckString(parsed, "race", row.race);
  CheckString(parsed, "sex", row.sex);
  CheckNumber(parsed, "height_feet", input.numbers.height_feet);
  CheckNumber(parsed, "height_inches", input.numbers.height_inches);
  CheckNumber(parsed, "weight_lbs", input.numbers.weight_pounds);
  CheckNumber(parsed, "hit_points", input.hit_points);
  for (std::size_t a = 0; a < kAttributeCount; ++a) {
    CheckNumber(parsed, kKeys[11 + a], input.numbers.attributes[a]);
  }
  CheckString(parsed, "personality", TextOf(input.lines[2]));
  return 0;
}
