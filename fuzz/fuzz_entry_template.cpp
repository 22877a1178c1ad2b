// The entry grammar on arbitrary lines: parsed, then expanded with a resolver whose lists may
// be the line itself again, held to rules that do not depend on how either is done.
//
// Input: byte 0 is the seed's low byte, the rest is the line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/utf8.h"
#include "lists/entry_template.h"
#include "require.h"
#include "runtime/random.h"

namespace {

constexpr const char* kSubject = "entry template";

// The longest a list of this resolver gives: its name in two-byte guillemets.
constexpr std::size_t kGuillemets = 4;
// The longest roll: "-2147483648".
constexpr std::size_t kLongestRoll = 11;

bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = Utf8CharLength(text);
    if (length == 0) {
      return false;
    }
    text.remove_prefix(length);
  }
  return true;
}

std::size_t Characters(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0U) != 0x80U; }));
}

// A list gives its name in guillemets; a list named "self" the template's own expansion, a
// few deep; a roll a value from its text and a draw.
class FuzzResolver : public EntryResolver {
 public:
  explicit FuzzResolver(const EntryTemplate& entry) : entry_(entry) {}

  void AppendList(std::string_view name, EntryBuffer& out) override {
    if (name == "self" && depth_ < 3) {
      ++depth_;
      entry_.Expand(*this, out);
      --depth_;
      return;
    }
    out.Append("«");
    out.Append(name);
    out.Append("»");
  }

  std::int32_t Roll(std::string_view roll) override {
    const auto word = static_cast<std::uint32_t>(roll.size() * 2654435761U + RandomBelow(0));
    return static_cast<std::int32_t>(word);
  }

 private:
  const EntryTemplate& entry_;
  int depth_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const auto seed = static_cast<std::uint16_t>(data[0]);
  const std::string_view line(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto parsed = ParseEntry(line);
  if (const auto* error = std::get_if<EntryError>(&parsed)) {
    Require(error->column >= 1 && error->column <= Characters(line) + 1, kSubject, 0, "the column is in the line");
    Require(!error->message.empty(), kSubject, 0, "a refusal says why");
    return 0;
  }
  const EntryTemplate& entry = std::get<EntryTemplate>(parsed);
  Require(entry.Weight() >= 1 && entry.Weight() <= kMaxEntryWeight, kSubject, 0, "the weight is 1 to 1000");
  if (line.find_first_of("{}|\\^") == std::string_view::npos) {
    Require(entry.IsPlain() && entry.Text() == line, kSubject, 0, "a line of none of { } | \\ ^ is its own text");
  }

  const std::vector<TemplateReference> references = entry.References();
  std::vector<std::size_t> longest;
  std::vector<std::uint64_t> counts;
  bool self = false;
  for (const TemplateReference& reference : references) {
    Require(!reference.text.empty() && reference.column >= 1 && reference.column <= Characters(line), kSubject, 1,
            "a reference has a text and a column in the line");
    self = self || reference.text == "self";
    longest.push_back(reference.kind == ReferenceKind::kRoll ? kLongestRoll : reference.text.size() + kGuillemets);
    counts.push_back(1);
  }
  const std::size_t most = entry.LongestExpansion(longest);
  Require(entry.CountExpansions(counts) >= 1, kSubject, 1, "references of one expansion each leave one at least");

  std::string first;
  for (int pass = 0; pass < 2; ++pass) {
    SeedRandom(seed);
    FuzzResolver resolver(entry);
    EntryBuffer out;
    entry.Expand(resolver, out);
    const std::string_view text = out.View();
    Require(text.size() <= kMaxPlainEntryBytes, kSubject, 2, "an expansion is at most 79 bytes");
    Require(!IsUtf8(line) || IsUtf8(text), kSubject, 2, "a well-formed line expands to well-formed text");
    Require(self || out.Cut() || text.size() <= most, kSubject, 2, "no expansion is longer than the longest");
    if (entry.IsPlain()) {
      Require(entry.Text().substr(0, text.size()) == text, kSubject, 2, "a plain entry expands to its text");
    }
    if (pass == 0) {
      first = text;
    } else {
      Require(first == text, kSubject, 3, "the same seed gives the same expansion");
    }
  }
  return 0;
}
