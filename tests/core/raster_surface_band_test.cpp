// A picture painted band by band, each band into a small image of its own, must hold exactly
// the pixels of the picture painted whole: presenters that keep no frame repaint any part of it.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QSize>
#include <cstring>
#include <vector>

#include "image_difference.h"
#include "pattern_state.h"
#include "raster_surface.h"

namespace {
// Pixels a band forgets to paint show as this.
constexpr QRgb kStale = 0xFF123456;

struct BandCase {
  const char* name;
  std::vector<int> patterns;
  std::int16_t grid;
  std::int16_t pen;
  std::int16_t colour;
};

// Each pattern alone (thick pens put lines across band edges), and the usual combinations.
const BandCase kCases[] = {{"rows_pen_1", {1}, 21, 1, 0},
                           {"columns_pen_7", {2}, 37, 7, 0},
                           {"grid_pen_10", {3}, 60, 10, 0},
                           {"circles", {4}, 20, 1, 0},
                           {"circles_thick_pen", {4}, 20, 9, 0},
                           {"bars", {5}, 20, 1, 0},
                           {"fill", {6}, 20, 1, 9},
                           {"grid_circles", {3, 4}, 21, 2, 0},
                           {"grid_over_bars", {1, 2, 5}, 15, 3, 0}};

QImage Whole(const PatternState& state, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(kStale);
  RasterSurface surface(size);
  surface.Bind(&image);
  ReDraw(state, surface);
  return image;
}

// Paints rect of the picture into an image of rect's size and copies it into picture.
void PaintBand(const PatternState& state, QSize size, const QRect& rect, QImage& picture) {
  QImage band(rect.size(), QImage::Format_RGB32);
  band.fill(kStale);
  RasterSurface surface(size);
  surface.Bind(&band, rect.topLeft(), size);
  ReDraw(state, surface);
  for (int y = 0; y < rect.height(); ++y) {
    std::memcpy(picture.scanLine(rect.top() + y) + std::ptrdiff_t{rect.left()} * 4,
                band.constScanLine(y), static_cast<std::size_t>(rect.width()) * 4);
  }
}

class RasterSurfaceBands : public testing::TestWithParam<BandCase> {};

TEST_P(RasterSurfaceBands, EveryBandingGivesThePixelsOfTheWholePicture) {
  const BandCase& c = GetParam();
  PatternState state;
  for (int k : c.patterns) state.PatternOn.at(static_cast<std::size_t>(k)) = true;
  state.GridCount = c.grid;
  state.PenWidth = c.pen;
  state.ColourIndex = c.colour;
  for (const QSize size : {QSize(1366, 768), QSize(1023, 767)}) {
    const QImage want = Whole(state, size);
    for (const int band_height : {1, 7, 64, 1000}) {
      QImage got(size, QImage::Format_RGB32);
      got.fill(kStale);
      for (int top = 0; top < size.height(); top += band_height) {
        PaintBand(state, size, QRect(0, top, size.width(), band_height) & QRect({}, size), got);
      }
      EXPECT_EQ(got, want) << size.width() << "x" << size.height() << " in bands of " << band_height
                           << " rows: " << FirstDifference(got, want);
    }
    // A part that starts neither at the left edge nor on a band boundary, as an exposed area may.
    const QRect part(13, 301, 517, 45);
    QImage got = want.copy();
    got.fill(kStale);
    PaintBand(state, size, part, got);
    EXPECT_EQ(got.copy(part), want.copy(part))
        << "a part at 13,301: " << FirstDifference(got.copy(part), want.copy(part));
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, RasterSurfaceBands, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BandCase>& row) {
                           return std::string(row.param.name);
                         });
}  // namespace
