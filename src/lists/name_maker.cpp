/*
 * Learns how letters follow one another in a set of example names and draws new names from those
 * counts. LearnNames numbers the distinct letters, counts what follows each context of zero up to
 * order letters, and flattens the counts into sorted tables with running sums. Make then tries
 * whole names through MakeOnce, which asks Next for one symbol at a time and feeds it back as
 * history. Next looks for the longest context it can use, and IsExample turns away names that were
 * learnt from.
 */
#include "lists/name_maker.h"

#include <algorithm>
#include <map>

#include "console/utf8.h"
#include "runtime/random.h"

namespace {

// Zero, so that a value-initialised Key is already a history of start marks.
constexpr std::uint32_t kStart = 0;
constexpr std::uint32_t kEnd = 1;
constexpr std::uint32_t kFirstLetter = 2;

// The bytes of the letter at the start of text: a character, or an ill-formed run taken whole.
std::size_t LetterLength(std::string_view text) {
  const std::size_t length = Utf8CharLength(text);
  return length != 0 ? length : Utf8IllFormedLength(text);
}

}  // namespace

std::variant<NameMaker, std::string> LearnNames(std::span<const std::string_view> examples, std::size_t order) {
  if (order < kMinNameOrder || order > kMaxNameOrder) {
    return std::string("an order is 2 to 4");
  }
  NameMaker maker;
  maker.order_ = order;
  // The keys view the caller's examples, not maker.examples_, whose strings may move as that
  // vector grows.
  std::map<std::string_view, std::uint32_t> ids;
  std::array<std::map<NameMaker::Key, std::map<std::uint32_t, std::uint32_t>>, kMaxNameOrder + 1> counts;
  std::vector<std::uint32_t> symbols;
  maker.shortest_ = ~std::size_t{0};
  for (const std::string_view example : examples) {
    if (example.empty()) {
      continue;
    }
    maker.examples_.emplace_back(example);
    symbols.clear();
    for (std::string_view rest = example; !rest.empty();) {
      const std::string_view letter = rest.substr(0, LetterLength(rest));
      rest.remove_prefix(letter.size());
      // The size is read before the insertion, so the first letter gets 2 and the next new one 3;
      // a letter seen before keeps its number.
      const auto [found, added] = ids.emplace(letter, static_cast<std::uint32_t>(kFirstLetter + ids.size()));
      if (added) {
        maker.letters_.push_back(
            {static_cast<std::uint32_t>(maker.letter_bytes_.size()), static_cast<std::uint32_t>(letter.size())});
        maker.letter_bytes_ += letter;
      }
      symbols.push_back(found->second);
    }
    maker.shortest_ = std::min(maker.shortest_, symbols.size());
    maker.longest_ = std::max(maker.longest_, symbols.size());
    // Every position's next symbol, after each length of context up to the order.
    for (std::size_t at = 0; at <= symbols.size(); ++at) {
      const std::uint32_t next = at < symbols.size() ? symbols[at] : kEnd;
      for (std::size_t length = 0; length <= order; ++length) {
        NameMaker::Key key{};
        for (std::size_t k = 0; k < length; ++k) {
          // Positions before the name count as start marks. For symbols 2, 3, 4 at position 1 with
          // length 2, the key is {0, 2, 0, 0} and next is 3.
          key.at(k) = at + k >= length ? symbols[at + k - length] : kStart;
        }
        ++counts.at(length)[key][next];
      }
    }
  }
  // Counted after the empty examples are passed over, and it also guarantees Make an example to
  // fall back on.
  if (maker.examples_.size() < kMinNameExamples) {
    return std::string("too few to learn from");
  }
  for (std::size_t length = 0; length <= order; ++length) {
    for (const auto& [key, nexts] : counts.at(length)) {
      NameMaker::Context context{key, static_cast<std::uint32_t>(maker.successors_.size()), 0, 0, 0};
      for (const auto& [symbol, count] : nexts) {
        if (symbol == kEnd) {
          context.ends = count;
        } else {
          context.letters += count;
          // Stores the running sum: letters counted 3 and 1 get through values 3 and 4, which Next
          // can search with a single draw.
          maker.successors_.push_back({symbol, context.letters});
          ++context.count;
        }
      }
      maker.contexts_.at(length).push_back(context);  // the map gives them sorted by key
    }
  }
  // Only the indices are sorted; examples_ keeps the given order, duplicates included, so a name
  // given twice is twice as likely in Make's fallback.
  maker.sorted_.resize(maker.examples_.size());
  for (std::uint32_t k = 0; k < maker.sorted_.size(); ++k) {
    maker.sorted_[k] = k;
  }
  std::sort(maker.sorted_.begin(), maker.sorted_.end(),
            [&](std::uint32_t a, std::uint32_t b) { return maker.examples_[a] < maker.examples_[b]; });
  return maker;
}

