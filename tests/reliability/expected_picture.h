#pragma once

#include <QImage>
#include <QSize>
#include <cstring>

#include "model_picture.h"
#include "pattern_model.h"

namespace reliability {

// The model's state drawn afresh, every pattern in turn, on a plain image of the given size.
inline QImage ExpectedPicture(const PatternModel& model, QSize device_pixels) {
  const PixelImage drawn = ModelPicture(model, {device_pixels.width(), device_pixels.height()});
  QImage image(device_pixels, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    std::memcpy(image.scanLine(y), drawn.Data() + static_cast<std::size_t>(y) * drawn.Size().width,
                static_cast<std::size_t>(drawn.Size().width) * 4);
  }
  return image;
}

}  // namespace reliability
