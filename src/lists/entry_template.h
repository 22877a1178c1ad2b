// Entry templates: an entry that names other lists ({{name}}), rolls dice ({{2d6}}), chooses
// ({a|b|c}) and counts more than once (a trailing " ^N"), parsed once and expanded per draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lists/entry_buffer.h"

// The greatest weight a line can give itself.
inline constexpr std::uint16_t kMaxEntryWeight = 1000;

// How deep choices may nest within one entry.
inline constexpr std::size_t kMaxChoiceDepth = 8;

// Where CountExpansions stops counting: any count from here on is "more than 1,000,000".
inline constexpr std::uint64_t kManyExpansions = 1000001;

// What a {{...}} holds, told by its first character: a list name starts with a letter, a
// roll with a digit. The caller checks both and refuses what it does not know.
enum class ReferenceKind : std::uint8_t { kList, kRoll };

// One {{...}} of a template: its inner text, its kind and the 1-based column, in
// characters, of its first brace.
struct TemplateReference {
  std::string text;
  ReferenceKind kind;
  std::size_t column;
};

// What keeps a line from being an entry: the 1-based column, in characters, and what is wrong.
struct EntryError {
  std::size_t column;
  std::string message;
};

// The caller's side of an expansion: each call makes its own draws, in the order it is called.
class EntryResolver {
 public:
  virtual ~EntryResolver() = default;

  // Appends an entry drawn from the list named name (a kList reference's text).
  virtual void AppendList(std::string_view name, EntryBuffer& out) = 0;

  // The value of a roll (a kRoll reference's text, such as "2d6" or "1d4+1").
  virtual std::int32_t Roll(std::string_view roll) = 0;
};

class EntryTemplate;

// True when line holds none of the marks of a template ({ } | \ ^): it is its own text, drawn
// as an entry always was. A whole list's bytes may be asked at once.
bool IsPlainEntry(std::string_view line);

// Parses one entry line: its template, or the first thing that keeps it from being one.
std::variant<EntryTemplate, EntryError> ParseEntry(std::string_view line);

// An entry line parsed once: its text, references and choices, and its weight.
class EntryTemplate {
 public:
  // True when the expansion is Text() and takes no draw; nearly every entry is.
  [[nodiscard]] bool IsPlain() const { return nodes_.empty(); }

  // A plain entry's text; for any other, the text its pieces are cut from.
  [[nodiscard]] std::string_view Text() const { return text_; }

  // How many times the line counts in a draw: 1 to kMaxEntryWeight.
  [[nodiscard]] std::uint16_t Weight() const { return weight_; }

  // Appends one expansion to out: the choices and references left to right, each reference's
  // own draws before the next piece. Allocates nothing.
  void Expand(EntryResolver& resolver, EntryBuffer& out) const;

  // The references in the order they stand in the line.
  [[nodiscard]] std::vector<TemplateReference> References() const;

  // The longest expansion in bytes, uncut, given the longest of each reference (in the order
  // References lists them).
  [[nodiscard]] std::size_t LongestExpansion(std::span<const std::size_t> longest) const;

  // How many expansions there are, given each reference's count (in the order References
  // lists them), as if different draws gave different texts; kManyExpansions for more.
  [[nodiscard]] std::uint64_t CountExpansions(std::span<const std::uint64_t> counts) const;

 private:
  friend class EntryParser;
  friend std::variant<EntryTemplate, EntryError> ParseEntry(std::string_view line);

  enum class NodeKind : std::uint8_t { kText, kList, kRoll, kChoice };

  // One piece of a sequence: a text (offset and length in text_), a reference (first is its
  // ordinal in references_) or a choice (its parts' sequences are parts_[first, first + count)).
  struct Node {
    NodeKind kind;
    std::uint32_t first;
    std::uint32_t count;
  };

  // A run of pieces: nodes_[begin, end).
  struct Sequence {
    std::uint32_t begin;
    std::uint32_t end;
  };

  // A reference's inner text in text_, its kind and column.
  struct Reference {
    std::uint32_t offset;
    std::uint32_t length;
    ReferenceKind kind;
    std::size_t column;
  };

  void ExpandSequence(std::uint32_t sequence, EntryResolver& resolver, EntryBuffer& out) const;
  [[nodiscard]] std::size_t LongestOf(std::uint32_t sequence, std::span<const std::size_t> longest) const;
  [[nodiscard]] std::uint64_t CountOf(std::uint32_t sequence, std::span<const std::uint64_t> counts) const;
  [[nodiscard]] std::string_view ReferenceText(const Reference& reference) const;

  std::string text_;
  std::vector<Node> nodes_;
  std::vector<Sequence> sequences_;
  std::vector<std::uint32_t> parts_;
  std::vector<Reference> references_;
  std::uint32_t root_ = 0;
  std::uint16_t weight_ = 1;
};
