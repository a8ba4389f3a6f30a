/*
 * Checks the calls that ReDraw makes on a surface for a given PatternState, and which settings
 * SetDefault puts back. A RecordingSurface stores what is drawn as a list of Clear, Line, Box and
 * Circle values, so these tests compare the number, order and arguments of calls, not pixels.
 * ReDrawEveryPattern is used where the painting order itself is under test.
 */
#include "pattern_state.h"

#include <gtest/gtest.h>

#include "recording_surface.h"

namespace {
// Surface sizes are in twips, 15 to a pixel, so this width is 28800.
constexpr float kScreenW = 1920 * 15;
constexpr float kScreenH = 1080 * 15;

TEST(ReDraw, NothingOnOnlyClears) {
  RecordingSurface surface(kScreenW, kScreenH);
  ReDraw(PatternState{}, surface);
  ASSERT_EQ(surface.calls.size(), 1U);
  EXPECT_TRUE(std::holds_alternative<Clear>(surface.calls[0]));
}

TEST(ReDraw, PaintsPatternsInTableOrder) {
  PatternState state;
  state.PatternOn[2] = true;
  state.PatternOn[4] = true;
  // The flags hold no record of the order they were set in, so 2, 4, 3 must still paint as 2, 3,
  // 4.
  state.PatternOn[3] = true;
  RecordingSurface surface(kScreenW, kScreenH);
  ReDrawEveryPattern(state, surface);
  // Rows (horizontal lines) come before columns, and both before any circle.
  const auto lines = surface.Only<Line>();
  ASSERT_FALSE(lines.empty());
  std::size_t first_circle = 0;
  while (!std::holds_alternative<Circle>(surface.calls[first_circle])) ++first_circle;
  // Call 0 is the clear, so the first circle has index 1 + lines.size() when no line follows it.
  EXPECT_EQ(first_circle, 1U + lines.size());
  EXPECT_EQ(lines.front().y1, lines.front().y2);
  EXPECT_EQ(lines.back().x1, lines.back().x2);
}

TEST(ReDraw, SkipsWhatTheFullScreenColourHides) {
  PatternState state;
  for (int k = 1; k <= 6; ++k) state.PatternOn.at(static_cast<std::size_t>(k)) = true;
  state.ColourIndex = 3;
  RecordingSurface surface(kScreenW, kScreenH);
  ReDraw(state, surface);
  ASSERT_EQ(surface.calls.size(), 1U);
  EXPECT_EQ(std::get<Box>(surface.calls[0]), (Box{0, 0, kScreenW, kScreenH, 0x808000}));
}

// The pixel check, the gradients and the levels each hide everything before them.
TEST(ReDraw, DrawsOnlyTheLastPatternThatCoversTheScreen) {
  for (const int last : {7, 8, 9}) {
    PatternState state;
    for (int k = 1; k <= last; ++k) state.PatternOn.at(static_cast<std::size_t>(k)) = true;
    RecordingSurface surface(kScreenW, kScreenH);
    ReDraw(state, surface);
    RecordingSurface alone(kScreenW, kScreenH);
    // Draw is called directly here, so equal lists leave no room for a clear or a hidden pattern
    // ahead of it.
    PatternNumber(last).Draw(state, alone);
    EXPECT_EQ(surface.calls, alone.calls) << last;
  }
}

TEST(ReDraw, KeepsEverythingWhenTheWindowIsLargerThanTheScreen) {
  PatternState state;
  state.PatternOn[1] = true;
  state.PatternOn[6] = true;
  // The window is 150 twips, or 10 pixels, wider than the screen. Pattern 6 fills the screen's
  // area, so the clear and the lines of pattern 1 still show beside it.
  RecordingSurface surface(kScreenW, kScreenH, kScreenW + 150, kScreenH);
  ReDraw(state, surface);
  EXPECT_TRUE(std::holds_alternative<Clear>(surface.calls.front()));
  EXPECT_FALSE(surface.Only<Line>().empty());
}

TEST(SetDefault, ResetsPenAndGridButLeavesPatternsAndColour) {
  PatternState state;
  state.PatternOn[1] = true;
  state.PatternOn[6] = true;
  state.GridCount = 47;
  state.ColourIndex = 9;
  state.PenWidth = 7;
  SetDefault(state);
  EXPECT_EQ(state.PenWidth, 2);
  EXPECT_EQ(state.GridCount, 20);
  EXPECT_TRUE(state.PatternOn[1]);
  EXPECT_TRUE(state.PatternOn[6]);
  EXPECT_EQ(state.ColourIndex, 9);
}
}  // namespace
