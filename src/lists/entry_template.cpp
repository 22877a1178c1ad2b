/*
 * Turns an entry line into flat tables of nodes, sequences and parts, then walks those tables to
 * expand the entry, measure it or count its expansions. A line without marks is kept as it is;
 * otherwise ParseEntry takes off a trailing weight and the parser reads the rest. The tables point
 * at each other and into one shared text by index and offset, not by pointer, so a parsed entry
 * can be copied or moved freely. Each walk starts at the root sequence and recurses only through
 * choices, and the measuring and counting walks take one value per reference from the caller.
 */
#include "lists/entry_template.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <optional>

#include "runtime/random.h"

namespace {

// The characters that make a line more than plain text.
constexpr std::string_view kSpecial = "{}|\\^";

// Filled at compile time, so the short-line scan in IsPlainEntry costs one lookup a byte. The cast
// matters where char is signed: a byte above 127 would otherwise give a negative index.
constexpr std::array<bool, 256> kMarks = [] {
  std::array<bool, 256> marks{};
  for (const char ch : kSpecial) {
    marks[static_cast<unsigned char>(ch)] = true;
  }
  return marks;
}();

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
bool IsLetter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }
bool IsNameCharacter(char ch) { return IsLetter(ch) || IsDigit(ch) || ch == '_' || ch == '-'; }

// The 1-based column, in characters, of the byte at offset: bytes inside a character do not count.
std::size_t ColumnOf(std::string_view line, std::size_t offset) {
  return 1 + static_cast<std::size_t>(
                 std::count_if(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(offset),
                               [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0U) != 0x80U; }));
}

// Neither operation wraps while both operands are at most kManyExpansions, since the largest
// product is about 10^12. CountOf keeps to that by clamping the caller's counts before it
// multiplies.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) { return std::min(a + b, kManyExpansions); }
std::uint64_t SaturatingMul(std::uint64_t a, std::uint64_t b) { return std::min(a * b, kManyExpansions); }

// A roll's value in decimal, sign first.
void AppendNumber(std::int32_t value, EntryBuffer& out) {
  // The longest value, -2147483648, takes 11 characters. Digits are written from the back, so
  // first marks where the number starts.
  std::array<char, 12> digits{};
  std::size_t first = digits.size();
  // Negating as unsigned is defined for the lowest value too: -2147483648 becomes 2147483648,
  // which an int32 cannot hold.
  auto magnitude = static_cast<std::uint32_t>(value < 0 ? 0U - static_cast<std::uint32_t>(value) : value);
  // Runs at least once, so that zero gives "0" and not an empty text.
  do {
    digits.at(--first) = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) {
    digits.at(--first) = '-';
  }
  out.Append({digits.data() + first, digits.size() - first});
}

}  // namespace

// Recursive descent over one line's body, building the template's flat tables.
class EntryParser {
 public:
  // Keeps a view of the line and a reference to the entry, so both must outlive the parser.
  EntryParser(std::string_view line, std::size_t body, EntryTemplate& entry)
      : line_(line), body_(line.substr(0, body)), entry_(entry) {}

  // Parses the whole body; the error, if any.
  std::optional<EntryError> Parse() {
    entry_.root_ = ParseSequence(0);
    // When every node is a text, the line held only escapes or stray marks. text_ is then the
    // whole expansion and the tables can go.
    if (!error_ && entry_.nodes_.size() == CountTexts()) {
      Flatten();
    }
    return error_;
  }

 private:
  using Node = EntryTemplate::Node;
  using NodeKind = EntryTemplate::NodeKind;

  // The first error is the one kept. The parsing loops test error_ and unwind, so a later call
  // cannot hide the cause.
  void Fail(std::size_t offset, std::string message) {
    if (!error_) {
      error_ = EntryError{ColumnOf(line_, offset), std::move(message)};
    }
  }

