#pragma once

#include <QImage>
#include <QSize>

#include "pattern_model.h"
#include "pattern_state.h"
#include "qimage_pixels.h"
#include "raster_surface.h"

namespace reliability {

// The model's state drawn afresh, every pattern in turn, on a plain image of the given size.
inline QImage ExpectedPicture(const PatternModel& model, QSize device_pixels) {
  QImage image(device_pixels, QImage::Format_RGB32);
  RasterSurface surface(PixelSizeOf(device_pixels));
  surface.Bind(PixelsOf(image));
  ReDrawEveryPattern(model.State(), surface);
  surface.Unbind();
  return image;
}

}  // namespace reliability
