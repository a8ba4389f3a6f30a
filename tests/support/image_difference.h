#pragma once

// Pixel-exact comparison of two pictures, for tests that judge whole images.

#include <QImage>
#include <cstdio>
#include <string>

// Where `actual` first differs from `expected`, compared as RGB whatever the images' formats
// (alpha ignored), as "(x, y) is #rrggbb, expected #rrggbb"; empty when they are equal.
inline std::string FirstDifference(const QImage& actual, const QImage& expected) {
  if (actual.size() != expected.size()) {
    return "the size is " + std::to_string(actual.width()) + "x" + std::to_string(actual.height()) +
           ", expected " + std::to_string(expected.width()) + "x" +
           std::to_string(expected.height());
  }
  const auto as_rgb32 = [](const QImage& image) {
    return image.format() == QImage::Format_RGB32 ? image
                                                  : image.convertToFormat(QImage::Format_RGB32);
  };
  const QImage a = as_rgb32(actual);
  const QImage e = as_rgb32(expected);
  for (int y = 0; y < a.height(); ++y) {
    const auto* row_a = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* row_e = reinterpret_cast<const QRgb*>(e.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      if ((row_a[x] & 0xFFFFFFU) != (row_e[x] & 0xFFFFFFU)) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d) is #%06x, expected #%06x", x, y,
                      row_a[x] & 0xFFFFFFU, row_e[x] & 0xFFFFFFU);
        return text;
      }
    }
  }
  return {};
}
