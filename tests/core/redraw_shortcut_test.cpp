// ReDraw skips patterns that a later one hides and may draw over the old picture without
// clearing it first. Whatever it skips, the pixels must come out exactly as when every enabled
// pattern is drawn in turn over a cleared image.
#include <gtest/gtest.h>

#include <string>

#include "pattern_state.h"
#include "pixel_difference.h"
#include "raster_surface.h"

namespace {
struct Geometry {
  const char* name;
  PixelSize window;
  PixelSize screen;
};

// Widths and heights that divide by neither 16 bars nor most grid densities; and windows
// smaller and larger than the screen, where the bars and the fill may not cover everything.
const Geometry kGeometries[] = {
    {"laptop_1366x768", {1366, 768}, {1366, 768}},
    {"odd_1023x767", {1023, 767}, {1023, 767}},
    {"window_smaller_than_screen", {401, 299}, {515, 386}},
    {"window_larger_than_screen", {515, 386}, {401, 299}},
};

struct Settings {
  std::int16_t pen;
  std::int16_t grid;
  std::int16_t colour;
};

const Settings kSettings[] = {{1, 2, 0}, {2, 20, 9}, {7, 37, 15}, {10, 60, 4}};

// Pixels left over from an earlier picture: anything the shortcut forgets to paint shows.
constexpr std::uint32_t kStale = 0xFF123456;

void Draw(const Geometry& g, const PatternState& state, bool shortcut, PixelImage& image) {
  image.Fill(kStale);
  RasterSurface surface(g.screen);
  surface.Bind(image.Buffer());
  if (shortcut) {
    ReDraw(state, surface);
  } else {
    ReDrawEveryPattern(state, surface);
  }
}

class RedrawShortcutTest : public testing::TestWithParam<Geometry> {};

TEST_P(RedrawShortcutTest, SameAsDrawingEveryPattern) {
  const Geometry& g = GetParam();
  PixelImage want(g.window);
  PixelImage got(g.window);
  int mismatches = 0;
  for (const Settings& s : kSettings) {
    for (unsigned mask = 0; mask < 1U << kPatternCount; ++mask) {
      PatternState state;
      for (int k = 1; k <= kPatternCount; ++k) {
        state.PatternOn.at(static_cast<std::size_t>(k)) = (mask >> (k - 1)) & 1U;
      }
      state.GridCount = s.grid;
      state.ColourIndex = s.colour;
      state.PenWidth = s.pen;
      Draw(g, state, false, want);
      Draw(g, state, true, got);
      if (got != want) {
        ADD_FAILURE() << "patterns mask " << mask << " (bit k-1 = pattern k), pen " << s.pen
                      << ", grid " << s.grid << ", colour " << s.colour << ": "
                      << FirstDifference(got, want);
        if (++mismatches == 5) return;  // enough to see the pattern of the fault
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Geometries, RedrawShortcutTest, testing::ValuesIn(kGeometries),
                         [](const testing::TestParamInfo<Geometry>& param) {
                           return std::string(param.param.name);
                         });
}  // namespace
