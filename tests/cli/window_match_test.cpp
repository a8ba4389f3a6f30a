// vistrel-render's PNG against the real window's picture for the same state, reached by the
// same keys a user presses. The screen is 1920x1080: ctest configures the offscreen platform so.
#include <string>

#include "png_pixels.h"
#include "run_render.h"
#include "test_files.h"
#include "window_fixture.h"

namespace {
struct Case {
  const char* patterns;  // as given to --patterns
  int pen = 2;
  int grid = 20;
  int colour = 0;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << "patterns " << c.patterns << ", pen " << c.pen << ", grid " << c.grid << ", colour "
      << c.colour;
}

class WindowMatchTest : public WindowTest, public ::testing::WithParamInterface<Case> {
 protected:
  // The keys that take a freshly started window to the case's state.
  void PressKeysFor(const Case& c) {
    bool colour_screen = false;
    for (const char* p = c.patterns; *p; ++p) {
      if (*p == '6') {
        colour_screen = true;
      } else if (*p != ',') {
        window->HandleKey(Typed(static_cast<std::int16_t>(*p)));
      }
    }
    // "6" advances the colour before showing it: entry 0 comes round after sixteen presses.
    const int presses = c.colour == 0 ? kPaletteSize : c.colour;
    for (int i = 0; colour_screen && i < presses; ++i) window->HandleKey(Typed('6'));
    for (int pen = kDefaultPenWidth; pen < c.pen; ++pen) window->HandleKey(Typed('+'));
    for (int pen = kDefaultPenWidth; pen > c.pen; --pen) window->HandleKey(Typed('-'));
    for (int grid = kDefaultGridCount; grid < c.grid; ++grid) window->HandleKey(Typed(']'));
    for (int grid = kDefaultGridCount; grid > c.grid; --grid) window->HandleKey(Typed('['));
    window->Click();  // no key at all for the black picture: the hint must go all the same
  }
};

TEST_P(WindowMatchTest, PngEqualsTheWindowPixelForPixel) {
  const Case& c = GetParam();
  PressKeysFor(c);
  ASSERT_EQ(window->State().PenWidth, c.pen);
  ASSERT_EQ(window->State().GridCount, c.grid);
  const QImage shown = window->Picture();
  ASSERT_EQ(shown.size(), QSize(1920, 1080))
      << "the screen must be 1920x1080: run through ctest, which configures it";

  TemporaryDirectory dir;
  ASSERT_TRUE(dir.valid());
  const RenderRun run = RunVistrelRender(
      {"--size", "1920x1080", "--patterns", c.patterns, "--pen", std::to_string(c.pen), "--grid",
       std::to_string(c.grid), "--color", std::to_string(c.colour), "-o", "picture.png"},
      dir.path().string());
  ASSERT_EQ(run.status, 0) << run.err;
  // RGB32: B, G, R and an unused byte in memory, on the little-endian machines Vistrel runs on.
  const QImage rgb32 = shown.convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(SamePixels(DecodePng(ReadFile(dir.Path("picture.png"))),
                         {rgb32.constBits(), rgb32.bytesPerLine(), rgb32.width(), rgb32.height(),
                          ChannelOrder::kBgra}));
}

INSTANTIATE_TEST_SUITE_P(
    EachPatternAloneAndCombined, WindowMatchTest,
    ::testing::Values(Case{"1"}, Case{"2"}, Case{"3"}, Case{"4"}, Case{"5"}, Case{"6", 2, 20, 1},
                      Case{"6", 2, 20, 0}, Case{"none"},
                      // Settings away from the start values, where rounding differs most.
                      Case{"1", 7, 37}, Case{"2,3", 1, 60}, Case{"3,2", 10, 2},
                      Case{"4,1", 5, 7},    // circles stay 1 pixel wide over a wide grid
                      Case{"1,4,5", 9, 3},  // bars cover everything before them
                      Case{"2,6", 4, 11, 12}, Case{"6,5", 2, 20, 14}));
}  // namespace
