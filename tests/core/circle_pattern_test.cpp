/*
 * Draws the circle pattern onto a surface that records calls, then compares every recorded circle
 * with positions and radii worked out by hand for three screen sizes. The order of the calls is
 * part of the check: fifty circles about the centre come first, followed by thirty rounds of four,
 * one for each quarter.
 */
#include <gtest/gtest.h>

#include "pattern_state.h"
#include "pattern_table.h"
#include "recording_surface.h"

namespace {
struct CircleCase {
  int width_px, height_px;
  float cx, cy;        // twips
  float large_step;    // radius step of the large set
  float quarter_step;  // radius step of the quarter sets
};

// For 1920x1080 the centre is (14400, 8100) twips. The large step is 8100 / 50 = 162, and the
// quarter step is 3 * 8100 / 8 / 30 = 101.25.
const CircleCase kCases[] = {
    {1920, 1080, 14400, 8100, 162, 101.25F},
    {1024, 768, 7680, 5760, 115.2F, 72},
    {1366, 767, 10245, 5752.5F, 115.05F, 71.90625F},
};

class CircleTest : public ::testing::TestWithParam<CircleCase> {};

TEST_P(CircleTest, FiftyAboutTheCentreThenThirtyAboutEachQuarter) {
  const CircleCase& c = GetParam();
  RecordingSurface surface(static_cast<float>(c.width_px * 15),
                           static_cast<float>(c.height_px * 15));
  // A pen of 7 that must not show up: each circle is still expected with pen 1.
  PatternState thick;
  thick.PenWidth = 7;
  DrawCircles(thick, surface, kWhite);

  const auto circles = surface.Only<Circle>();
  ASSERT_EQ(circles.size(), 50U + 4 * 30U);
  EXPECT_EQ(surface.calls.size(), circles.size()) << "circles only";

  for (std::size_t i = 0; i < 50; ++i) {
    const Circle& got = circles[i];
    EXPECT_EQ(got.x, c.cx);
    EXPECT_EQ(got.y, c.cy);
    EXPECT_NEAR(got.radius, static_cast<float>(i + 1) * c.large_step, 0.01) << i;
    EXPECT_EQ(got.pen, 1);
    EXPECT_EQ(got.colour, kWhite);
  }
  EXPECT_NEAR(circles[49].radius, c.cy, 0.01) << "the outermost touches top and bottom";

  const float centres[4][2] = {{c.cx / 2, c.cy / 2},
                               {c.cx + c.cx / 2, c.cy / 2},
                               {c.cx / 2, c.cy + c.cy / 2},
                               {c.cx + c.cx / 2, c.cy + c.cy / 2}};
  for (std::size_t i = 0; i < 30; ++i) {
    for (std::size_t q = 0; q < 4; ++q) {
      // The quarter sets are interleaved by radius, so i = 2, q = 3 is circle 50 + 8 + 3 = 61.
      const Circle& got = circles[50 + 4 * i + q];
      EXPECT_EQ(got.x, centres[q][0]) << i << "/" << q;
      EXPECT_EQ(got.y, centres[q][1]) << i << "/" << q;
      EXPECT_NEAR(got.radius, static_cast<float>(i + 1) * c.quarter_step, 0.01) << i;
      EXPECT_EQ(got.pen, 1);
    }
  }
  EXPECT_NEAR(circles.back().radius, 3 * c.cy / 8, 0.01) << "three sixteenths of the height";
}

INSTANTIATE_TEST_SUITE_P(Screens, CircleTest, ::testing::ValuesIn(kCases));

}  // namespace
