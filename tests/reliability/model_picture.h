#pragma once

#include "pattern_model.h"
#include "pattern_state.h"
#include "pixel_buffer.h"
#include "raster_surface.h"

namespace reliability {

// The model's state drawn afresh, every pattern in turn, on a plain picture of the given size.
inline PixelImage ModelPicture(const PatternModel& model, PixelSize pixels) {
  PixelImage image(pixels);
  RasterSurface surface(pixels);
  surface.Bind(image.Buffer());
  ReDrawEveryPattern(model.State(), surface);
  surface.Unbind();
  return image;
}

}  // namespace reliability