  // A sequence up to the end, or inside a choice up to its next '|' or '}'; its index.
  std::uint32_t ParseSequence(std::size_t depth) {
    // Pieces wait here until the sequence ends, because a nested choice adds its own parts' nodes
    // to nodes_ meanwhile; writing directly would break up the run. Inner sequences thus come
    // first: "{a|b}" makes sequences 0 and 1 for the parts and 2 for the root.
    std::vector<Node> nodes;
    std::size_t text_start = entry_.text_.size();
    const auto end_text = [&] {
      // An empty run makes no node, so the first part of "{|a}" is a sequence whose begin equals
      // its end.
      if (entry_.text_.size() > text_start) {
        nodes.push_back({NodeKind::kText, static_cast<std::uint32_t>(text_start),
                         static_cast<std::uint32_t>(entry_.text_.size() - text_start)});
      }
    };
    while (!error_ && pos_ < body_.size()) {
      const char ch = body_[pos_];
      // Outside what they mark, the marks are the characters they are: an older list's
      // "Smith | Jones", "C:\\" or "2^8" reads as it always did.
      if (ch == '\\' && pos_ + 1 < body_.size() && kSpecial.find(body_[pos_ + 1]) != std::string_view::npos) {
        // The mark joins the running text without its backslash, so "a\{b" is still one text node,
        // "a{b".
        entry_.text_ += body_[pos_ + 1];
        pos_ += 2;
      } else if ((ch == '|' || ch == '}') && depth > 0) {
        // The '|' or '}' is left unread for ParseChoice, which tells from it whether another part
        // follows.
        break;
      } else if (ch == '{') {
        // The run must be closed before the brace is parsed, since references and choices write to
        // the same text_.
        end_text();
        const std::size_t close = ReferenceEnd();
        if (close != std::string_view::npos) {
          ParseReference(close, nodes);
        } else {
          ParseChoice(depth, nodes);
        }
        // Skips the reference's name or the parts' text that was just added, which is not part of
        // this sequence's next run.
        text_start = entry_.text_.size();
      } else {
        entry_.text_ += ch;
        ++pos_;
      }
    }
    end_text();
    const auto begin = static_cast<std::uint32_t>(entry_.nodes_.size());
    entry_.nodes_.insert(entry_.nodes_.end(), nodes.begin(), nodes.end());
    entry_.sequences_.push_back({begin, static_cast<std::uint32_t>(entry_.nodes_.size())});
    return static_cast<std::uint32_t>(entry_.sequences_.size() - 1);
  }

  // Where the "}}" of a reference at pos_ starts, or npos when "{{" opens no reference here:
  // a reference holds none of the special characters, so "{{a|b}|c}" is a choice in a choice.
  [[nodiscard]] std::size_t ReferenceEnd() const {
    if (pos_ + 1 >= body_.size() || body_[pos_ + 1] != '{') {
      return std::string_view::npos;
    }
    // The first mark after "{{" decides. In "{{{first}}}" it is the third brace, so the outer
    // brace opens a choice, and the next call finds the reference "{{first}}" inside it.
    const std::size_t stop = body_.find_first_of(kSpecial, pos_ + 2);
    return stop != std::string_view::npos && body_.substr(stop, 2) == "}}" ? stop : std::string_view::npos;
  }

  void ParseReference(std::size_t close, std::vector<Node>& nodes) {
    const std::size_t start = pos_ + 2;
    const std::string_view inner = body_.substr(start, close - start);
    ReferenceKind kind = ReferenceKind::kList;
    if (inner.empty()) {
      Fail(pos_, "an empty reference");
      return;
    }
    // Nothing after the leading digit is checked here: "{{2 x}}" parses as a roll.
    if (IsDigit(inner.front())) {
      kind = ReferenceKind::kRoll;
    } else {
      const auto* bad = std::find_if_not(inner.begin(), inner.end(), IsNameCharacter);
      if (!IsLetter(inner.front()) || bad != inner.end()) {
        // Points at the first character if it is no letter, otherwise at the first one a name
        // cannot hold: in "x{{ab c}}" the space, column 6.
        const std::size_t at = IsLetter(inner.front()) ? start + static_cast<std::size_t>(bad - inner.begin()) : start;
        Fail(at, "a reference is a list name (a letter, then letters, digits, _ or -) or a roll");
        return;
      }
    }
    const auto ordinal = static_cast<std::uint32_t>(entry_.references_.size());
    // The offset is the end of text_ before inner is appended, so this push must come first. The
    // ordinal stored in the node is also the index into the spans given to LongestExpansion and
    // CountExpansions.
    entry_.references_.push_back({static_cast<std::uint32_t>(entry_.text_.size()),
                                  static_cast<std::uint32_t>(inner.size()), kind, ColumnOf(line_, pos_)});
    entry_.text_ += inner;
    nodes.push_back({kind == ReferenceKind::kList ? NodeKind::kList : NodeKind::kRoll, ordinal, 0});
    pos_ = close + 2;
  }

