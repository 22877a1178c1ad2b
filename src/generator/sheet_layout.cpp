#include "generator/sheet_layout.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "console/screen.h"
#include "generator/sheet_buffer.h"

namespace {

// "IQ: " and the others, made from the attribute names.
struct Label {
  std::array<char, 8> bytes;
  std::size_t length;
};

constexpr std::array<Label, kAttributeCount> kAttributeLabels = [] {
  std::array<Label, kAttributeCount> labels{};
  for (std::size_t a = 0; a < kAttributeCount; ++a) {
    Label& label = labels[a];
    for (const char ch : kAttributeNames[a]) {
      label.bytes[label.length++] = ch;
    }
    label.bytes[label.length++] = ':';
    label.bytes[label.length++] = ' ';
  }
  return labels;
}();

// The labels of the lines that hold entries; a list checker measures them too.
constexpr std::string_view kNameLabel = "NAME: ";
constexpr std::string_view kNameSeparator = ", ";
constexpr std::string_view kPersonalityLabel = "PERSONALITY: ";

// The fixed text of the sheet at point. A sink takes text, entries, numbers with a width,
// and line ends.
template <class Sink>
void LayOutPart(SheetPoint point, const Sheet& sheet, Sink& sink) {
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
      sink.LineEnd();
      sink.Put("SEX: ");
      sink.Put(sheet.sex);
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
      for (std::size_t a = 0; a < kAttributeCount; ++a) {
        sink.Put(std::string_view(kAttributeLabels[a].bytes.data(), kAttributeLabels[a].length));
        sink.Number(numbers.attributes[a], 2);
        sink.LineEnd();
      }
      sink.Put(kPersonalityLabel);
      break;
    case SheetPoint::kAfterPersonality:
      sink.LineEnd();
      break;
    case SheetPoint::kBeforeLine:
      sink.Put(AllSheetLines()[sheet.line_at].label);
      sink.Put(": ");
      break;
    case SheetPoint::kAfterLine:
      // A list's entry is shown as it is drawn; a roll's value only here.
      if (AllSheetLines()[sheet.line_at].rolled) {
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
void LayOutSheet(const Sheet& sheet, Sink& sink) {
  LayOutPart(SheetPoint::kStart, sheet, sink);
  if (sheet.named) {
    sink.Put(sheet.last_name);
    LayOutPart(SheetPoint::kBetweenNames, sheet, sink);
    sink.Put(sheet.first_name);
  }
  LayOutPart(SheetPoint::kBeforeNumbers, sheet, sink);
  LayOutPart(SheetPoint::kAfterNumbers, sheet, sink);
  LayOutPart(SheetPoint::kBeforePersonality, sheet, sink);
  sink.Put(sheet.personality);
  LayOutPart(SheetPoint::kAfterPersonality, sheet, sink);
  for (std::size_t k = 0; k < sheet.line_count; ++k) {
    if (sheet.lines[k].shown) {
      sink.Put(AllSheetLines()[k].label);
      sink.Put(": ");
      sink.Put(sheet.lines[k].value);
      sink.LineEnd();
    }
  }
  LayOutPart(SheetPoint::kEnd, sheet, sink);
}

// The screen: every piece goes out the moment it is known.
struct ScreenSink {
  static void Put(std::string_view text) { WriteText(text); }
  static void Put(const Entry& entry) { WriteEntryText(entry.View()); }
  static void Number(std::uint16_t value, std::int16_t width) { WriteNumber(value, width); }
  static void LineEnd() { WriteNewline(); }
};

// A text block with LF line ends.
struct TextSink {
  SheetBuffer& out;

  void Put(std::string_view text) const { out.Put(text); }
  void Put(const Entry& entry) const { out.Put(entry); }
  void Number(std::uint16_t value, std::int16_t width) const { out.Number(value, static_cast<std::size_t>(width)); }
  void LineEnd() const { out.Put('\n'); }
};

}  // namespace

void ShowSheetPart(SheetPoint point, const Sheet& sheet) {
  ScreenSink sink;
  LayOutPart(point, sheet, sink);
}

void ShowSheetEntry(const Entry& entry) { ScreenSink::Put(entry); }

std::size_t SheetText(const Sheet& sheet, std::span<char> out) {
  SheetBuffer buffer(out);
  TextSink sink{buffer};
  LayOutSheet(sheet, sink);
  return buffer.Used();
}

std::size_t NameLineOwnColumns() { return kNameLabel.size() + kNameSeparator.size(); }

std::size_t PersonalityLineOwnColumns() { return kPersonalityLabel.size(); }
