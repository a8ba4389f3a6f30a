/*
 * Checks the sixteen-entry palette and the two patterns that paint with it, using a surface that
 * records calls. The bars and the full-screen fill are compared with PaletteColour or with literal
 * colours, so the palette test is what anchors the expected bar colours.
 */
#include <gtest/gtest.h>

#include "palette_colour.h"
#include "pattern_state.h"
#include "pattern_table.h"
#include "recording_surface.h"

namespace {
// Blue is the highest of the three bytes: entry 1, 0x800000, is dark blue and entry 4, 0x000080,
// is dark red.
TEST(PaletteColour, ClassicSixteenInOrderAsBlueGreenRed) {
  const Colour expected[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                              0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                              0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (std::int16_t i = 0; i < 16; ++i) EXPECT_EQ(PaletteColour(i), expected[i]) << i;
}

struct BarCase {
  int width_px, height_px;
  // A sixteenth of the screen's width: 1366 * 15 / 16 = 1280.625, which a float holds exactly, so
  // the edges can be compared without a tolerance.
  float bar_width;  // twips
};

class ColourBarsTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(ColourBarsTest, SixteenBarsEdgeToEdgeInPaletteOrder) {
  const BarCase& c = GetParam();
  const auto sw = static_cast<float>(c.width_px * 15);
  const auto sh = static_cast<float>(c.height_px * 15);
  RecordingSurface surface(sw, sh);
  DrawColourBars(PatternState{}, surface);
  const auto boxes = surface.Only<Box>();
  ASSERT_EQ(boxes.size(), 16U);
  EXPECT_EQ(surface.calls.size(), 16U) << "boxes only";
  for (std::size_t i = 0; i < 16; ++i) {
    // Each bar starts exactly where the one before ended; a differently rounded edge would fail
    // here.
    const float left = static_cast<float>(i) * c.bar_width;
    EXPECT_EQ(boxes[i], (Box{left, 0, left + c.bar_width, sh,
                             PaletteColour(static_cast<std::int16_t>(i))}))
        << i;
  }
  EXPECT_EQ(boxes.front().x1, 0);
  EXPECT_EQ(boxes.back().x2, sw) << "the bright white bar ends on the right edge";
  EXPECT_EQ(boxes.back().colour, kWhite);
}

INSTANTIATE_TEST_SUITE_P(Screens, ColourBarsTest,
                         ::testing::Values(BarCase{1920, 1080, 1800}, BarCase{1024, 768, 960},
                                           BarCase{1366, 768, 1280.625F}));

TEST(DrawFullScreenColour, FillsTheScreenWithTheSelectedEntry) {
  // Entry 0 is included because black must still be painted as a box, not left out as if nothing
  // were selected.
  const std::pair<std::int16_t, Colour> cases[] = {{0, 0x000000}, {1, 0x800000}, {15, 0xFFFFFF}};
  for (const auto& [index, colour] : cases) {
    RecordingSurface surface(28800, 16200);
    PatternState state;
    state.ColourIndex = index;
    DrawFullScreenColour(state, surface);
    ASSERT_EQ(surface.calls.size(), 1U);
    EXPECT_EQ(std::get<Box>(surface.calls[0]), (Box{0, 0, 28800, 16200, colour})) << index;
  }
}
}  // namespace
