// A picture painted band by band, each band into a small buffer of its own, or handed over as
// rectangles for a window system to fill, must hold exactly the pixels of the picture painted
// whole: presenters that keep no frame repaint any part of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "pattern_state.h"
#include "pixel_difference.h"
#include "raster_surface.h"

namespace {
// Pixels a band forgets to paint show as this.
constexpr std::uint32_t kStale = 0xFF123456;

struct Rect {
  int left, top, width, height;
};

using Paint = std::function<void(RasterSurface&)>;

PixelImage Whole(const Paint& paint, PixelSize size) {
  PixelImage image(size);
  image.Fill(kStale);
  RasterSurface surface(size);
  surface.Bind(image.Buffer());
  paint(surface);
  return image;
}

// Paints rect of the picture into a buffer of rect's size and copies it into picture.
void PaintBand(const Paint& paint, PixelSize size, const Rect& rect, PixelImage& picture) {
  PixelImage band({rect.width, rect.height});
  band.Fill(kStale);
  RasterSurface surface(size);
  surface.Bind(band.Buffer(), {rect.left, rect.top}, size);
  paint(surface);
  const PixelBuffer to = picture.Buffer();
  for (int y = 0; y < rect.height; ++y) {
    std::memcpy(to.Row(rect.top + y) + rect.left, band.Data() + std::ptrdiff_t{y} * rect.width,
                static_cast<std::size_t>(rect.width) * 4);
  }
}

// Fills the rectangles into a picture as a window system would, and notes any that reach
// beyond the area asked for (they would overwrite what lies there on screen).
class FillingSink final : public FillSink {
 public:
  FillingSink(PixelImage& picture, PixelRect area) : picture_(picture), area_(area) {}
  void Fill(const PixelRect& r, Colour colour) override {
    if (r.left < area_.left || r.top < area_.top || r.right > area_.right ||
        r.bottom > area_.bottom || r.left >= r.right || r.top >= r.bottom) {
      ++outside_;
      return;
    }
    const PixelBuffer to = picture_.Buffer();
    for (int y = r.top; y < r.bottom; ++y) {
      std::fill(to.Row(y) + r.left, to.Row(y) + r.right, RasterSurface::ToPixel(colour));
    }
  }
  // As a tile aligned with the picture's origin would.
  void FillCheckerboard(const PixelRect& r, Colour even, Colour odd) override {
    if (r.left < area_.left || r.top < area_.top || r.right > area_.right ||
        r.bottom > area_.bottom || r.left >= r.right || r.top >= r.bottom) {
      ++outside_;
      return;
    }
    const PixelBuffer to = picture_.Buffer();
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        to.Row(y)[x] = RasterSurface::ToPixel((x + y) % 2 == 0 ? even : odd);
      }
    }
  }
  int Outside() const { return outside_; }

 private:
  PixelImage& picture_;
  PixelRect area_;
  int outside_ = 0;
};

// Every banding of the picture, and a part that starts neither at the left edge nor on a band
// boundary, as an exposed area may, give the whole picture's pixels; so do the rectangles of the
// whole picture and of such a part.
void ExpectBandsMatchTheWhole(const Paint& paint) {
  for (const PixelSize size : {PixelSize{1366, 768}, PixelSize{1023, 767}}) {
    const PixelImage want = Whole(paint, size);
    for (const int band_height : {1, 7, 64, 1000}) {
      PixelImage got(size);
      got.Fill(kStale);
      for (int top = 0; top < size.height; top += band_height) {
        PaintBand(paint, size, {0, top, size.width, std::min(band_height, size.height - top)}, got);
      }
      EXPECT_EQ(got, want) << size.width << "x" << size.height << " in bands of " << band_height
                           << " rows: " << FirstDifference(got, want);
    }
    {
      PixelImage got(size);
      got.Fill(kStale);
      FillingSink sink(got, {0, 0, size.width, size.height});
      RasterSurface surface(size);
      surface.Bind(sink, {0, 0, size.width, size.height}, size);
      paint(surface);
      EXPECT_EQ(sink.Outside(), 0);
      EXPECT_EQ(got, want) << "as rectangles: " << FirstDifference(got, want);
    }
    const Rect part{13, 301, 517, 45};
    const PixelRect part_rect{part.left, part.top, part.left + part.width, part.top + part.height};
    PixelImage got(size);
    got.Fill(kStale);
    PaintBand(paint, size, part, got);
    PixelImage filled(size);
    filled.Fill(kStale);
    FillingSink sink(filled, part_rect);
    RasterSurface surface(size);
    surface.Bind(sink, part_rect, size);
    paint(surface);
    EXPECT_EQ(sink.Outside(), 0) << "rectangles beyond a part at 13,301";
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        const bool inside = x >= part.left && x < part_rect.right && y >= part.top &&
                            y < part_rect.bottom;
        ASSERT_EQ(got.Pixel(x, y), inside ? want.Pixel(x, y) : kStale)
            << "a part at 13,301: pixel " << x << "," << y;
        ASSERT_EQ(filled.Pixel(x, y), inside ? want.Pixel(x, y) : kStale)
            << "a part at 13,301 as rectangles: pixel " << x << "," << y;
      }
    }
  }
}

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
                           {"grid_over_bars", {1, 2, 5}, 15, 3, 0},
                           {"pixels", {7}, 20, 1, 0},
                           {"gradients", {8}, 20, 1, 0},
                           {"levels", {9}, 20, 1, 0}};

