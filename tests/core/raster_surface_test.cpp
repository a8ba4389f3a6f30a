/*
 * Checks the pixels that RasterSurface writes into the image it is bound to, mostly by comparing
 * them with a rule worked out separately in the test. The fixture binds a 100 by 80 image and
 * clears it to black, so a lit pixel is one that differs from kOff. Shapes are passed in twips, by
 * multiplying with kT, while expected rows, columns and distances are in pixels. Two tests build
 * surfaces of their own, one for the channel order of the buffer and one for a surface with
 * nothing bound.
 */
#include "raster_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

namespace {
constexpr int kW = 100;
constexpr int kH = 80;
constexpr float kT = RasterSurface::kTwipsPerPixel;
const std::uint32_t kOn = RasterSurface::ToPixel(kWhite);
const std::uint32_t kOff = RasterSurface::ToPixel(kBlack);

class RasterTest : public ::testing::Test {
 protected:
  RasterTest() : image({kW, kH}), surface({kW, kH}) {
    // The binding has to come first: an unbound surface ignores ClearImage, and the image would
    // not be set to black.
    surface.Bind(image.Buffer());
    surface.ClearImage();
  }

  std::set<int> RowsLitInColumn(int x) const {
    std::set<int> rows;
    for (int y = 0; y < kH; ++y) {
      if (image.Pixel(x, y) != kOff) rows.insert(y);
    }
    return rows;
  }
  std::set<int> ColumnsLitInRow(int y) const {
    std::set<int> cols;
    for (int x = 0; x < kW; ++x) {
      if (image.Pixel(x, y) != kOff) cols.insert(x);
    }
    return cols;
  }
  // Counts lit pixels in the whole picture. Together with a check of the outer rows or columns, it
  // reveals stray pixels in between.
  int Lit() const {
    int n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) n += image.Pixel(x, y) != kOff;
    return n;
  }

  // Declared before surface, so it is destroyed after it and the bound buffer lasts as long as the
  // surface does.
  PixelImage image;
  RasterSurface surface;
};

// Both ends are included: Range(39, 40) holds two numbers.
std::set<int> Range(int first, int last) {
  std::set<int> s;
  for (int i = first; i <= last; ++i) s.insert(i);
  return s;
}

TEST_F(RasterTest, SizesAreTwipsAtFifteenPerPixel) {
  EXPECT_EQ(surface.WindowWidth(), kW * kT);
  EXPECT_EQ(surface.WindowHeight(), kH * kT);
  // The screen size is set apart from the window size, which comes from the bound buffer.
  surface.SetScreenSize({1920, 1080});
  EXPECT_EQ(surface.ScreenWidth(), 28800);
  EXPECT_EQ(surface.ScreenHeight(), 16200);
}

TEST_F(RasterTest, ClearImageTurnsEveryPixelBlack) {
  image.Fill(RasterSurface::ToPixel(0x1EC80A));
  surface.ClearImage();
  EXPECT_EQ(Lit(), 0);
}

struct PenCase {
  std::int16_t pen;
  float at_px;        // where the line lies
  std::set<int> lit;  // rows (or columns) it covers
};

// The first row is the line's pixel less half the pen, rounded down: pen 10 at 40 covers 35 to 44,
// pen 2 covers 39 and 40. At 0 the part off the picture is cut away, so pen 3 keeps rows 0 and 1
// of -1 to 1.
const PenCase kPenCases[] = {
    {1, 40, Range(40, 40)},
    {2, 40, Range(39, 40)},
    {10, 40, Range(35, 44)},
    {1, 40.6F, Range(40, 40)},
    {3, 0, Range(0, 1)},
    {2, 0, Range(0, 0)},
    // On the far edge a line keeps its last row on screen.
    {1, kH, Range(kH - 1, kH - 1)},
    {2, kH, Range(kH - 1, kH - 1)},
};

TEST_F(RasterTest, HorizontalLinesCoverPenWidthRowsAcrossTheWholeWidth) {
  for (const PenCase& c : kPenCases) {
    SCOPED_TRACE(::testing::Message() << "pen " << c.pen << " at " << c.at_px);
    surface.ClearImage();
    surface.DrawLine(0, c.at_px * kT, kW * kT, c.at_px * kT, kWhite, c.pen);
    EXPECT_EQ(RowsLitInColumn(0), c.lit);
    EXPECT_EQ(RowsLitInColumn(kW - 1), c.lit);
    EXPECT_EQ(Lit(), static_cast<int>(c.lit.size()) * kW);
  }
}

