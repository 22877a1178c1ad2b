#include "generator/sheet_layout.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "console/screen.h"
#include "generator/sheet_buffer.h"

namespace {

// The labels of the lines that hold entries; a list checker measures them too.
constexpr std::string_view kNameLabel = "NAME: ";
constexpr std::string_view kNameSeparator = ", ";
constexpr std::string_view kPersonalityLabel = "PERSONALITY: ";

// Every label the sheet itself shows, without its ": ".
constexpr std::array<std::string_view, 8> kLabels{"NAME",   "RACE",      "SEX",         "HEIGHT",
                                                  "WEIGHT", "HITPOINTS", "PERSONALITY", "NOTE"};

// The most bytes of an attribute's name its label shows.
constexpr std::size_t kMostLabelBytes = 14;

// "IQ: " and the others: an attribute's name and its ": ", in one piece as the screen writes it.
struct AttributeLabel {
  std::array<char, kMostLabelBytes + 2> bytes{};
  std::size_t length = 0;

  explicit AttributeLabel(std::string_view name) {
    for (const char ch : name.substr(0, kMostLabelBytes)) {
      bytes[length++] = ch;
    }
    bytes[length++] = ':';
    bytes[length++] = ' ';
  }

  [[nodiscard]] std::string_view View() const { return {bytes.data(), length}; }
};

// The fixed text of the sheet at point. A sink takes text, entries, an attribute's label,
// numbers with a width, and line ends.
template <class Sink>
void LayOutPart(const Table& table, SheetPoint point, const Sheet& sheet, Sink& sink) {
  const CharacterRecord& numbers = sheet.numbers;
  switch (point) {
    case SheetPoint::kStart:
      sink.Put(kNameLabel);
      break;
    case SheetPoint::kBetweenNames:
      sink.Put(kNameSeparator);
      break;
    case SheetPoint::kBeforeNumbers:
      sink.LineEnd();
      sink.Put("RACE: ");
      sink.Put(sheet.race);
      // A row without a sex has no SEX line; a sheet past the table keeps its empty one.
      if (!sheet.named || !sheet.sex.empty()) {
        sink.LineEnd();
        sink.Put("SEX: ");
        sink.Put(sheet.sex);
      }
      break;
    case SheetPoint::kAfterNumbers:
      sink.LineEnd();
      sink.Put("HEIGHT: ");
      sink.Number(numbers.height_feet, 1);
      sink.Put(" feet, ");
      sink.Number(numbers.height_inches, 2);
      sink.Put(" inches");
      sink.LineEnd();
      sink.Put("WEIGHT: ");
      sink.Number(numbers.weight_pounds, 3);
      sink.Put(" lbs");
      sink.LineEnd();
      break;
    case SheetPoint::kBeforePersonality:
      sink.Put("HITPOINTS: ");
      sink.Number(sheet.hit_points, 2);
      sink.LineEnd();
      for (std::size_t a = 0; a < table.attributes.size(); ++a) {
        sink.Label(table.attributes[a]);
        sink.Number(numbers.attributes[a], 2);
        sink.LineEnd();
      }
      sink.Put(kPersonalityLabel);
      break;
    case SheetPoint::kAfterPersonality:
      sink.LineEnd();
      break;
    case SheetPoint::kBeforeLine:
      sink.Put(table.lines[sheet.line_at].label);
      sink.Put(": ");
      break;
    case SheetPoint::kAfterLine:
      // A list's entry is shown as it is drawn; a roll's value only here.
      if (table.lines[sheet.line_at].is_roll) {
        sink.Put(sheet.lines[sheet.line_at].value);
      }
      sink.LineEnd();
      break;
    case SheetPoint::kEnd:
      sink.LineEnd();
      break;
  }
}

// The whole sheet: its points with the entries drawn between them, in MakeSheet's order, and
// each extra line of it whole.
template <class Sink>
void LayOutSheet(const Table& table, const Sheet& sheet, Sink& sink) {
  LayOutPart(table, SheetPoint::kStart, sheet, sink);
  if (sheet.named) {
    sink.Put(sheet.last_name);
    LayOutPart(table, SheetPoint::kBetweenNames, sheet, sink);
    sink.Put(sheet.first_name);
  }
  LayOutPart(table, SheetPoint::kBeforeNumbers, sheet, sink);
  LayOutPart(table, SheetPoint::kAfterNumbers, sheet, sink);
  LayOutPart(table, SheetPoint::kBeforePersonality, sheet, sink);
  sink.Put(sheet.personality);
  LayOutPart(table, SheetPoint::kAfterPersonality, sheet, sink);
  for (std::size_t k = 0; k < sheet.line_count; ++k) {
    if (sheet.lines[k].shown) {
      sink.Put(table.lines[k].label);
      sink.Put(": ");
      sink.Put(sheet.lines[k].value);
      sink.LineEnd();
    }
  }
  LayOutPart(table, SheetPoint::kEnd, sheet, sink);
}

// The screen: every piece goes out the moment it is known.
struct ScreenSink {
  static void Put(std::string_view text) { WriteText(text); }
  static void Put(const Entry& entry) { WriteEntryText(entry.View()); }
  static void Label(std::string_view name) { WriteText(AttributeLabel(name).View()); }
  static void Number(std::uint16_t value, std::int16_t width) { WriteNumber(value, width); }
  static void LineEnd() { WriteNewline(); }
};

// A text block with LF line ends.
struct TextSink {
  SheetBuffer& out;

  void Put(std::string_view text) const { out.Put(text); }
  void Put(const Entry& entry) const { out.Put(entry); }
  // Cut as the screen's label is; nearly always the name whole.
  void Label(std::string_view name) const {
    out.Put(name.substr(0, kMostLabelBytes));
    out.Put(": ");
  }
  void Number(std::uint16_t value, std::int16_t width) const { out.Number(value, static_cast<std::size_t>(width)); }
  void LineEnd() const { out.Put('\n'); }
};

}  // namespace

void ShowSheetPart(const Table& table, SheetPoint point, const Sheet& sheet) {
  ScreenSink sink;
  LayOutPart(table, point, sheet, sink);
}

void ShowSheetEntry(const Entry& entry) { ScreenSink::Put(entry); }

std::size_t SheetText(const Table& table, const Sheet& sheet, std::span<char> out) {
  SheetBuffer buffer(out);
  TextSink sink{buffer};
  LayOutSheet(table, sheet, sink);
  return buffer.Used();
}

std::span<const std::string_view> SheetLabels() { return kLabels; }

std::size_t NameLineOwnColumns() { return kNameLabel.size() + kNameSeparator.size(); }

std::size_t PersonalityLineOwnColumns() { return kPersonalityLabel.size(); }
