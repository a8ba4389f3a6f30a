/*
 * Runs the row, column and full grid patterns over several screen sizes and division counts, and
 * checks the recorded lines one by one. The fixture turns each case into a state and a recording
 * surface of matching size. Both border lines come before the inner ones in each direction, and
 * the tests index the recorded lines on that basis.
 */
#include <gtest/gtest.h>

#include "pattern_state.h"
#include "pattern_table.h"
#include "recording_surface.h"

namespace {
struct GridCase {
  int width_px, height_px;  // the screen, which the window covers
  std::int16_t n;
  float row_height;    // twips
  float column_width;  // twips
};

// 15 twips per pixel: 1920x1080 is 28800x16200 twips, 1024x768 is 15360x11520.
const GridCase kGridCases[] = {
    {1024, 768, 2, 5760, 7680},
    {1024, 768, 20, 576, 768},
    {1024, 768, 60, 192, 256},
    {1920, 1080, 2, 8100, 14400},
    {1920, 1080, 20, 810, 1440},
    {1920, 1080, 60, 270, 480},
    {1366, 768, 7, 11520.0F / 7, 20490.0 / 7},
};

class GridTest : public ::testing::TestWithParam<GridCase> {
 protected:
  // The pen is left at its default, which is why the row and column tests expect lines of width 2.
  GridTest()
      : surface(static_cast<float>(GetParam().width_px * 15),
                static_cast<float>(GetParam().height_px * 15)) {
    state.GridCount = GetParam().n;
  }
  float W() const { return surface.WindowWidth(); }
  float H() const { return surface.WindowHeight(); }

  PatternState state;
  RecordingSurface surface;
};

TEST_P(GridTest, RowsAreBordersThenEveryNthOfTheScreenHeight) {
  DrawRows(state, surface, kWhite);
  const auto lines = surface.Only<Line>();
  // Two borders plus n lines: n = 20 gives 22. The nth line falls on the far border, so that edge
  // is drawn twice.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(GetParam().n + 2));
  EXPECT_EQ(lines[0], (Line{0, 0, W(), 0, kWhite, 2}));
  EXPECT_EQ(lines[1], (Line{0, H(), W(), H(), kWhite, 2}));
  for (int k = 1; k <= GetParam().n; ++k) {
    const float y = static_cast<float>(k) * GetParam().row_height;
    EXPECT_EQ(lines[static_cast<std::size_t>(k + 1)], (Line{0, y, W(), y, kWhite, 2})) << k;
  }
  EXPECT_FLOAT_EQ(lines.back().y1, H()) << "the last row lies on the bottom edge";
}

TEST_P(GridTest, ColumnsAreBordersThenEveryNthOfTheWindowWidth) {
  DrawColumns(state, surface, kWhite);
  const auto lines = surface.Only<Line>();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(GetParam().n + 2));
  EXPECT_EQ(lines[0], (Line{0, 0, 0, H(), kWhite, 2}));
  EXPECT_EQ(lines[1], (Line{W(), 0, W(), H(), kWhite, 2}));
  for (int k = 1; k <= GetParam().n; ++k) {
    // 20490 / 7 has no exact float value, so the product is formed in double and compared within
    // 0.01 twips, far less than a pixel.
    const auto x = static_cast<float>(k * static_cast<double>(GetParam().column_width));
    EXPECT_NEAR(lines[static_cast<std::size_t>(k + 1)].x1, x, 0.01) << k;
    // The two ends are compared exactly, without the tolerance: a column that leaned even slightly
    // would no longer be vertical.
    EXPECT_EQ(lines[static_cast<std::size_t>(k + 1)].x1, lines[static_cast<std::size_t>(k + 1)].x2);
  }
  EXPECT_NEAR(lines.back().x1, W(), 0.01) << "the last column reaches the right edge";
}

TEST_P(GridTest, FullGridIsRowsThenColumnsWithThePensWidth) {
  state.PenWidth = 7;
  DrawGrid(state, surface, 0x123456);
  const auto lines = surface.Only<Line>();
  const auto n = static_cast<std::size_t>(GetParam().n);
  // Each direction gives n + 2 lines, so n = 7 makes 18: indices 0 to 8 are rows and 9 to 17 are
  // columns.
  ASSERT_EQ(lines.size(), 2 * n + 4);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].pen, 7);
    EXPECT_EQ(lines[i].colour, 0x123456U);
    // A column runs from 0 to the full height, so its y values differ; the equality therefore has
    // to flip exactly at index n + 2.
    EXPECT_EQ(i < n + 2, lines[i].y1 == lines[i].y2) << "rows first, then columns: " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, GridTest, ::testing::ValuesIn(kGridCases));
}  // namespace