TEST_F(RasterTest, VerticalLinesCoverPenWidthColumnsDownTheWholeHeight) {
  for (const PenCase& c : kPenCases) {
    if (c.at_px == kH) continue;  // that case is about the bottom edge
    SCOPED_TRACE(::testing::Message() << "pen " << c.pen << " at " << c.at_px);
    surface.ClearImage();
    surface.DrawLine(c.at_px * kT, 0, c.at_px * kT, kH * kT, kWhite, c.pen);
    EXPECT_EQ(ColumnsLitInRow(0), c.lit);
    EXPECT_EQ(ColumnsLitInRow(kH - 1), c.lit);
    EXPECT_EQ(Lit(), static_cast<int>(c.lit.size()) * kH);
  }
  surface.ClearImage();
  // Column 100 does not exist, so the line is kept in column 99, as rows are at the bottom edge.
  surface.DrawLine(kW * kT, 0, kW * kT, kH * kT, kWhite, 1);
  EXPECT_EQ(ColumnsLitInRow(5), Range(kW - 1, kW - 1)) << "right edge stays visible";
}

TEST_F(RasterTest, FillBoxCoversTheHalfOpenPixelRectangleInItsColour) {
  // Corners given either way round; 0x0000FF is pure red in blue-green-red order.
  surface.FillBox(30 * kT, 20 * kT, 10 * kT, 10 * kT, 0x0000FF);
  int red = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      // The lower edges belong to the box and the upper ones do not: 20 columns by 10 rows, 200
      // pixels.
      const bool inside = x >= 10 && x < 30 && y >= 10 && y < 20;
      EXPECT_EQ(image.Pixel(x, y), inside ? RasterSurface::ToPixel(0x0000FF) : kOff)
          << x << "," << y;
      red += inside;
    }
  }
  EXPECT_EQ(red, 200);
}

// The parity is the picture's, not the box's: a box from an odd corner starts with `odd`.
TEST_F(RasterTest, FillCheckerboardAlternatesSinglePixelsInsideTheBox) {
  const Colour even = 0x0000FF;
  const Colour odd = 0x00FF00;
  // The box starts at pixel 11,6, whose sum 17 is odd, so its first pixel has the colour `odd`.
  surface.FillCheckerboard(30 * kT, 20 * kT, 11 * kT, 6 * kT, even, odd);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const bool inside = x >= 11 && x < 30 && y >= 6 && y < 20;
      const Colour want = (x + y) % 2 == 0 ? even : odd;
      ASSERT_EQ(image.Pixel(x, y), inside ? RasterSurface::ToPixel(want) : kOff) << x << "," << y;
    }
  }
  surface.FillCheckerboard(-1e6F, -1e6F, 1e6F, 1e6F, kWhite, kWhite);
  EXPECT_EQ(Lit(), kW * kH) << "clipped to the picture";
}

TEST_F(RasterTest, AdjacentBoxesOnFractionalEdgesLeaveNoGap) {
  // One box is 100 / 7, about 14.29 pixels wide. Neighbours compute their common edge with the
  // same expression, so both round it to the same pixel.
  const float w = kW * kT / 7;  // not a whole number of pixels
  for (int i = 0; i < 7; ++i) {
    surface.FillBox(static_cast<float>(i) * w, 0, static_cast<float>(i + 1) * w, kH * kT,
                    i % 2 ? 0x00FF00 : 0xFF0000);
  }
  EXPECT_EQ(Lit(), kW * kH);
}

TEST_F(RasterTest, CircleAtPenOneIsAOnePixelRingAroundTheCentre) {
  for (const std::int16_t pen : {1, 3}) {
    SCOPED_TRACE(pen);
    surface.ClearImage();
    const double cx = 50, cy = 40, r = 25;
    surface.DrawCircle(static_cast<float>(cx * kT), static_cast<float>(cy * kT),
                       static_cast<float>(r * kT), kWhite, pen);
    int lit = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        // A pixel belongs to the ring by the distance of its centre, the inner limit included and
        // the outer one not: 24.5 to 25.5 for pen 1, 23.5 to 26.5 for pen 3.
        const bool ring = d >= r - pen / 2.0 && d < r + pen / 2.0;
        ASSERT_EQ(image.Pixel(x, y) == kOn, ring) << x << "," << y << " d=" << d;
        lit += ring;
      }
    }
    // The ring is closed: about its circumference times the pen width.
    EXPECT_NEAR(lit, 2 * M_PI * r * pen, 2 * M_PI * r * pen * 0.1);
  }
}

TEST_F(RasterTest, DrawingPartlyOutsideIsClippedNotACrash) {
  surface.DrawLine(-500 * kT, 5 * kT, 500 * kT, 5 * kT, kWhite, 10);
  // 1e9 twips is about 67 million pixels, far past the picture at both ends. The box at 200 pixels
  // and the circle of radius 1e6 twips around the corner light nothing, so the count below rests
  // on the other shapes.
  surface.DrawLine(-1e9F, -1e9F, 1e9F, 1e9F, kWhite, 10);
  surface.FillBox(-1e6F, -1e6F, 5 * kT, 5 * kT, kWhite);
  surface.FillBox(200 * kT, 200 * kT, 300 * kT, 300 * kT, kWhite);
  surface.DrawCircle(0, 0, 1e6F, kWhite, 10);
  surface.DrawCircle(-50 * kT, 40 * kT, 60 * kT, kWhite, 10);
  EXPECT_GT(Lit(), 0);
  EXPECT_EQ(image.Size(), (PixelSize{kW, kH}));
}

