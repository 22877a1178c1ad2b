/*
 * Checks the order of draws without repeats: whole rounds, the number of random words used, a
 * restart when the count changes, and picks from a held list. The last test sets no seed, because
 * two draws from two entries must give both whatever the order.
 */
#include "lists/list_draw.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "lists/list_picker.h"
#include "runtime/random.h"

namespace {

// Within a round every line once; the rounds follow each other; each draw is one of the generator's.
constexpr std::size_t kGuyName = static_cast<std::size_t>(ListId::kGuyName);

TEST(ListDrawTest, WithoutRepeatsEveryLineComesOnceARound) {
  // The four counts share one object and one list, so moving from 2 to 7 also rebuilds the order
  // in mid-run.
  LineDraws draws(kListCount, true);
  for (const std::int16_t count : {std::int16_t{1}, std::int16_t{2}, std::int16_t{7}, std::int16_t{400}}) {
    SeedRandom(static_cast<std::uint16_t>(count));
    for (int round = 0; round < 3; ++round) {
      std::set<std::uint16_t> lines;
      for (std::int16_t k = 0; k < count; ++k) {
        const std::uint16_t line = draws.Draw(kGuyName, count);
        ASSERT_GE(line, 1);
        ASSERT_LE(line, count);
        lines.insert(line);
      }
      // With every line already in 1 to count, this many distinct lines means that none was missed
      // or repeated.
      EXPECT_EQ(lines.size(), static_cast<std::size_t>(count)) << count << " round " << round;
    }
  }
}

TEST(ListDrawTest, WithoutRepeatsTheDrawsAreTheSeedsAndAsManyAsWith) {
  // Alternates two lists, 25 draws each over 20 lines, so both orders pass the end of a round and
  // neither may disturb the other.
  const auto draws = [](bool no_repeats, std::uint16_t seed) {
    LineDraws line_draws(kListCount, no_repeats);
    SeedRandom(seed);
    std::vector<std::uint16_t> lines;
    lines.reserve(51);
    for (int k = 0; k < 50; ++k) {
      lines.push_back(line_draws.Draw(static_cast<std::size_t>(k % 2 == 0 ? ListId::kElfLast : ListId::kElfGuy), 20));
    }
    lines.push_back(RandomBelow(0));  // where the generator stands after them
    return lines;
  };
  EXPECT_EQ(draws(true, 4711), draws(true, 4711));
  EXPECT_NE(draws(true, 4711), draws(true, 4712));
  // The last element is the generator's next word, so equality here shows that both ways used up
  // the same number of draws.
  EXPECT_EQ(draws(true, 4711).back(), draws(false, 4711).back());
}

TEST(ListDrawTest, ACountThatChangesStartsTheOrderAfreshAndNoCountGivesNoLine) {
  LineDraws draws(kListCount, true);
  const auto personality = static_cast<std::size_t>(ListId::kPersonality);
  SeedRandom(1);
  std::set<std::uint16_t> lines;
  // Leaves an order of 50 lines begun; the count of 3 then differs from its size, and the next
  // three draws form a full round.
  draws.Draw(personality, 50);
  for (int k = 0; k < 3; ++k) {
    lines.insert(draws.Draw(personality, 3));
  }
  EXPECT_EQ(lines, (std::set<std::uint16_t>{1, 2, 3}));
  EXPECT_EQ(draws.Draw(personality, 0), 0);
  EXPECT_EQ(draws.Draw(personality, -4), 0);
}

TEST(ListDrawTest, AHeldListIsPickedFromMemory) {
  std::vector<HeldList> held(1);
  held[0].read = ListOfEntries({"Ashwood", "Brenner"});
  ListPicker picker(held, true, ListPicker::Lookups::kAfresh);
  std::set<std::string> drawn;
  for (int k = 0; k < 2; ++k) {
    Entry entry{};
    picker.Pick(Held(0), entry);
    drawn.emplace(entry.View());
  }
  EXPECT_EQ(drawn, (std::set<std::string>{"Ashwood", "Brenner"}));
}

}  // namespace
