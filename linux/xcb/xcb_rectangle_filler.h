#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <vector>

#include "fill_sink.h"

// Fills the patterns' rectangles into a window: those of one colour go out together, as many as
// a request may carry, and the GC's foreground changes only between colours; a checkerboard is
// one rectangle filled with a 2x2 tile aligned with the window's origin. The server paints them
// at memory speed, with no frame in our process and nothing to copy. Kept for the window's life;
// Flush sends what is pending.
class XcbRectangleFiller final : public FillSink {
 public:
  XcbRectangleFiller(xcb_connection_t* connection, xcb_window_t window, std::uint8_t depth);
  ~XcbRectangleFiller() override;
  XcbRectangleFiller(const XcbRectangleFiller&) = delete;
  XcbRectangleFiller& operator=(const XcbRectangleFiller&) = delete;

  void Fill(const PixelRect& area, Colour colour) override;
  void FillCheckerboard(const PixelRect& area, Colour even, Colour odd) override;
  void Flush();

  // The plain GC, for requests of other kinds to the same window.
  xcb_gcontext_t Gc() const { return gc_; }

 private:
  xcb_gcontext_t CheckerboardGc(Colour even, Colour odd);

  xcb_connection_t* connection_;
  xcb_window_t window_;
  std::uint8_t depth_;
  xcb_gcontext_t gc_;
  std::size_t max_;
  std::vector<xcb_rectangle_t> pending_;
  Colour colour_ = 0;
  bool colour_set_ = false;
  xcb_gcontext_t tile_gc_ = 0;  // 0 until the first checkerboard
  xcb_pixmap_t tile_ = 0;
  Colour tile_even_ = 0;
  Colour tile_odd_ = 0;
};

// 0x00BBGGRR to a true-colour window's 0xRRGGBB, opaque where the visual has alpha.
std::uint32_t WindowPixel(Colour colour);
