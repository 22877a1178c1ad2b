#include "setting/toml_guard.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "console/quote.h"
#include "console/utf8.h"

namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The parser's recursion that the scan keeps within bounds: each key part and each open
// bracket costs it stack, and tens of thousands of them overflow it.
const std::string kKeysTooDeep = "keys nested more than " + std::to_string(kMaxKeyParts) + " deep";
const std::string kValuesTooDeep =
    "arrays and inline tables nested more than " + std::to_string(kMaxValueNesting) + " deep";

bool IsBareKeyCharacter(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-';
}

// A byte that ends a bare value (a number, a date, a boolean) inside an array or inline table.
bool EndsBareValue(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == ',' || ch == ']' || ch == '}' || ch == '#';
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The 1-based character column of an offset on the line that starts at line_start; a byte
// order mark, which an editor does not show, takes none.
std::size_t ColumnOf(std::string_view bytes, std::size_t line_start, std::size_t offset) {
  if (line_start == 0 && bytes.starts_with(kByteOrderMark) && offset >= kByteOrderMark.size()) {
    line_start = kByteOrderMark.size();
  }
  return Utf8Characters(bytes.substr(line_start, offset - line_start)) + 1;
}

// A span of the bytes, as offsets.
struct Span {
  std::size_t begin = kNone;
  std::size_t end = kNone;
};

// One pass over a setting file's bytes, as the TOML parser will read them, that counts key parts
// and open brackets. Where the bytes are no TOML it passes on to the next line and leaves the
// telling to the parser, which stops there before it reaches anything deeper.
class Scan {
 public:
  // target: an offset whose key a message names (kNone for none).
  explicit Scan(std::string_view bytes, std::size_t target = kNone) : bytes_(bytes), target_(target) {}

  TomlFault Run() {
    if (bytes_.starts_with(kByteOrderMark)) {
      at_ = kByteOrderMark.size();
    }
    for (;;) {
      SkipSpace();
      if (AtEnd()) {
        return {};
      }
      if (Peek() == '[') {
        ++at_;
        if (Peek() == '[') {
          ++at_;
        }
        if (!Key()) {
          return fault_;
        }
      } else {
        if (!Key()) {
          return fault_;
        }
        SkipBlanks();
        if (Peek() == '=') {
          ++at_;
          SkipBlanks();
          if (!Value()) {
            return fault_;
          }
        }
      }
      SkipToLineEnd();
    }
  }

  // Where the first string that never ends opens, as offset and line.
  [[nodiscard]] std::size_t OpenString() const { return open_string_; }
  [[nodiscard]] std::size_t OpenStringLine() const { return open_string_line_; }

  // The key that a message at the target names: the header that starts there, or else the last
  // key that starts before it.
  [[nodiscard]] Span TargetKey() const { return key_after_.begin != kNone ? key_after_ : key_before_; }

 private:
  [[nodiscard]] bool AtEnd() const { return at_ >= bytes_.size(); }
  [[nodiscard]] char Peek(std::size_t ahead = 0) const {
    return at_ + ahead < bytes_.size() ? bytes_[at_ + ahead] : '\0';
  }

  void LineFeed() {
    ++at_;
    ++line_;
    line_start_ = at_;
  }

  void SkipBlanks() {
    while (Peek() == ' ' || Peek() == '\t') {
      ++at_;
    }
  }

  void SkipToLineEnd() {
    while (!AtEnd() && Peek() != '\n') {
      ++at_;
    }
  }

  // Blanks, line ends and comments, as between lines and between the values of an array.
  void SkipSpace() {
    for (;;) {
      SkipBlanks();
      if (Peek() == '#') {
        SkipToLineEnd();
      }
      if (Peek() == '\r' && Peek(1) == '\n') {
        ++at_;
      }
      if (Peek() != '\n') {
        return;
      }
      LineFeed();
    }
  }

  // At a quote: past the string it opens, of any of the four kinds; at the end of its line when
  // one on a line of its own never closes there.
  void SkipString() {
    const char quote = Peek();
    const bool basic = quote == '"';
    const std::size_t open = at_;
    const std::size_t open_line = line_;
    if (Peek(1) == quote && Peek(2) == quote) {
      at_ += 3;
      while (!AtEnd()) {
        if (basic && Peek() == '\\') {
          ++at_;  // the byte after a backslash is never a closing quote; a line end is counted below
          if (Peek() != '\n' && !AtEnd()) {
            ++at_;
          }
        } else if (Peek() == '\n') {
          LineFeed();
        } else if (Peek() == quote && Peek(1) == quote && Peek(2) == quote) {
          at_ += 3;
          // Up to two more quotes belong to the text: """a"""" is a".
          for (int more = 0; more < 2 && Peek() == quote; ++more) {
            ++at_;
          }
          return;
        } else {
          ++at_;
        }
      }
    } else {
      ++at_;
      while (!AtEnd() && Peek() != '\n') {
        if (basic && Peek() == '\\' && Peek(1) != '\n') {
          at_ += 2;
        } else if (Peek() == quote) {
          ++at_;
          return;
        } else {
          ++at_;
        }
      }
    }
    if (open_string_ == kNone) {
      open_string_ = open;
      open_string_line_ = open_line;
    }
  }

  // At a key: past its parts and the dots between them; false when it has too many.
  bool Key() {
    SkipBlanks();
    const std::size_t begin = at_;
    std::size_t end = at_;
    for (std::size_t parts = 1;; ++parts) {
      SkipBlanks();
      const char ch = Peek();
      if (ch != '"' && ch != '\'' && !IsBareKeyCharacter(ch)) {
        break;  // no key: the parser tells what is wrong
      }
      if (parts > kMaxKeyParts) {
        return Refuse(kKeysTooDeep);
      }
      if (ch == '"' || ch == '\'') {
        SkipString();
      } else {
        while (IsBareKeyCharacter(Peek())) {
          ++at_;
        }
      }
      end = at_;
      SkipBlanks();
      if (Peek() != '.') {
        break;
      }
      ++at_;
    }
    NoteKey(begin, end);
    return true;
  }

  void NoteKey(std::size_t begin, std::size_t end) {
    if (target_ == kNone || begin == end) {
      return;
    }
    if (begin <= target_) {
      key_before_ = {begin, end};
    } else if (key_after_.begin == kNone && target_ < bytes_.size() && bytes_[target_] == '[' &&
               bytes_.substr(target_, begin - target_).find('\n') == kNone) {
      key_after_ = {begin, end};
    }
  }

  // A bare value: up to the next blank or bracket, a date and its time as one.
  void SkipBareValue() {
    const std::size_t begin = at_;
    while (!AtEnd() && !EndsBareValue(Peek())) {
      ++at_;
    }
    const std::string_view word = bytes_.substr(begin, at_ - begin);
    if (word.size() == 10 && word[4] == '-' && word[7] == '-' && Peek() == ' ' && IsDigit(Peek(1))) {
      ++at_;
      while (!AtEnd() && !EndsBareValue(Peek())) {
        ++at_;
      }
    }
  }

  // At a value: past it, its arrays and inline tables with it; false when they nest too deep or
  // a key in them has too many parts.
  bool Value() {
    enum class Want { kValue, kKey, kComma };
    std::array<char, kMaxValueNesting> open{};
    std::size_t depth = 0;
    Want want = Want::kValue;
    for (;;) {
      if (depth > 0) {
        SkipSpace();
      }
      if (AtEnd()) {
        return true;
      }
      const char ch = Peek();
      if (depth > 0 && (ch == ']' || ch == '}')) {
        ++at_;
        --depth;
        want = Want::kComma;
      } else if (want == Want::kComma) {
        if (ch != ',') {
          return true;
        }
        ++at_;
        want = open.at(depth - 1) == '{' ? Want::kKey : Want::kValue;
        continue;
      } else if (want == Want::kKey) {
        if (!Key()) {
          return false;
        }
        SkipBlanks();
        if (Peek() != '=') {
          return true;
        }
        ++at_;
        want = Want::kValue;
        continue;
      } else if (ch == '[' || ch == '{') {
        if (depth == kMaxValueNesting) {
          return Refuse(kValuesTooDeep);
        }
        open.at(depth++) = ch;
        ++at_;
        want = ch == '{' ? Want::kKey : Want::kValue;
        continue;
      } else if (ch == '"' || ch == '\'') {
        SkipString();
        want = Want::kComma;
      } else if (!EndsBareValue(ch)) {
        SkipBareValue();
        want = Want::kComma;
      } else {
        return true;
      }
      if (depth == 0) {
        return true;
      }
    }
  }

  bool Refuse(const std::string& what) {
    fault_ = {line_, ColumnOf(bytes_, line_start_, at_), what};
    return false;
  }

  std::string_view bytes_;
  std::size_t target_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
  TomlFault fault_;
  std::size_t open_string_ = kNone;
  std::size_t open_string_line_ = 0;
  Span key_before_;
  Span key_after_;
};

// The offset where a 1-based line starts, or the end of the bytes when they have fewer lines.
std::size_t LineStart(std::string_view bytes, std::size_t line) {
  std::size_t at = 0;
  for (std::size_t k = 1; k < line && at < bytes.size(); ++k) {
    const std::size_t end = bytes.find('\n', at);
    at = end == kNone ? bytes.size() : end + 1;
  }
  return at;
}

// The offset of the character at a 1-based column of the line that starts at line_start.
std::size_t OffsetOfColumn(std::string_view bytes, std::size_t line_start, std::size_t column) {
  std::size_t at = line_start == 0 && bytes.starts_with(kByteOrderMark) ? kByteOrderMark.size() : line_start;
  for (std::size_t k = 1; k < column && at < bytes.size() && bytes[at] != '\n'; ++k) {
    const std::size_t length = Utf8CharLength(bytes.substr(at));
    at += length == 0 ? 1 : length;
  }
  return at;
}

// A column at most the line's last character: its line feed, where it has one, is a character
// a message may point at, the end of the file is none.
std::size_t WithinLine(std::string_view bytes, std::size_t line_start, std::size_t column) {
  const std::size_t end = bytes.find('\n', line_start);
  const std::size_t characters =
      end == kNone ? ColumnOf(bytes, line_start, bytes.size()) - 1 : ColumnOf(bytes, line_start, end);
  return std::max<std::size_t>(1, std::min(column, characters));
}

// The description with the key it names, as the parser recorded it, replaced by the key as
// written; nothing when it names none.
std::optional<std::string> WithKeyAsWritten(std::string_view description, std::string_view key) {
  constexpr std::array<std::string_view, 2> kNamers = {"cannot redefine existing ", "cannot insert '"};
  constexpr std::array<std::string_view, 4> kEnds = {"' as array-of-tables", "' as table",
                                                     "' into existing inline table", "'"};
  std::size_t first = kNone;
  for (const std::string_view namer : kNamers) {
    if (const std::size_t at = description.find(namer); at != kNone) {
      first = description.find('\'', at);
      break;
    }
  }
  if (first == kNone || key.empty()) {
    return std::nullopt;
  }
  for (const std::string_view end : kEnds) {
    if (description.ends_with(end) && description.size() - end.size() > first) {
      return std::string(description.substr(0, first + 1)) + std::string(key) +
             std::string(description.substr(description.size() - end.size()));
    }
  }
  return std::nullopt;
}

// Every part of the description between its first and last single quote comes from the file:
// quoted, and cut where long; the parser's own words around it escaped all the same.
std::string QuotedParts(std::string_view description) {
  const std::size_t first = description.find('\'');
  const std::size_t last = description.rfind('\'');
  if (first == kNone || first == last) {
    return Quote(description, kQuotePathColumns);
  }
  return Quote(description.substr(0, first), kQuotePathColumns) +
         Quoted(description.substr(first + 1, last - first - 1)) +
         Quote(description.substr(last + 1), kQuotePathColumns);
}

}  // namespace

