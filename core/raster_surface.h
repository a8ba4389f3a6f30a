#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <cstdint>

#include "drawing_surface.h"

// Draws into a 32-bit QImage in device pixels, without anti-aliasing. The image is not owned:
// the window binds the buffer it shows on screen, so the picture exists only once in memory.
class RasterSurface final : public DrawingSurface {
 public:
  static constexpr int kTwipsPerPixel = 15;

  explicit RasterSurface(QSize screen_pixels = {});

  // image must stay alive while bound and be RGB32 or (premultiplied) ARGB32.
  void Bind(QImage* image);
  // Draws only the part of a picture of the given size that falls into band, whose top-left
  // pixel is the picture's pixel origin: every pixel comes out as in the whole picture, so a
  // picture can be painted band by band in a small, cache-hot buffer.
  void Bind(QImage* band, QPoint origin, QSize picture);
  void SetScreenSize(QSize screen_pixels);

  void ClearImage() override;
  void DrawLine(float x1, float y1, float x2, float y2, Colour colour, int width) override;
  void FillBox(float x1, float y1, float x2, float y2, Colour colour) override;
  void DrawCircle(float x, float y, float radius, Colour colour, int width) override;

  float WindowWidth() const override;
  float WindowHeight() const override;
  float ScreenWidth() const override;
  float ScreenHeight() const override;

  static std::uint32_t ToPixel(Colour colour);

 private:
  void DrawSlantedLine(float x1, float y1, float x2, float y2, Colour colour, int pen);

  QImage* image_ = nullptr;
  QPoint origin_;
  QSize picture_;
  QSize screen_;
};
