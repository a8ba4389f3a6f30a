#pragma once

// Pixel-exact comparison of two pictures of the core's own kind.

#include <cstdio>
#include <string>

#include "pixel_buffer.h"

// Where `actual` first differs from `expected`, as "(x, y) is 0x..., expected 0x..." (the pixels
// as they lie in memory); empty when they are equal.
inline std::string FirstDifference(const PixelImage& actual, const PixelImage& expected) {
  if (actual.Size() != expected.Size()) {
    return "the size is " + std::to_string(actual.Size().width) + "x" +
           std::to_string(actual.Size().height) + ", expected " +
           std::to_string(expected.Size().width) + "x" + std::to_string(expected.Size().height);
  }
  for (int y = 0; y < actual.Size().height; ++y) {
    for (int x = 0; x < actual.Size().width; ++x) {
      if (actual.Pixel(x, y) != expected.Pixel(x, y)) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d) is 0x%08x, expected 0x%08x", x, y,
                      static_cast<unsigned>(actual.Pixel(x, y)),
                      static_cast<unsigned>(expected.Pixel(x, y)));
        return text;
      }
    }
  }
  return {};
}
