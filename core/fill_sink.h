#pragma once

#include "drawing_surface.h"
#include "pixel_buffer.h"

// Takes a picture as solid rectangles in drawing order, each over the ones before, instead of as
// pixels: a window system can fill them itself at memory speed, with no frame in our process and
// nothing to copy.
class FillSink {
 public:
  virtual ~FillSink() = default;
  virtual void Fill(const PixelRect& area, Colour colour) = 0;
  // Single pixels alternating over the area: `even` where the pixel's column plus row in the
  // picture is even, `odd` elsewhere. A sink with no cheap way to fill it must still give these
  // pixels (as pixels, or a tile aligned with the picture's origin).
  virtual void FillCheckerboard(const PixelRect& area, Colour even, Colour odd) = 0;

 protected:
  FillSink() = default;
  FillSink(const FillSink&) = default;
  FillSink& operator=(const FillSink&) = default;
};
