#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drawing_surface.h"
#include "pixel_buffer.h"

// One line of text in the program's own serif face, rasterised once into coverage (0 to 255 per
// pixel, antialiased), so that every front end shows the same pixels for it.
class TextLine {
 public:
  // The text is UTF-8; em_pixels is the font size in pixels (points x dpi / 72).
  TextLine(std::string_view text, float em_pixels);

  // The text broken into lines no wider than width pixels at this size: at spaces, which the
  // breaks swallow, and inside a word too long for a line of its own.
  static std::vector<std::string> Wrap(std::string_view text, float em_pixels, int width);
  // The width the line of this text has, without drawing it.
  static int Measure(std::string_view text, float em_pixels);

  // The line's box: as tall as the face's ascent and descent, as wide as the pen advanced.
  int Width() const { return advance_; }
  int Height() const { return height_; }

  // Fills area with the background and draws the line centred across it, at its top, into the
  // part of the picture that band holds (band's top-left pixel is origin in the picture).
  void Paint(const PixelBuffer& band, PixelPoint origin, const PixelRect& area, Colour text,
             Colour background) const;

  // Coverage at a pixel of the line's box, for tests; 0 outside it.
  int Coverage(int x, int y) const;

 private:
  int advance_ = 0;
  int height_ = 0;
  // The coverage, which may reach beyond the box on either side (a glyph's overhang).
  int left_ = 0;  // of the coverage's first column, relative to the box
  int columns_ = 0;
  std::vector<std::uint8_t> coverage_;
};
