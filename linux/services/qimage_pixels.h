#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "pixel_buffer.h"

// The toolkit's 32-bit images seen as the core's pixels: Format_RGB32 and (premultiplied)
// ARGB32 keep B, G, R, A in memory on a little-endian machine. The image must stay alive, and
// unshared, while the view is in use.
inline PixelBuffer PixelsOf(QImage& image) {
  Q_ASSERT(image.depth() == 32);
  return {image.bits(), static_cast<std::ptrdiff_t>(image.bytesPerLine()), image.width(),
          image.height(), ChannelOrder::kBgra};
}

inline PixelSize PixelSizeOf(QSize size) { return {size.width(), size.height()}; }
inline PixelPoint PixelPointOf(QPoint point) { return {point.x(), point.y()}; }
// QRect's right and bottom are its last pixels; the core's are one past them.
inline PixelRect PixelRectOf(const QRect& r) {
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
