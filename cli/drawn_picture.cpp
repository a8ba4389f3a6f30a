#include "drawn_picture.h"

#include <QImage>
#include <bit>

#include "raster_surface.h"

struct DrawnPicture::Image {
  QImage image;
};

DrawnPicture::DrawnPicture() : image_(std::make_unique<Image>()) {}
DrawnPicture::~DrawnPicture() = default;

bool DrawnPicture::Allocate(int width, int height) {
  image_->image = QImage(width, height, QImage::Format_RGB32);
  return !image_->image.isNull();
}

void DrawnPicture::Draw(const PatternState& state) {
  RasterSurface surface(image_->image.size());
  surface.Bind(&image_->image);
  ReDraw(state, surface);
}

PixelRows DrawnPicture::Pixels() const {
  const QImage& image = image_->image;
  // RGB32 is one 0xffRRGGBB word a pixel: B, G, R, A in memory on a little-endian machine.
  static_assert(std::endian::native == std::endian::little);
  return {image.constBits(), image.bytesPerLine(), image.width(), image.height(),
          ChannelOrder::kBgra};
}
