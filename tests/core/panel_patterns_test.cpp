// The pixel check, the gradients and the levels promise exact pixels: each is drawn into a
// picture of stale pixels and every pixel compared with the pattern's own definition.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "pattern_state.h"
#include "pattern_table.h"
#include "raster_surface.h"
#include "recording_surface.h"

namespace {
constexpr std::uint32_t kStale = 0xFF123456;

using Generator = void (*)(const PatternState&, DrawingSurface&);
using Expected = std::function<Colour(int x, int y, PixelSize size)>;

Colour Grey(int level) { return static_cast<Colour>(level) * 0x010101U; }

// The step of n across width that column x lies in: the largest i with floor(i * width / n) <= x.
int StepAt(int x, int n, int width) { return (n * (x + 1) - 1) / width; }

// Checks every pixel; reports the first few that differ.
void ExpectPixels(Generator draw, PixelSize size, const Expected& expected) {
  PixelImage image(size);
  image.Fill(kStale);
  RasterSurface surface(size);
  surface.Bind(image.Buffer());
  draw(PatternState{}, surface);
  int wrong = 0;
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const std::uint32_t want = RasterSurface::ToPixel(expected(x, y, size));
      if (image.Pixel(x, y) != want) {
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << image.Pixel(x, y)
                      << ", expected " << want;
        if (++wrong == 5) return;
      }
    }
  }
}

struct PanelCase {
  std::string name;
  Generator draw;
  PixelSize size;
};

Colour PixelCheckAt(int x, int y, PixelSize /*size*/) { return (x + y) % 2 == 0 ? kWhite : kBlack; }

Colour GradientAt(int x, int y, PixelSize size) {
  const int band_height = size.height / 4;
  const int band = band_height == 0 ? 3 : std::min(y / band_height, 3);
  constexpr Colour kChannel[] = {0x010101, 0x000001, 0x000100, 0x010000};
  return static_cast<Colour>(StepAt(x, 256, size.width)) * kChannel[band];
}

Colour LevelAt(int x, int y, PixelSize size) {
  const int patch = StepAt(x, 16, size.width);
  return Grey(y < size.height / 2 ? patch : 240 + patch);
}

Expected ExpectedFor(Generator draw) {
  if (draw == DrawPixelCheck) return PixelCheckAt;
  if (draw == DrawGradients) return GradientAt;
  return LevelAt;
}

// Full HD, odd sizes, and the small ones where steps vanish (under 256 or 16 columns), bands
// take the remainder (a height not divisible by 4) or a half is empty (one row).
const PanelCase kPanelCases[] = {
    {"pixels_1920x1080", DrawPixelCheck, {1920, 1080}},
    {"pixels_1023x767", DrawPixelCheck, {1023, 767}},
    {"pixels_1x1", DrawPixelCheck, {1, 1}},
    {"pixels_2x3", DrawPixelCheck, {2, 3}},
    {"gradients_1920x1080", DrawGradients, {1920, 1080}},
    {"gradients_1023x767", DrawGradients, {1023, 767}},
    {"gradients_256x4", DrawGradients, {256, 4}},
    {"gradients_257x9", DrawGradients, {257, 9}},
    {"gradients_100x7", DrawGradients, {100, 7}},
    {"gradients_1x3", DrawGradients, {1, 3}},
    {"levels_1920x1080", DrawLevels, {1920, 1080}},
    {"levels_1023x767", DrawLevels, {1023, 767}},
    {"levels_17x1", DrawLevels, {17, 1}},
    {"levels_5x2", DrawLevels, {5, 2}},
};

class PanelPatternTest : public testing::TestWithParam<PanelCase> {};

TEST_P(PanelPatternTest, EveryPixelIsAsDefined) {
  const PanelCase& c = GetParam();
  ExpectPixels(c.draw, c.size, ExpectedFor(c.draw));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PanelPatternTest, testing::ValuesIn(kPanelCases),
                         [](const auto& row) { return row.param.name; });

// The definition's own landmarks, independent of the formula above.
TEST(DrawGradients, RampsFromNothingToFullOnEveryRowAtFullHd) {
  PixelImage image({1920, 1080});
  RasterSurface surface(image.Size());
  surface.Bind(image.Buffer());
  DrawGradients(PatternState{}, surface);
  // Top rows of the four bands of 270: grey, red, green, blue.
  const Colour full[] = {0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000};
  for (int band = 0; band < 4; ++band) {
    const int y = band * 270;
    EXPECT_EQ(image.Pixel(0, y), RasterSurface::ToPixel(kBlack)) << band;
    EXPECT_EQ(image.Pixel(1919, y + 269), RasterSurface::ToPixel(full[band])) << band;
    // 7.5 columns a step: step 1 starts at column 7, step 2 at 15.
    EXPECT_EQ(image.Pixel(6, y), image.Pixel(0, y)) << band;
    EXPECT_NE(image.Pixel(7, y), image.Pixel(6, y)) << band;
    EXPECT_EQ(image.Pixel(14, y), image.Pixel(7, y)) << band;
    EXPECT_NE(image.Pixel(15, y), image.Pixel(14, y)) << band;
  }
}

TEST(DrawGradients, EveryStepShowsAtTwoHundredAndFiftySevenColumnsAndTheLastIsFull) {
  PixelImage image({257, 4});
  RasterSurface surface(image.Size());
  surface.Bind(image.Buffer());
  DrawGradients(PatternState{}, surface);
  for (int x = 0; x < 256; ++x) {
    EXPECT_EQ(image.Pixel(x, 0), RasterSurface::ToPixel(Grey(x))) << x;
  }
  EXPECT_EQ(image.Pixel(256, 0), RasterSurface::ToPixel(Grey(255)));
}

TEST(DrawGradients, BelowTwoHundredAndFiftySixColumnsTheStepsThatFitRiseToFull) {
  PixelImage image({100, 4});
  RasterSurface surface(image.Size());
  surface.Bind(image.Buffer());
  DrawGradients(PatternState{}, surface);
  for (int x = 1; x < 100; ++x) {
    EXPECT_GT(image.Pixel(x, 0) & 0xFFU, image.Pixel(x - 1, 0) & 0xFFU) << x;
  }
  EXPECT_EQ(image.Pixel(99, 0), RasterSurface::ToPixel(Grey(255)));
}

// A million one-pixel boxes would take seconds on every frame: the pixel check is one call.
TEST(DrawPixelCheck, IsOneCheckerboardOverTheScreen) {
  RecordingSurface surface(1921 * 15, 1081 * 15, 800 * 15, 600 * 15);
  DrawPixelCheck(PatternState{}, surface);
  ASSERT_EQ(surface.calls.size(), 1U);
  EXPECT_EQ(std::get<Checkerboard>(surface.calls[0]),
            (Checkerboard{0, 0, 1921 * 15, 1081 * 15, kWhite, kBlack}));
}
}  // namespace
