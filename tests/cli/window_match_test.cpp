// vistrel-render's PNG against the picture the program shows for the same state, reached by the
// same keys a user presses on a US keyboard: PatternApp on a fake window of 1920x1080 that
// composes its frames as the X11 back end does.
#include <gtest/gtest.h>

#include <string>

#include "headless_app.h"
#include "png_pixels.h"
#include "run_render.h"
#include "test_files.h"
#include "us_keyboard.h"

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

class WindowMatchTest : public ::testing::TestWithParam<Case> {
 protected:
  void Press(const std::string& chord) { run.app.Key(keyboard.Press(chord)); }

  // The keys that take a freshly started program to the case's state, through the keymap.
  void PressKeysFor(const Case& c) {
    bool colour_screen = false;
    for (const char* p = c.patterns; *p; ++p) {
      if (*p == '6') {
        colour_screen = true;
      } else if (*p >= '1' && *p <= '9') {
        Press(std::string("AE0") + *p);
      }
    }
    // "6" advances the colour before showing it: entry 0 comes round after sixteen presses.
    const int presses = c.colour == 0 ? kPaletteSize : c.colour;
    for (int i = 0; colour_screen && i < presses; ++i) Press("AE06");
    for (int pen = kDefaultPenWidth; pen < c.pen; ++pen) Press("shift+AE12");
    for (int pen = kDefaultPenWidth; pen > c.pen; --pen) Press("AE11");
    for (int grid = kDefaultGridCount; grid < c.grid; ++grid) Press("AD12");
    for (int grid = kDefaultGridCount; grid > c.grid; --grid) Press("AD11");
    // No key at all for the black picture: the hint must go all the same.
    run.app.Click({960, 540});
    run.Idle();
  }

  UsKeyboard keyboard;
  HeadlessApp run{{1920, 1080}};
};

TEST_P(WindowMatchTest, PngEqualsTheWindowPixelForPixel) {
  const Case& c = GetParam();
  PressKeysFor(c);
  ASSERT_EQ(run.app.State().State().PenWidth, c.pen);
  ASSERT_EQ(run.app.State().State().GridCount, c.grid);
  ASSERT_FALSE(run.app.State().HintVisible());

  TemporaryDirectory dir;
  ASSERT_TRUE(dir.valid());
  const RenderRun render = RunVistrelRender(
      {"--size", "1920x1080", "--patterns", c.patterns, "--pen", std::to_string(c.pen), "--grid",
       std::to_string(c.grid), "--color", std::to_string(c.colour), "-o", "picture.png"},
      dir.path().string());
  ASSERT_EQ(render.status, 0) << render.err;
  const PixelImage& shown = run.window.Shown();
  EXPECT_TRUE(
      SamePixels(DecodePng(ReadFile(dir.Path("picture.png"))),
                 {reinterpret_cast<const std::uint8_t*>(shown.Data()), shown.Size().width * 4,
                  shown.Size().width, shown.Size().height, shown.Order()}));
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
