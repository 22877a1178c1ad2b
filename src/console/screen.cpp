#include "console/screen.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "console/terminal.h"
#include "console/terminal_text.h"
#include "console/write_all.h"

namespace {

// Of the process's one screen: the keyboard's echo needs to know where the cursor stands.
bool output_line_open = false;

constexpr std::string_view kClearSequence =
    "\x1b[0m\x1b[H\x1b[2J";  // default colours first, so the erased cells take them

// What the screen has shown since its last clear, when standard output is a terminal: it is
// drawn again after a continue. Kept whole for any screen the program draws; past that only
// its end, which is what a terminal of 25 rows still shows.
struct ScreenSoFar {
  std::array<char, 16384> bytes;
  std::size_t used;
};
ScreenSoFar shown{};
int output_is_terminal = -1;  // not yet asked

bool OutputIsTerminal() {
  if (output_is_terminal < 0) {
    output_is_terminal = isatty(STDOUT_FILENO) != 0 ? 1 : 0;
  }
  return output_is_terminal != 0;
}

void Keep(std::string_view bytes) {
  if (bytes.size() > shown.bytes.size()) {
    bytes.remove_prefix(bytes.size() - shown.bytes.size());
  }
  if (shown.used + bytes.size() > shown.bytes.size()) {
    const std::size_t drop = std::max(shown.used / 2, shown.used + bytes.size() - shown.bytes.size());
    std::copy(shown.bytes.begin() + static_cast<std::ptrdiff_t>(drop),
              shown.bytes.begin() + static_cast<std::ptrdiff_t>(shown.used), shown.bytes.begin());
    shown.used -= drop;
  }
  std::copy(bytes.begin(), bytes.end(), shown.bytes.begin() + static_cast<std::ptrdiff_t>(shown.used));
  shown.used += bytes.size();
}

constexpr std::size_t kMaxSpacesPerWrite = 78;
constexpr std::array<char, kMaxSpacesPerWrite> kSpaces = [] {
  std::array<char, kMaxSpacesPerWrite> spaces{};
  spaces.fill(' ');
  return spaces;
}();

void WriteSpaces(int count) {
  while (count > 0) {
    const auto chunk = std::min<std::size_t>(static_cast<std::size_t>(count), kMaxSpacesPerWrite);
    WriteText(std::string_view(kSpaces.data(), chunk));
    count -= static_cast<int>(chunk);
  }
}

}  // namespace

void WriteText(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  if (OutputIsTerminal()) {
    Keep(text);
  }
  // A failed or short write is not the program's business: the dialogue goes on.
  while (!text.empty() && write(STDOUT_FILENO, text.data(), text.size()) < 0 && errno == EINTR) {
  }
  output_line_open = true;
}

void WriteEntryText(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  // Lists are shared: none may drive the user's terminal. Pipes and files get the bytes.
  if (isatty(STDOUT_FILENO) == 0) {
    WriteText(text);
    return;
  }
  // An entry fits at once; anything longer goes in pieces cut between characters.
  std::array<char, 256> safe{};
  do {
    std::size_t cut = std::min(text.size(), safe.size());
    while (cut < text.size() && cut > safe.size() - 4 && (static_cast<unsigned char>(text[cut]) & 0xC0U) == 0x80U) {
      --cut;
    }
    WriteText(std::string_view(safe.data(), TerminalSafeText(text.substr(0, cut), safe)));
    text.remove_prefix(cut);
  } while (!text.empty());
}

void WriteNewline() {
  WriteText("\r\n");
  output_line_open = false;
}

std::string_view DecimalDigits(std::uint16_t value, std::array<char, 5>& digits) {
  std::size_t count = 0;
  do {
    digits[digits.size() - 1 - count] = static_cast<char>('0' + value % 10);
    value = static_cast<std::uint16_t>(value / 10);
    ++count;
  } while (value != 0);
  return {digits.data() + digits.size() - count, count};
}

void WriteNumber(std::uint16_t value, std::int16_t width) {
  std::array<char, 5> buffer{};
  const std::string_view digits = DecimalDigits(value, buffer);
  WriteSpaces(static_cast<int>(width) - static_cast<int>(digits.size()));
  WriteText(digits);
}

void ClearScreen() {
  ClearDisplay(kClearSequence);
  shown.used = 0;
}

bool OutputLineOpen() { return output_line_open; }

void RecordShown(std::string_view bytes) {
  if (OutputIsTerminal()) {
    Keep(bytes);
  }
}

void ForgetShown(std::size_t count) { shown.used -= std::min(count, shown.used); }

void RedrawScreen() {
  if (!OutputIsTerminal()) {
    return;
  }
  ClearDisplay(kClearSequence);
  // All of it, also past a stop in the middle: a redraw shows the whole screen or is drawn again.
  (void)WriteAll(STDOUT_FILENO, std::string_view(shown.bytes.data(), shown.used));
}
