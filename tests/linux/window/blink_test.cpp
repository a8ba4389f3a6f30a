/*
 * Checks the hint's blink through the window: its timer, its end by ticks or by a click, and its
 * pixels. Ticks are made by calling the tick handler directly, so no test waits out the 800 ms
 * interval. Three ticks end the blink; a click at any phase before that must end it too.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "qimage_pixels.h"
#include "text_overlay.h"
#include "window_fixture.h"

namespace {
// The window drives the blink with a real timer.
using BlinkTest = WindowTest;

TEST_F(BlinkTest, WindowTicksStopTheTimerAtTheEnd) {
  for (int tick = 1; tick <= 3; ++tick) {
    ASSERT_TRUE(window->BlinkTimer().isActive()) << tick;
    window->OnBlinkTick();
  }
  EXPECT_FALSE(window->BlinkTimer().isActive());
  EXPECT_FALSE(window->Blink().HintVisible());
}

TEST_F(BlinkTest, TimerStartsWhenShownWithItsInterval) {
  EXPECT_TRUE(window->BlinkTimer().isActive());
  EXPECT_EQ(window->BlinkTimer().interval(), 800);
  EXPECT_TRUE(window->Blink().Running());
}

TEST_F(BlinkTest, ClickDuringEachPhaseRemovesTheHintForGood) {
  for (int ticks_before_click = 0; ticks_before_click < 3; ++ticks_before_click) {
    // Each pass needs a blink that the previous pass's click has not ended, so the fixture is set
    // up anew.
    SetUp();
    SCOPED_TRACE(ticks_before_click);
    for (int i = 0; i < ticks_before_click; ++i) window->OnBlinkTick();
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(window->Blink().HintVisible());
    // After one tick the hint is already hidden, so in that pass it is the stopped timer that
    // shows the click worked.
    EXPECT_FALSE(window->BlinkTimer().isActive());
  }
}

TEST_F(BlinkTest, HintIsCentredRedOnBlackAndLeavesNoTrace) {
  const QImage shown = window->Picture();
  const QRect strip = window->HintRect();
  EXPECT_EQ(strip.left(), 0);
  EXPECT_EQ(strip.width(), window->screen()->geometry().width());
  EXPECT_NEAR(strip.center().y(), window->screen()->geometry().height() / 2, 1);

  int red = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      const QRgb p = shown.pixel(x, y);
      // Pure red is counted and must lie inside the strip; darker reds, as on smoothed glyph
      // edges, pass as long as green and blue are 0.
      if (p == qRgb(255, 0, 0)) {
        ++red;
        EXPECT_TRUE(strip.contains(x, y)) << x << "," << y;
      } else {
        ASSERT_EQ(qGreen(p), 0) << "only red and black, at " << x << "," << y;
        ASSERT_EQ(qBlue(p), 0) << "only red and black, at " << x << "," << y;
      }
    }
  }
  // Without this an entirely black picture would pass the loop above.
  EXPECT_GT(red, 100);
  // The hint is the core's, pixel for pixel: what vistrel-render --hint draws.
  QImage expected(shown.size(), QImage::Format_RGB32);
  // A new QImage holds uninitialised pixels, so it is blacked before the overlay is painted on it.
  expected.fill(Qt::black);
  TextOverlay overlay;
  overlay.SetPicture(PixelSizeOf(expected.size()), 1.0);
  overlay.Paint(PixelsOf(expected), {});
  // QImage's == treats different formats as unequal, hence the conversion to one format first.
  EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), expected);

  window->Click();
  const QImage gone = window->Picture();
  QImage black(gone.size(), gone.format());
  black.fill(Qt::black);
  EXPECT_EQ(gone.convertToFormat(QImage::Format_RGB32),
            black.convertToFormat(QImage::Format_RGB32));
  EXPECT_EQ(window->RedrawRequests(), 0) << "hiding the hint is not a redraw";
}
}  // namespace