void NameMaker::Make(EntryBuffer& out) const {
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    out.Clear();
    MakeOnce(out);
    if (!IsExample(out.View())) {
      return;
    }
  }
  out.Clear();
  out.Append(examples_[RandomBelowWide(static_cast<std::uint32_t>(examples_.size()))]);
}

void NameMaker::MakeOnce(EntryBuffer& out) const {
  Key history{};  // all start marks
  for (std::size_t length = 0; length < longest_; ++length) {
    // With a shortest example of 3 letters, the first three calls may not end the name. At
    // longest_ the loop stops without a draw.
    const std::uint32_t symbol = Next(history, length >= shortest_);
    if (symbol == kEnd) {
      return;
    }
    const auto& [offset, bytes] = letters_[symbol - kFirstLetter];
    if (!out.Append(std::string_view(letter_bytes_).substr(offset, bytes))) {
      return;
    }
    // Drops the oldest symbol to make room at the end: with order 3, {0, 2, 3} followed by 4
    // becomes {2, 3, 4}.
    std::copy(history.begin() + 1, history.begin() + static_cast<std::ptrdiff_t>(order_), history.begin());
    history.at(order_ - 1) = symbol;
  }
}

std::uint32_t NameMaker::Next(const Key& history, bool may_end) const {
  for (std::size_t length = order_ + 1; length-- > 0;) {
    Key key{};
    // Moves the newest length symbols to the front, the layout the tables were learnt in: {2, 3,
    // 4} at length 2 looks up {3, 4, 0, 0}.
    std::copy_n(history.begin() + static_cast<std::ptrdiff_t>(order_ - length), length, key.begin());
    const std::vector<Context>& table = contexts_.at(length);
    const auto* found = std::lower_bound(table.data(), table.data() + table.size(), key,
                                         [](const Context& context, const Key& k) { return context.key < k; });
    if (found == table.data() + table.size() || found->key != key || (!may_end && found->letters == 0)) {
      continue;  // never seen, or seen only ending a name where it may not end: back off
    }
    // The only draw of a call, made once a context is settled, so backing off uses up no random
    // numbers. Ends take the top of the range: with 4 letters and 2 ends, 4 and 5 end the name.
    const std::uint32_t r = RandomBelowWide(may_end ? found->letters + found->ends : found->letters);
    if (r >= found->letters) {
      return kEnd;
    }
    const Successor* first = successors_.data() + found->first;
    // Finds the first running sum above r: with sums 3 and 4, draws 0 to 2 choose the first letter
    // and 3 the second. The last sum equals found->letters, so there is always one.
    const Successor* chosen = std::upper_bound(
        first, first + found->count, r, [](std::uint32_t value, const Successor& s) { return value < s.through; });
    return chosen->symbol;
  }
  return kEnd;  // not reached: with no letters before it, every letter of the examples follows
}

bool NameMaker::IsExample(std::string_view name) const {
  const auto* found = std::lower_bound(sorted_.data(), sorted_.data() + sorted_.size(), name,
                                       [&](std::uint32_t k, std::string_view n) { return examples_[k] < n; });
  return found != sorted_.data() + sorted_.size() && examples_[*found] == name;
}
