#include "lists/list_draw.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "lists/list_draw_testing.h"
#include "lists/list_pick.h"
#include "runtime/random.h"

namespace {

class ListDrawTest : public testing::Test {
 protected:
  void TearDown() override { ResetListDraws(); }
};

// Within a round every line once; the rounds follow each other; each draw is one of the generator's.
TEST_F(ListDrawTest, WithoutRepeatsEveryLineComesOnceARound) {
  SetNoRepeats(true);
  for (const std::int16_t count : {std::int16_t{1}, std::int16_t{2}, std::int16_t{7}, std::int16_t{400}}) {
    SeedRandom(static_cast<std::uint16_t>(count));
    for (int round = 0; round < 3; ++round) {
      std::set<std::uint16_t> lines;
      for (std::int16_t k = 0; k < count; ++k) {
        const std::uint16_t line = DrawLine(ListId::kGuyName, count);
        ASSERT_GE(line, 1);
        ASSERT_LE(line, count);
        lines.insert(line);
      }
      EXPECT_EQ(lines.size(), static_cast<std::size_t>(count)) << count << " round " << round;
    }
  }
}

TEST_F(ListDrawTest, WithoutRepeatsTheDrawsAreTheSeedsAndAsManyAsWith) {
  const auto draws = [](bool no_repeats, std::uint16_t seed) {
    ResetListDraws();
    SetNoRepeats(no_repeats);
    SeedRandom(seed);
    std::vector<std::uint16_t> lines;
    lines.reserve(51);
    for (int k = 0; k < 50; ++k) {
      lines.push_back(DrawLine(k % 2 == 0 ? ListId::kElfLast : ListId::kElfGuy, 20));
    }
    lines.push_back(RandomBelow(0));  // where the generator stands after them
    return lines;
  };
  EXPECT_EQ(draws(true, 4711), draws(true, 4711));
  EXPECT_NE(draws(true, 4711), draws(true, 4712));
  EXPECT_EQ(draws(true, 4711).back(), draws(false, 4711).back());
}

TEST_F(ListDrawTest, ACountThatChangesStartsTheOrderAfreshAndNoCountGivesNoLine) {
  SetNoRepeats(true);
  SeedRandom(1);
  std::set<std::uint16_t> lines;
  DrawLine(ListId::kPersonality, 50);
  for (int k = 0; k < 3; ++k) {
    lines.insert(DrawLine(ListId::kPersonality, 3));
  }
  EXPECT_EQ(lines, (std::set<std::uint16_t>{1, 2, 3}));
  EXPECT_EQ(DrawLine(ListId::kPersonality, 0), 0);
  EXPECT_EQ(DrawLine(ListId::kPersonality, -4), 0);
}

TEST_F(ListDrawTest, AnOwnListIsPickedFromMemory) {
  const ListId id = AddOwnList(ListOfEntries({"Ashwood", "Brenner"}));
  EXPECT_TRUE(IsOwnList(id));
  EXPECT_FALSE(IsOwnList(ListId::kPersonality));
  SetNoRepeats(true);
  std::set<std::string> drawn;
  for (int k = 0; k < 2; ++k) {
    Entry entry{};
    PickListEntry(id, entry);
    drawn.emplace(entry.View());
  }
  EXPECT_EQ(drawn, (std::set<std::string>{"Ashwood", "Brenner"}));
}

}  // namespace
