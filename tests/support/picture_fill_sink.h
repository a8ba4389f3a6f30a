#pragma once

#include <algorithm>

#include "fill_sink.h"
#include "pixel_buffer.h"
#include "raster_surface.h"

// The patterns' fills painted into a picture's pixels as an X server paints a window's: clipped
// to it, and a checkerboard tiled from the picture's origin.
class PictureFillSink final : public FillSink {
 public:
  explicit PictureFillSink(const PixelBuffer& picture) : picture_(picture) {}

  void Fill(const PixelRect& area, Colour colour) override {
    const std::uint32_t pixel = RasterSurface::ToPixel(colour, picture_.order);
    Paint(area, [&](int, int) { return pixel; });
  }
  void FillCheckerboard(const PixelRect& area, Colour even, Colour odd) override {
    const std::uint32_t pixels[2] = {RasterSurface::ToPixel(even, picture_.order),
                                     RasterSurface::ToPixel(odd, picture_.order)};
    Paint(area, [&](int x, int y) { return pixels[(x + y) % 2]; });
  }

 private:
  template <typename PixelAt>
  void Paint(const PixelRect& area, PixelAt pixel_at) {
    const int left = std::max(area.left, 0);
    const int right = std::min(area.right, picture_.width);
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, picture_.height); ++y) {
      std::uint32_t* row = picture_.Row(y);
      for (int x = left; x < right; ++x) row[x] = pixel_at(x, y);
    }
  }

  PixelBuffer picture_;
};
