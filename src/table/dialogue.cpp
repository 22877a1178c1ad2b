#include "table/dialogue.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "console/quote.h"
#include "console/screen.h"
#include "folkforge/version.h"
#include "generator/rules.h"
#include "generator/sheet.h"
#include "generator/sheet_format.h"
#include "generator/sheet_layout.h"
#include "generator/table.h"
#include "lists/list_picker.h"
#include "runtime/failure.h"
#include "runtime/log_file.h"
#include "runtime/random.h"

namespace {

constexpr std::string_view kTitle[] = {
    "                          The Folkforge",
    "                         ---------------",
};
constexpr std::string_view kVersionIndent = "                           Version ";

constexpr std::string_view kDisclaimer[] = {
    "The author does not know whether the publisher of the role-playing",
    "game this program serves holds any rights in the attribute",
    "abbreviations IQ, ME, MA, PS, PP, PE, PB and SPD, and claims no",
    "ownership of them. The program's sole purpose is to help game masters",
    "create quick minor non-player characters during play, so that gameplay",
    "and atmosphere are not needlessly interrupted.",
};

constexpr std::string_view kSources[] = {
    "The attribute, weight and height ranges of the non-human races follow a",
    "conversion book of the game as a guideline, so that the program is useful",
    "to all players of the game.",
};

constexpr std::string_view kThanks[] = {
    "Thankyou for using 'The Folkforge'. We hope it keeps your game moving.",
    "If you have ideas for further utilities that would help game masters at",
    "the table, or for ways to make this one better, please send them in.",
    "New name lists, personality traits and corrections are just as welcome.",
    "Every suggestion is read, and the good ones find their way into later",
    "versions of the program.",
};

constexpr std::string_view kAcknowledgements[] = {
    "Many thanks to the creator and the publisher of the role-playing game, whose",
    "world gave this program its reason to exist; to the contributor of the name",
    "lists, whose patience filled the list files; and to the members of the",
    "game's mailing list, who offered ideas, tested early versions and pointed out",
    "what was missing.",
};

constexpr std::string_view kSignature[] = {
    "  The Folkforge project",
    "  During the term: ideas and reports go to the project's issue tracker",
    "  During the holidays: the same tracker; replies may take a little longer",
};

void WriteLine(std::string_view line) {
  WriteText(line);
  WriteNewline();
}

template <std::size_t kCount>
void WriteLines(const std::string_view (&lines)[kCount]) {
  for (const std::string_view line : lines) {
    WriteLine(line);
  }
}

constexpr std::size_t kNoteCapacity = 79;

constexpr std::string_view kPausePrompt = "Press ENTER to continue.";

void PauseScreen() {
  WriteText(kPausePrompt);
  ReadKey();
  ClearScreen();
}

constexpr std::string_view kNotePrompt = "Note: ";

// The columns of the screen a sheet is laid out for.
constexpr std::size_t kScreenColumns = 80;

// The rows a sheet takes on the screen, the pause's among them.
std::size_t SheetRows(const Table& table, const Sheet& sheet) {
  std::size_t rows = kFixedSheetRows + table.attributes.size();
  for (std::size_t k = 0; k < sheet.line_count; ++k) {
    rows += sheet.lines[k].shown ? 1 : 0;
  }
  return rows;
}

// The pause under a sheet: with a log, n (or N) takes a note for the sheet there first.
void PauseUnderSheet(const Table& table, const Sheet& sheet, NightLog* log) {
  WriteText(kPausePrompt);
  if (const std::uint8_t key = ReadKey(); log != nullptr && (key == 'n' || key == 'N')) {
    std::array<char, kNoteCapacity> note{};
    std::span<char> room(note);
    if (SheetRows(table, sheet) < kMaxScreenRows) {
      WriteNewline();
      WriteText(kNotePrompt);
    } else {
      // A row below the last would scroll the sheet's top away: the prompt takes the pause's
      // row, blanked, and the note stops short of the last column, where a terminal wraps.
      WriteText("\r");
      WriteText(std::string(kPausePrompt.size(), ' '));
      WriteText("\r");
      WriteText(kNotePrompt);
      room = room.first(kScreenColumns - kNotePrompt.size() - 1);
    }
    if (const std::size_t length = ReadNote(room); length > 0) {
      std::array<char, kMaxSheetBytes> text{};
      log->AddNote(std::string_view(text.data(), SheetText(table, sheet, text)), std::string_view(note.data(), length));
    }
  }
  ClearScreen();
}

void ShowTitle(const Table& table) {
  ClearScreen();
  // A setting's own title stands in for the program's.
  if (!table.title.empty()) {
    for (const std::string& line : table.title) {
      WriteLine(line);
    }
    WriteNewline();
    return;
  }
  WriteLines(kTitle);
  WriteText(kVersionIndent);
  WriteLine(kProgramVersion);
  WriteNewline();
  WriteNewline();
  WriteLines(kDisclaimer);
  WriteNewline();
  WriteLines(kSources);
  WriteNewline();
  WriteLine("More information is in the 'readme.txt' file.");
  WriteNewline();
  WriteLine("Happy Gaming!");
  WriteNewline();
}

void ShowMenu(const Table& table) {
  ClearScreen();
  if (table.heading.empty()) {
    WriteLine("Choose a Race and Gender");
    WriteLine("------------------------");
  } else {
    // Underlined as the program's own heading is, a hyphen a column.
    WriteLine(table.heading);
    WriteLine(std::string(ScreenColumns(table.heading), '-'));
  }
  WriteNewline();
  WriteLine("0. Quit");
  for (const Choice& choice : table.rows) {
    WriteNumber(choice.number, 0);
    WriteText(". ");
    WriteLine(choice.label);
  }
  WriteNewline();
  WriteText("Choice: ");
}

void ShowFarewell() {
  ClearScreen();
  WriteLines(kThanks);
  WriteNewline();
  WriteLines(kAcknowledgements);
  WriteNewline();
  WriteNewline();
  WriteLines(kSignature);
  WriteNewline();
}

void KeepInLog(const Table& table, const Sheet& sheet, NightLog& log) {
  std::array<char, kMaxSheetBytes> text{};
  const std::size_t length = SheetText(table, sheet, text);
  log.Append(std::string_view(text.data(), length));
}

}  // namespace

void RunProgram(const Table& table, const DialogueSettings& settings) {
  ShowTitle(table);
  PauseScreen();
  std::uint16_t seed = 0;
  if (settings.seed) {
    seed = *settings.seed;
    SeedRandom(seed);
  } else {
    seed = SeedFromClock();
  }
  if (settings.log != nullptr) {
    settings.log->SetSeed(seed);
  }
  // The sheet shown last: a choice beyond the table shows its numbers again.
  Sheet sheet{};
  ListPicker picker(table.lists, settings.no_repeats, ListPicker::Lookups::kAfresh);
  for (;;) {
    ShowMenu(table);
    const std::int16_t typed = ReadInteger();
    if (typed < 0) {
      continue;  // no menu entry is negative: show the menu again
    }
    const MenuChoice menu_choice = ToUnsigned(typed);
    // A setting's menu has its rows alone; the nine keep their sheet for a number past them.
    if (table.asks_past_rows && menu_choice > table.rows.size()) {
      continue;
    }
    ClearScreen();
    if (menu_choice == 0) {
      break;
    }
    PrintCharacterSheet(table, menu_choice, picker, sheet);
    if (settings.log != nullptr) {
      KeepInLog(table, sheet, *settings.log);
    }
    PauseUnderSheet(table, sheet, settings.log);
  }
  ShowFarewell();
}
