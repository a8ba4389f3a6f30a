#pragma once

#include "drawing_surface.h"

// Whole pixels [left, right) x [top, bottom) of a picture.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const PixelRect&) const = default;
};

// Takes a picture as solid rectangles in drawing order, each over the ones before, instead of as
// pixels: a window system can fill them itself at memory speed, with no frame in our process and
// nothing to copy.
class FillSink {
 public:
  virtual ~FillSink() = default;
  virtual void Fill(const PixelRect& area, Colour colour) = 0;

 protected:
  FillSink() = default;
  FillSink(const FillSink&) = default;
  FillSink& operator=(const FillSink&) = default;
};
