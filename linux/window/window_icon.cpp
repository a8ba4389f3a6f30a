/*
 * Reads the icon from the program's resources and decodes it through libpng's simplified API; any
 * failure ends in an empty icon.
 */
#include "window_icon.h"

#include <png.h>

#include <QFile>
#include <QPixmap>

QImage DecodePng(const QByteArray& data) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&png, data.constData(),
                                       static_cast<std::size_t>(data.size())) == 0) {
    return {};
  }
  // Set between the two reads: libpng then converts any PNG to four bytes per pixel, the layout of
  // Format_RGBA8888.
  png.format = PNG_FORMAT_RGBA;
  QImage image(static_cast<int>(png.width), static_cast<int>(png.height), QImage::Format_RGBA8888);
  if (image.isNull() ||
      png_image_finish_read(&png, nullptr, image.bits(),
                            static_cast<png_int_32>(image.bytesPerLine()), nullptr) == 0) {
    // If the image could not be allocated, the second read never ran and libpng still holds its
    // read state.
    png_image_free(&png);
    return {};
  }
  return image;
}

QIcon WindowIcon() {
  QFile file(QStringLiteral(":/vistrel.png"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QImage image = DecodePng(file.readAll());
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}
