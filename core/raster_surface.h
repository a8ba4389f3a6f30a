#pragma once

#include <cstdint>

#include "drawing_surface.h"
#include "fill_sink.h"
#include "pixel_buffer.h"

// Draws into 32-bit pixels in device pixels, without anti-aliasing. The pixels are not owned: the
// window binds the buffer it shows on screen, so the picture exists only once in memory.
class RasterSurface final : public DrawingSurface {
 public:
  explicit RasterSurface(PixelSize screen_pixels = {});

  // The pixels must stay alive while bound.
  void Bind(const PixelBuffer& picture);
  // Draws only the part of a picture of the given size that falls into band, whose top-left
  // pixel is the picture's pixel origin: every pixel comes out as in the whole picture, so a
  // picture can be painted band by band in a small, cache-hot buffer.
  void Bind(const PixelBuffer& band, PixelPoint origin, PixelSize picture);
  // Hands the part of a picture of the given size that falls into area to sink as rectangles,
  // each clipped to area: filled in order, they give exactly the pixels drawn into memory.
  void Bind(FillSink& sink, PixelRect area, PixelSize picture);
  void Unbind();
  void SetScreenSize(PixelSize screen_pixels);

  void ClearImage() override;
  void DrawLine(float x1, float y1, float x2, float y2, Colour colour, int width) override;
  void FillBox(float x1, float y1, float x2, float y2, Colour colour) override;
  void DrawCircle(float x, float y, float radius, Colour colour, int width) override;
  void FillCheckerboard(float x1, float y1, float x2, float y2, Colour even, Colour odd) override;

  float WindowWidth() const override;
  float WindowHeight() const override;
  float ScreenWidth() const override;
  float ScreenHeight() const override;

  // The pixel of an opaque colour as it lies in memory, its bytes in the given order.
  static std::uint32_t ToPixel(Colour colour, ChannelOrder order = ChannelOrder::kBgra);

 private:
  bool Bound() const { return band_.pixels != nullptr || sink_ != nullptr; }
  void DrawSlantedLine(float x1, float y1, float x2, float y2, Colour colour, int pen);

  PixelBuffer band_;
  FillSink* sink_ = nullptr;
  PixelPoint origin_;
  PixelSize picture_;
  PixelSize screen_;
};
