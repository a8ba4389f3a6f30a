/*
 * Sends keys to the window and compares its picture, pixel for pixel, with one drawn from a
 * hand-written PatternState. Both have the screen's size. The state builds up from key to key
 * within a test, so each expectation includes what earlier keys left behind.
 */
#include <gtest/gtest.h>

#include "palette_colour.h"
#include "qimage_pixels.h"
#include "raster_surface.h"
#include "window_fixture.h"

namespace {
// The window's picture after keys, against the same state drawn on a plain image.
class ComposedPictureTest : public WindowTest {
 protected:
  void Keys(const char* keys) {
    for (const char* k = keys; *k; ++k) window->HandleKey(Typed(*k));
  }
  // Switches pattern k off again. It goes in as a key code with a modifier, not as a typed
  // character.
  void ShiftDigit(int k) { window->HandleKey(Untyped(static_cast<std::int16_t>('0' + k), 1)); }

  QImage Expected(const PatternState& state) const {
    const QSize size = window->screen()->geometry().size();
    // QImage does not clear its pixels, so a match relies on ReDrawEveryPattern painting the whole
    // surface, black parts included.
    QImage image(size, QImage::Format_RGB32);
    RasterSurface surface(PixelSizeOf(size));
    surface.Bind(PixelsOf(image));
    ReDrawEveryPattern(state, surface);
    return image;
  }
  static PatternState On(std::initializer_list<int> patterns, std::int16_t colour = 0) {
    PatternState s;
    for (int k : patterns) s.PatternOn[static_cast<std::size_t>(k)] = true;
    s.ColourIndex = colour;
    return s;
  }
  // Compares the full value with alpha; qRgb and an RGB32 image both give it as opaque.
  static int Count(const QImage& image, QRgb pixel) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == pixel;
    return n;
  }
};

TEST_F(ComposedPictureTest, BarsHideGridAndCirclesAndTheFillHidesEverything) {
  Keys("14");
  const QImage grid_and_circles = window->Picture();
  EXPECT_EQ(grid_and_circles, Expected(On({1, 4})));
  EXPECT_GT(Count(grid_and_circles, qRgb(255, 255, 255)), 1000);

  Keys("5");
  EXPECT_EQ(window->Picture(), Expected(On({5}))) << "the bars cover everything before them";

  Keys("6");
  const QImage fill = window->Picture();
  EXPECT_EQ(Count(fill, qRgb(0, 0, 128)), fill.width() * fill.height()) << "entry 1, blue";

  ShiftDigit(6);
  // Switching the fill off uncovers the patterns below, but the colour index stays at the 1 that
  // key 6 left.
  EXPECT_EQ(window->Picture(), Expected(On({1, 4, 5}, 1)));
  ShiftDigit(5);
  EXPECT_EQ(window->Picture(), Expected(On({1, 4}, 1))) << "the grid and circles come back";
}

TEST_F(ComposedPictureTest, PenAndDensityReachThePicture) {
  Keys("2+++]]");
  EXPECT_EQ(window->Picture(), Expected([] {
              PatternState s = On({2});
              s.GridCount = 22;
              s.PenWidth = 5;
              return s;
            }()));
  // Brings pen and density back to their defaults while pattern 2 stays on.
  Keys("d");
  EXPECT_EQ(window->Picture(), Expected(On({2})));
}

TEST_F(ComposedPictureTest, NothingOnIsBlackAndABurstOfKeysIsOneFrame) {
  const int frames = window->FramesRendered();
  Keys("1234");
  // The four keys came without the event loop running between them, so their redraws merge into
  // one frame here.
  QCoreApplication::processEvents();
  EXPECT_EQ(window->FramesRendered(), frames + 1);
  for (int k = 1; k <= 4; ++k) ShiftDigit(k);
  const QImage black = window->Picture();
  EXPECT_EQ(Count(black, qRgb(0, 0, 0)), black.width() * black.height());
}
}  // namespace