  // Starts with pos_ on the '{' and, unless it fails, leaves it just past the matching '}'.
  void ParseChoice(std::size_t depth, std::vector<Node>& nodes) {
    const std::size_t open = pos_;
    // The root sequence is at depth 0, so eight choices open at depths 0 to 7 and a ninth is
    // refused. The limit also bounds the recursion of the walks over the tables.
    if (depth == kMaxChoiceDepth) {
      Fail(open, "choices nested more than 8 deep");
      return;
    }
    std::vector<std::uint32_t> parts;
    ++pos_;
    while (!error_) {
      parts.push_back(ParseSequence(depth + 1));
      if (error_) {
        return;
      }
      // A part that ends without an error stops at a '|', a '}' or the end of the body, and only
      // the end means a missing brace. The column is the opening brace's: in "x{a|{b}" the outer
      // one, 2.
      if (pos_ == body_.size()) {
        Fail(open, "a { that is never closed");
        return;
      }
      ++pos_;  // past the '|' or '}' that ended the part
      if (body_[pos_ - 1] == '}') {
        break;
      }
    }
    // Nested choices have written their parts by now, so this choice's indices go in as one
    // unbroken block, which first and count rely on.
    nodes.push_back({NodeKind::kChoice, static_cast<std::uint32_t>(entry_.parts_.size()),
                     static_cast<std::uint32_t>(parts.size())});
    entry_.parts_.insert(entry_.parts_.end(), parts.begin(), parts.end());
  }

  [[nodiscard]] std::size_t CountTexts() const {
    return static_cast<std::size_t>(std::count_if(entry_.nodes_.begin(), entry_.nodes_.end(),
                                                  [](const Node& node) { return node.kind == NodeKind::kText; }));
  }

  // Escapes alone: the entry is its text, drawn as a plain one.
  void Flatten() {
    // An empty nodes_ is what IsPlain tests; the public walks test it before they follow root_,
    // which now points at nothing.
    entry_.nodes_.clear();
    entry_.sequences_.clear();
  }

  std::string_view line_;
  std::string_view body_;
  EntryTemplate& entry_;
  std::size_t pos_ = 0;
  std::optional<EntryError> error_;
};

bool IsPlainEntry(std::string_view line) {
  // A whole file is asked about too: a search a mark at a time runs many bytes a step.
  if (line.size() >= kSpecial.size() * 64) {
    return std::none_of(kSpecial.begin(), kSpecial.end(),
                        [line](char mark) { return std::memchr(line.data(), mark, line.size()) != nullptr; });
  }
  return std::none_of(line.begin(), line.end(), [](char ch) { return kMarks[static_cast<unsigned char>(ch)]; });
}

std::variant<EntryTemplate, EntryError> ParseEntry(std::string_view line) {
  EntryTemplate entry;
  if (IsPlainEntry(line)) {
    entry.text_ = line;
    return entry;
  }
  std::size_t body = line.size();
  const std::size_t caret = line.rfind('^');
  // A weight is the line's last caret with a blank before it and only digits after it. "Bob^3",
  // "^3" and "a ^3 b" therefore stay text, and so does "a \^3", where a backslash stands before
  // the caret.
  if (caret != std::string_view::npos && caret > 0 && IsBlank(line[caret - 1]) && caret + 1 < line.size() &&
      std::all_of(line.begin() + static_cast<std::ptrdiff_t>(caret) + 1, line.end(), IsDigit)) {
    const std::string_view digits = line.substr(caret + 1);
    std::uint32_t weight = 0;
    // Five digits at most keep weight below 100000, so it cannot overflow. Longer runs are refused
    // by their length, leading zeros included.
    for (const char ch : digits.substr(0, std::min<std::size_t>(digits.size(), 5))) {
      weight = weight * 10 + static_cast<std::uint32_t>(ch - '0');
    }
    if (weight < 1 || weight > kMaxEntryWeight || digits.size() > 5) {
      return EntryError{ColumnOf(line, caret), "a weight is 1 to 1000"};
    }
    entry.weight_ = static_cast<std::uint16_t>(weight);
    body = caret;
    // Blanks before the caret belong to the weight: "Bob \t ^1000" leaves "Bob".
    while (body > 0 && IsBlank(line[body - 1])) {
      --body;
    }
  }
  if (std::optional<EntryError> error = EntryParser(line, body, entry).Parse()) {
    return std::move(*error);
  }
  return entry;
}