TomlFault CheckTomlNesting(std::string_view bytes) { return Scan(bytes).Run(); }

TomlFault ShownTomlError(std::string_view bytes, std::size_t line, std::size_t column, std::string_view description) {
  std::size_t line_start = LineStart(bytes, line);
  const std::size_t at = OffsetOfColumn(bytes, line_start, column);
  Scan scan(bytes, at);
  scan.Run();
  if (description.find("invalid utf-8") != kNone) {
    // The parser names the character before the ill-formed byte: the byte is found here.
    for (std::size_t k = line_start; k < bytes.size();) {
      const std::size_t length = Utf8CharLength(bytes.substr(k));
      if (bytes[k] == '\n') {
        ++line;
        line_start = k + 1;
      }
      if (length == 0) {
        return {line, ColumnOf(bytes, line_start, k), Quote(description, kQuotePathColumns)};
      }
      k += length;
    }
  } else if (description.ends_with("end-of-file") && scan.OpenString() != kNone) {
    // A string the file ends in: where it opens tells which one it is.
    line = scan.OpenStringLine();
    line_start = LineStart(bytes, line);
    return {line, ColumnOf(bytes, line_start, scan.OpenString()), QuotedParts(description)};
  }
  std::string shown(description);
  column = WithinLine(bytes, line_start, column);
  if (const Span key = scan.TargetKey(); key.begin != kNone) {
    if (std::optional<std::string> named =
            WithKeyAsWritten(description, bytes.substr(key.begin, key.end - key.begin))) {
      shown = std::move(*named);
      // The parser points past a key defined twice, at its value: the key is what is wrong.
      if (key.begin >= line_start && key.begin < at) {
        column = ColumnOf(bytes, line_start, key.begin);
      }
    }
  }
  return {line, column, QuotedParts(shown)};
}

std::size_t TomlOffset(std::string_view bytes, std::size_t line, std::size_t column) {
  return OffsetOfColumn(bytes, LineStart(bytes, line), column);
}
