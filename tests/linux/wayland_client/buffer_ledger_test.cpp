#include "buffer_ledger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr PixelSize kSize{100, 50};
constexpr PixelRect kWhole{0, 0, 100, 50};

bool Covers(const std::vector<PixelRect>& areas, const PixelRect& r) {
  return std::find(areas.begin(), areas.end(), r) != areas.end();
}

class BufferLedgerTest : public ::testing::Test {
 protected:
  BufferLedgerTest() { ledger.Resize(kSize); }
  BufferLedger ledger{2};
};

TEST_F(BufferLedgerTest, AFreedBufferIsReusedAndCatchesUpOnWhatItMissed) {
  const auto first = ledger.Take({{0, 0, 10, 10}});
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->fresh);
  EXPECT_EQ(first->paint, std::vector<PixelRect>{kWhole}) << "a new buffer is painted whole";

  // The compositor still reads the first: a second is made.
  const auto second = ledger.Take({{20, 20, 30, 30}});
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->fresh);
  EXPECT_NE(second->id, first->id);

  ledger.Released(first->id);
  const auto third = ledger.Take({{40, 0, 50, 10}});
  ASSERT_TRUE(third);
  EXPECT_EQ(third->id, first->id);
  EXPECT_FALSE(third->fresh);
  // What the second frame changed, and this frame's change; not the whole picture.
  EXPECT_TRUE(Covers(third->paint, {20, 20, 30, 30}));
  EXPECT_TRUE(Covers(third->paint, {40, 0, 50, 10}));
  EXPECT_FALSE(Covers(third->paint, kWhole));
  EXPECT_EQ(third->paint.size(), 2U);
  EXPECT_EQ(ledger.Count(), 2U);
}

TEST_F(BufferLedgerTest, NoThirdBufferWhileBothAreHeld) {
  ASSERT_TRUE(ledger.Take({kWhole}));
  const auto second = ledger.Take({kWhole});
  ASSERT_TRUE(second);
  EXPECT_FALSE(ledger.Take({{0, 0, 1, 1}})) << "the frame waits for a release";
  EXPECT_EQ(ledger.Count(), 2U);
  ledger.Released(second->id);
  const auto again = ledger.Take({{0, 0, 1, 1}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->id, second->id);
}

TEST_F(BufferLedgerTest, ChangesOutsideThePictureAreClippedAway) {
  const auto first = ledger.Take({kWhole});
  ledger.Released(first->id);
  const auto next = ledger.Take({{90, 40, 200, 200}, {-5, -5, 0, 0}});
  ASSERT_TRUE(next);
  EXPECT_EQ(next->paint, (std::vector<PixelRect>{{90, 40, 100, 50}}));
}

TEST_F(BufferLedgerTest, ManySmallChangesAreKeptAsTheirBounds) {
  const auto first = ledger.Take({kWhole});
  const auto second = ledger.Take({kWhole});
  ledger.Released(second->id);
  // Forty frames in the second buffer, each a one-pixel change the first misses.
  for (int i = 0; i < 40; ++i) {
    const auto turn = ledger.Take({{i, i, i + 1, i + 1}});
    ASSERT_TRUE(turn);
    ledger.Released(turn->id);
  }
  ledger.Released(first->id);
  // Both are free: the first comes first, and everything it missed must be in its paint.
  const auto caught_up = ledger.Take({});
  ASSERT_TRUE(caught_up);
  ASSERT_EQ(caught_up->id, first->id);
  EXPECT_LE(caught_up->paint.size(), 16U);
  for (int i = 0; i < 40; ++i) {
    const PixelRect pixel{i, i, i + 1, i + 1};
    EXPECT_TRUE(std::any_of(caught_up->paint.begin(), caught_up->paint.end(),
                            [&](const PixelRect& r) {
                              return r.left <= pixel.left && r.top <= pixel.top &&
                                     r.right >= pixel.right && r.bottom >= pixel.bottom;
                            }))
        << "pixel " << i << " is missed";
  }
}

// A new size: free buffers of the old one go at once; one the compositor holds goes when it is
// released, and until then it counts, so that no more than two ever exist.
TEST_F(BufferLedgerTest, ANewSizeDropsTheOldBuffersAsTheyAreReleased) {
  const auto held = ledger.Take({kWhole});
  const auto free = ledger.Take({kWhole});
  ledger.Released(free->id);

  const std::vector<BufferLedger::Id> dropped = ledger.Resize({200, 100});
  EXPECT_EQ(dropped, std::vector<BufferLedger::Id>{free->id});
  const auto resized = ledger.Take({{0, 0, 1, 1}});
  ASSERT_TRUE(resized);
  EXPECT_TRUE(resized->fresh);
  EXPECT_EQ(resized->paint, (std::vector<PixelRect>{{0, 0, 200, 100}}));
  EXPECT_FALSE(ledger.Take({{0, 0, 1, 1}})) << "the old held buffer still counts";

  EXPECT_TRUE(ledger.Released(held->id)) << "an old size is destroyed on release";
  EXPECT_EQ(ledger.Count(), 1U);
  const auto second = ledger.Take({{0, 0, 1, 1}});
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->fresh);
  EXPECT_FALSE(ledger.Released(resized->id)) << "the current size is kept for reuse";
}

TEST(BufferLedger, NothingIsMadeBeforeThePictureHasASize) {
  BufferLedger ledger(2);
  EXPECT_FALSE(ledger.Take({kWhole}));
  EXPECT_EQ(ledger.Count(), 0U);
}

}  // namespace