void EntryTemplate::Expand(EntryResolver& resolver, EntryBuffer& out) const {
  if (IsPlain()) {
    out.Append(text_);
    return;
  }
  ExpandSequence(root_, resolver, out);
}

void EntryTemplate::ExpandSequence(std::uint32_t sequence, EntryResolver& resolver, EntryBuffer& out) const {
  const Sequence& run = sequences_[sequence];
  // The walk does not stop when the buffer is cut: the resolver is still called for the later
  // pieces, so the calls made do not depend on the room left.
  for (std::uint32_t k = run.begin; k < run.end; ++k) {
    const Node& node = nodes_[k];
    switch (node.kind) {
      case NodeKind::kText:
        out.Append(std::string_view(text_).substr(node.first, node.count));
        break;
      case NodeKind::kList:
        resolver.AppendList(ReferenceText(references_[node.first]), out);
        break;
      case NodeKind::kRoll:
        AppendNumber(resolver.Roll(ReferenceText(references_[node.first])), out);
        break;
      case NodeKind::kChoice:
        // Only the part drawn is walked, so references in the others make no calls. count is at
        // least 1, because ParseChoice reads a part before it looks for the brace: "{}" has one
        // empty part.
        ExpandSequence(parts_[node.first + RandomBelowWide(node.count)], resolver, out);
        break;
    }
  }
}

std::string_view EntryTemplate::ReferenceText(const Reference& reference) const {
  return std::string_view(text_).substr(reference.offset, reference.length);
}

std::vector<TemplateReference> EntryTemplate::References() const {
  std::vector<TemplateReference> references;
  references.reserve(references_.size());
  for (const Reference& reference : references_) {
    references.push_back({std::string(ReferenceText(reference)), reference.kind, reference.column});
  }
  return references;
}

std::size_t EntryTemplate::LongestExpansion(std::span<const std::size_t> longest) const {
  // One length is needed for each reference, not for each name: "{{a}}{{a}}" takes two.
  assert(longest.size() == references_.size());
  return IsPlain() ? text_.size() : LongestOf(root_, longest);
}

// Adds up the pieces and takes the longest part of each choice. "{{a}} {xx|{{b}}yyy}" with lengths
// 5 and 10 gives 5 + 1 + max(2, 13) = 19.
std::size_t EntryTemplate::LongestOf(std::uint32_t sequence, std::span<const std::size_t> longest) const {
  std::size_t total = 0;
  const Sequence& run = sequences_[sequence];
  for (std::uint32_t k = run.begin; k < run.end; ++k) {
    const Node& node = nodes_[k];
    if (node.kind == NodeKind::kText) {
      total += node.count;
    } else if (node.kind == NodeKind::kChoice) {
      std::size_t most = 0;
      for (std::uint32_t part = 0; part < node.count; ++part) {
        most = std::max(most, LongestOf(parts_[node.first + part], longest));
      }
      total += most;
    } else {
      total += longest[node.first];
    }
  }
  return total;
}

std::uint64_t EntryTemplate::CountExpansions(std::span<const std::uint64_t> counts) const {
  assert(counts.size() == references_.size());
  return IsPlain() ? 1 : CountOf(root_, counts);
}

// Multiplies along a sequence and adds across the parts of a choice; a text changes nothing.
// "{{a}} {x|{{b}}|{c|d}}" with counts 3 and 4 gives 3 * (1 + 4 + 2) = 21.
std::uint64_t EntryTemplate::CountOf(std::uint32_t sequence, std::span<const std::uint64_t> counts) const {
  std::uint64_t total = 1;
  const Sequence& run = sequences_[sequence];
  for (std::uint32_t k = run.begin; k < run.end; ++k) {
    const Node& node = nodes_[k];
    if (node.kind == NodeKind::kChoice) {
      std::uint64_t sum = 0;
      for (std::uint32_t part = 0; part < node.count; ++part) {
        sum = SaturatingAdd(sum, CountOf(parts_[node.first + part], counts));
      }
      total = SaturatingMul(total, sum);
    } else if (node.kind != NodeKind::kText) {
      // The caller's count may be any 64-bit value, so it is clamped before the product. A count
      // of 0 makes the whole sequence 0.
      total = SaturatingMul(total, std::min(counts[node.first], kManyExpansions));
    }
  }
  return total;
}