struct SlantedCase {
  double x1, y1, x2, y2;  // pixels
  std::int16_t pen;
};

// The last case starts and ends outside the picture. Keep new cases off exact ties: the surface
// receives floats and the test computes in doubles, so a pixel centre exactly on a limit could be
// decided by rounding.
const SlantedCase kSlantedCases[] = {
    {10.3, 5.7, 90.1, 70.2, 1}, {10.3, 5.7, 90.1, 70.2, 4}, {3.1, 70.6, 97.2, 60.3, 1},
    {3.1, 70.6, 97.2, 60.3, 7}, {50.4, 2.2, 47.9, 77.7, 2}, {-30.5, 90.2, 130.1, -12.3, 3},
};

// Every pixel whose centre lies less than half a pen width from the line, between its ends.
TEST_F(RasterTest, SlantedLinesCoverThePixelsWithinHalfAPenOfTheSegment) {
  for (const SlantedCase& c : kSlantedCases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2
                                      << ") pen " << c.pen);
    surface.ClearImage();
    surface.DrawLine(static_cast<float>(c.x1 * kT), static_cast<float>(c.y1 * kT),
                     static_cast<float>(c.x2 * kT), static_cast<float>(c.y2 * kT), kWhite, c.pen);
    const double dx = c.x2 - c.x1;
    const double dy = c.y2 - c.y1;
    const double length = std::hypot(dx, dy);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const double px = x + 0.5 - c.x1;
        const double py = y + 0.5 - c.y1;
        // The dot product gives the distance along the line and the cross product the distance
        // from it. Limiting `along` to the length means the ends are cut square, with no cap
        // beyond them.
        const double along = (px * dx + py * dy) / length;
        const double across = std::abs(px * dy - py * dx) / length;
        const bool on = along > 0 && along < length && across < c.pen / 2.0;
        ASSERT_EQ(image.Pixel(x, y) == kOn, on) << x << "," << y;
      }
    }
  }
}

TEST_F(RasterTest, SlantedPenOfOneIsAThinPathWithoutGaps) {
  surface.DrawLine(0, 0, 60 * kT, 60 * kT, kWhite, 1);
  for (int y = 0; y < 60; ++y) {
    // Centres of the pixels y,y lie on the diagonal. Those next to them are about 0.71 pixels
    // away, more than half a pen, so one pixel is lit in a row.
    EXPECT_EQ(ColumnsLitInRow(y), Range(y, y)) << y;
  }
  surface.ClearImage();
  surface.DrawLine(2 * kT, 10.2F * kT, 97 * kT, 41.9F * kT, kWhite, 1);
  for (int x = 3; x < 96; ++x) {
    const std::set<int> rows = RowsLitInColumn(x);
    EXPECT_GE(rows.size(), 1U) << x;
    EXPECT_LE(rows.size(), 2U) << x;
  }
}

TEST(RasterSurface, PixelsLieInTheBuffersChannelOrder) {
  for (const ChannelOrder order : {ChannelOrder::kBgra, ChannelOrder::kRgba}) {
    for (const bool checkerboard : {false, true}) {
      PixelImage image({4, 2}, order);
      RasterSurface surface({4, 2});
      surface.Bind(image.Buffer());
      // Red 0x20, green 0x40, blue 0x80; pixel 5 is (1, 1), an even one.
      if (checkerboard) {
        surface.FillCheckerboard(0, 0, 4 * kT, 2 * kT, 0x804020, kWhite);
      } else {
        surface.FillBox(0, 0, 4 * kT, 2 * kT, 0x804020);
      }
      unsigned char bytes[4];
      // Copied as bytes, so the comparison does not depend on how the machine orders a 32-bit
      // value. Red and blue change places between the two orders; green and the final 0xFF stay.
      std::memcpy(bytes, image.Data() + 5, 4);
      const unsigned char want_bgra[4] = {0x80, 0x40, 0x20, 0xFF};
      const unsigned char want_rgba[4] = {0x20, 0x40, 0x80, 0xFF};
      EXPECT_EQ(std::memcmp(bytes, order == ChannelOrder::kBgra ? want_bgra : want_rgba, 4), 0)
          << static_cast<int>(order) << (checkerboard ? " checkerboard" : " box");
    }
  }
}

TEST_F(RasterTest, UnboundSurfaceDrawsNothingAndReportsNoWindow) {
  RasterSurface unbound({10, 10});
  unbound.ClearImage();
  unbound.DrawLine(0, 0, 150, 150, kWhite, 2);
  unbound.FillBox(0, 0, 150, 150, kWhite);
  unbound.DrawCircle(75, 75, 30, kWhite, 1);
  unbound.FillCheckerboard(0, 0, 150, 150, kWhite, kWhite);
  EXPECT_EQ(unbound.WindowWidth(), 0);
  // The screen size comes from the constructor, 10 pixels at 15 twips, so it is known without a
  // buffer.
  EXPECT_EQ(unbound.ScreenWidth(), 150);
}
}  // namespace
