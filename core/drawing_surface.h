#pragma once

#include <cstdint>

// Colours are 0x00BBGGRR: red in the low byte.
using Colour = std::uint32_t;

inline constexpr Colour kBlack = 0x000000;
inline constexpr Colour kWhite = 0xFFFFFF;

// The window's retained picture and the few operations the patterns draw with.
// Coordinates are twips from the top-left of the drawing area; line widths are whole pixels,
// passed with each call so that the surface holds no drawing state of its own.
// Deliberately free of any toolkit type so that the pattern code stays portable and testable.
class DrawingSurface {
 public:
  // Twips per device pixel (96 dpi): a pattern that must land on whole pixels uses multiples.
  static constexpr int kTwipsPerPixel = 15;

  virtual ~DrawingSurface() = default;

  virtual void ClearImage() = 0;
  virtual void DrawLine(float x1, float y1, float x2, float y2, Colour colour, int width) = 0;
  virtual void FillBox(float x1, float y1, float x2, float y2, Colour colour) = 0;
  virtual void DrawCircle(float x, float y, float radius, Colour colour, int width) = 0;
  // The box as FillBox covers it, in single pixels alternating like a checkerboard: `even` where
  // the pixel's column plus row in the whole picture is even, `odd` elsewhere. One call, because
  // a box per pixel would be millions of calls.
  virtual void FillCheckerboard(float x1, float y1, float x2, float y2, Colour even,
                                Colour odd) = 0;

  virtual float WindowWidth() const = 0;
  virtual float WindowHeight() const = 0;
  virtual float ScreenWidth() const = 0;
  virtual float ScreenHeight() const = 0;

 protected:
  DrawingSurface() = default;
  DrawingSurface(const DrawingSurface&) = default;
  DrawingSurface& operator=(const DrawingSurface&) = default;
};
