/*
 * Paints solid and checkerboard rectangles into a window through X requests. Solid rectangles
 * gather in a list that goes out when the colour changes, the list is full, a checkerboard comes
 * or Flush is called, so the last batch needs a Flush from the caller. Flush hands the requests to
 * XCB only; flushing the connection is left to the caller.
 */
#include "xcb_rectangle_filler.h"

#include <algorithm>

std::uint32_t WindowPixel(Colour colour) {
  // Red and blue change places and green stays: 0x00112233 becomes 0xFF332211.
  return 0xFF000000U | ((colour & 0xFFU) << 16) | (colour & 0xFF00U) | ((colour >> 16) & 0xFFU);
}

XcbRectangleFiller::XcbRectangleFiller(xcb_connection_t* connection, xcb_window_t window,
                                       std::uint8_t depth)
    : connection_(connection), window_(window), depth_(depth), gc_(xcb_generate_id(connection)) {
  // The request's own header is 12 bytes, each rectangle 8; a few thousand keep the buffer small.
  const std::size_t max_bytes = std::size_t{xcb_get_maximum_request_length(connection_)} * 4;
  // The request length counts 4-byte units: 65535 of them are 262140 bytes, room for 32766
  // rectangles, which the clamp cuts to 4096.
  max_ = std::clamp<std::size_t>((max_bytes - 12) / 8, 1, 4096);
  const std::uint32_t no_exposures = 0;
  // Without this, copies made through the GC would bring back GraphicsExpose or NoExpose events.
  xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
}

XcbRectangleFiller::~XcbRectangleFiller() {
  xcb_free_gc(connection_, gc_);
  // The tile and its GC are made together, so one test covers both.
  if (tile_gc_ != 0) {
    xcb_free_gc(connection_, tile_gc_);
    xcb_free_pixmap(connection_, tile_);
  }
}

void XcbRectangleFiller::Fill(const PixelRect& area, Colour colour) {
  if (area.left >= area.right || area.top >= area.bottom) return;
  // Waiting rectangles must leave before the foreground changes, or they would be filled in the
  // new colour. A full list alone leaves the GC untouched. colour_set_ is needed because colour_
  // starts at 0, which is also a real colour.
  if (colour != colour_ || !colour_set_ || pending_.size() == max_) {
    Flush();
    if (colour != colour_ || !colour_set_) {
      const std::uint32_t pixel = WindowPixel(colour);
      xcb_change_gc(connection_, gc_, XCB_GC_FOREGROUND, &pixel);
      colour_ = colour;
      colour_set_ = true;
    }
  }
  pending_.push_back({static_cast<std::int16_t>(area.left), static_cast<std::int16_t>(area.top),
                      static_cast<std::uint16_t>(area.right - area.left),
                      static_cast<std::uint16_t>(area.bottom - area.top)});
}

void XcbRectangleFiller::FillCheckerboard(const PixelRect& area, Colour even, Colour odd) {
  if (area.left >= area.right || area.top >= area.bottom) return;
  // Sends the earlier fills first, so that the checkerboard lands on top of them as the calls were
  // ordered.
  Flush();
  const xcb_rectangle_t rectangle{static_cast<std::int16_t>(area.left),
                                  static_cast<std::int16_t>(area.top),
                                  static_cast<std::uint16_t>(area.right - area.left),
                                  static_cast<std::uint16_t>(area.bottom - area.top)};
  xcb_poly_fill_rectangle(connection_, window_, CheckerboardGc(even, odd), 1, &rectangle);
}

void XcbRectangleFiller::Flush() {
  if (pending_.empty()) return;
  xcb_poly_fill_rectangle(connection_, window_, gc_, static_cast<std::uint32_t>(pending_.size()),
                          pending_.data());
  pending_.clear();
}

xcb_gcontext_t XcbRectangleFiller::CheckerboardGc(Colour even, Colour odd) {
  if (tile_gc_ != 0 && even == tile_even_ && odd == tile_odd_) return tile_gc_;
  // A new pixmap for new colours: a server may use the GC's tile without copying it, so the
  // pixmap set in a GC is never drawn into again.
  const xcb_pixmap_t tile = xcb_generate_id(connection_);
  // X requires a tile to have the same depth as the GC it is set in, hence the window's depth.
  xcb_create_pixmap(connection_, depth_, tile, window_, 2, 2);
  // Row by row: even, odd, then odd, even. Pixel (1, 1) is even again, as is every pixel whose x +
  // y is even.
  const std::uint32_t pixels[4] = {WindowPixel(even), WindowPixel(odd), WindowPixel(odd),
                                   WindowPixel(even)};
  xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, tile, gc_, 2, 2, 0, 0, 0, depth_,
                sizeof pixels, reinterpret_cast<const std::uint8_t*>(pixels));
  if (tile_gc_ == 0) {
    tile_gc_ = xcb_generate_id(connection_);
    // The tile's origin is the window's, which is the picture's: pixel (x, y) takes the tile's
    // pixel (x mod 2, y mod 2).
    const std::uint32_t values[] = {XCB_FILL_STYLE_TILED, tile, 0, 0, 0};
    xcb_create_gc(connection_, tile_gc_, window_,
                  XCB_GC_FILL_STYLE | XCB_GC_TILE | XCB_GC_TILE_STIPPLE_ORIGIN_X |
                      XCB_GC_TILE_STIPPLE_ORIGIN_Y | XCB_GC_GRAPHICS_EXPOSURES,
                  values);
  } else {
    xcb_change_gc(connection_, tile_gc_, XCB_GC_TILE, &tile);
    // Freed only once the GC points to the new tile. The server keeps the storage for as long as
    // something still refers to it.
    xcb_free_pixmap(connection_, tile_);
  }
  tile_ = tile;
  tile_even_ = even;
  tile_odd_ = odd;
  return tile_gc_;
}
