/*
 * Checks AreasOutside, which cuts an area into rectangles around its holes, and Overlap, which
 * gives the shared part of two rectangles. Each AreasCase is judged pixel by pixel and not against
 * a fixed list of pieces, so the cutting may change as long as the coverage holds. Overlap's
 * results are compared exactly.
 */
#include "picture_areas.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
struct AreasCase {
  const char* name;
  PixelRect area;
  std::vector<PixelRect> holes;
};

const AreasCase kCases[] = {
    {"NoHoles", {2, 3, 30, 20}, {}},
    {"HoleInTheMiddle", {0, 0, 32, 24}, {{10, 8, 20, 14}}},
    {"StripAcrossTheWhole", {0, 0, 32, 24}, {{0, 10, 32, 16}}},
    {"StripWiderThanTheArea", {4, 4, 20, 20}, {{-5, 10, 40, 12}}},
    {"HoleOutside", {0, 0, 10, 10}, {{20, 20, 30, 30}}},
    {"HoleCoversAll", {5, 5, 10, 10}, {{0, 0, 32, 24}}},
    {"TwoOverlappingHoles", {0, 0, 32, 24}, {{4, 4, 16, 12}, {10, 8, 28, 20}}},
    {"HintAndNoticeStrips", {0, 0, 32, 24}, {{0, 2, 32, 5}, {0, 11, 32, 15}}},
    {"EmptyArea", {8, 8, 8, 20}, {{0, 0, 4, 4}}},
};

// Left and top belong to the rectangle, right and bottom do not: {8, 8, 8, 20} holds no pixel.
bool Inside(const PixelRect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

class AreasOutsideTest : public ::testing::TestWithParam<AreasCase> {};

// Every pixel of the area outside the holes is covered exactly once, and no other pixel at all:
// no fill paints over the text, none twice, none is lost.
TEST_P(AreasOutsideTest, CoversEachPixelOutsideTheHolesOnce) {
  const AreasCase& c = GetParam();
  const std::vector<PixelRect> pieces = AreasOutside(c.area, c.holes);
  // An empty piece would cover nothing and slip through the pixel count below, so it is refused
  // here.
  for (const PixelRect& p : pieces) {
    EXPECT_LT(p.left, p.right);
    EXPECT_LT(p.top, p.bottom);
  }
  // The scan goes past the 32 by 24 area on every side, so a piece that sticks out is caught.
  for (int y = -8; y < 40; ++y) {
    for (int x = -8; x < 48; ++x) {
      int covered = 0;
      for (const PixelRect& p : pieces) covered += Inside(p, x, y) ? 1 : 0;
      bool in_hole = false;
      for (const PixelRect& h : c.holes) in_hole = in_hole || Inside(h, x, y);
      const int expected = Inside(c.area, x, y) && !in_hole ? 1 : 0;
      ASSERT_EQ(covered, expected) << "pixel (" << x << ", " << y << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AreasOutsideTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(OverlapTest, SharedPixelsOrNone) {
  EXPECT_EQ(Overlap({0, 0, 10, 10}, {5, 5, 20, 20}), (PixelRect{5, 5, 10, 10}));
  EXPECT_EQ(Overlap({0, 0, 10, 10}, {10, 0, 20, 10}), std::nullopt) << "edges touch only";
  // The larger top and the smaller bottom win: max(0, -5) = 0 and min(10, 50) = 10.
  EXPECT_EQ(Overlap({0, 0, 10, 10}, {3, -5, 4, 50}), (PixelRect{3, 0, 4, 10}));
}
}  // namespace