class RasterSurfaceBands : public testing::TestWithParam<BandCase> {};

TEST_P(RasterSurfaceBands, EveryBandingGivesThePixelsOfTheWholePicture) {
  const BandCase& c = GetParam();
  PatternState state;
  for (int k : c.patterns) state.PatternOn.at(static_cast<std::size_t>(k)) = true;
  state.GridCount = c.grid;
  state.PenWidth = c.pen;
  state.ColourIndex = c.colour;
  ExpectBandsMatchTheWhole([&state](RasterSurface& surface) { ReDraw(state, surface); });
}

INSTANTIATE_TEST_SUITE_P(Patterns, RasterSurfaceBands, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BandCase>& row) {
                           return std::string(row.param.name);
                         });

// The checkerboard's parity is the picture's: a band or an area starting on an odd column, an
// odd row or both continues the whole picture's pattern, in memory and as a sink's fills.
TEST(RasterSurfaceBandsCheckerboard, AnOddOriginContinuesTheWholePicture) {
  const PixelSize size{31, 17};
  const auto paint = [](RasterSurface& surface) {
    surface.FillCheckerboard(0, 0, 31 * RasterSurface::kTwipsPerPixel,
                             17 * RasterSurface::kTwipsPerPixel, kWhite, kBlack);
  };
  const PixelImage want = Whole(paint, size);
  for (const Rect& part : {Rect{1, 0, 9, 5}, Rect{0, 1, 31, 3}, Rect{7, 3, 5, 11}}) {
    SCOPED_TRACE(testing::Message() << "a part at " << part.left << "," << part.top);
    PixelImage band_image(size);
    band_image.Fill(kStale);
    PaintBand(paint, size, part, band_image);
    const PixelRect rect{part.left, part.top, part.left + part.width, part.top + part.height};
    PixelImage filled(size);
    filled.Fill(kStale);
    FillingSink sink(filled, rect);
    RasterSurface surface(size);
    surface.Bind(sink, rect, size);
    paint(surface);
    EXPECT_EQ(sink.Outside(), 0);
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) {
        ASSERT_EQ(band_image.Pixel(x, y), want.Pixel(x, y)) << "band, pixel " << x << "," << y;
        ASSERT_EQ(filled.Pixel(x, y), want.Pixel(x, y)) << "sink, pixel " << x << "," << y;
      }
    }
  }
}

// No pattern draws slanted lines, but the surface offers them: they keep the binding too, steep
// and shallow, thin and thick, running off the picture.
TEST(RasterSurfaceBandsSlanted, EveryBandingGivesThePixelsOfTheWholePicture) {
  constexpr float kT = RasterSurface::kTwipsPerPixel;
  ExpectBandsMatchTheWhole([](RasterSurface& surface) {
    surface.DrawLine(0, 0, 1366 * kT, 768 * kT, kWhite, 1);
    surface.DrawLine(100.3F * kT, 700 * kT, 130.7F * kT, 2 * kT, 0x00FF00, 3);
    surface.DrawLine(-200 * kT, 500 * kT, 1500 * kT, 460 * kT, 0xFF0000, 10);
    surface.DrawLine(900 * kT, -50 * kT, 600 * kT, 900 * kT, 0x0000FF, 2);
  });
}
}  // namespace
