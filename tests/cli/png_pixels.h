/*
 * Compares an encoded PNG with the pixels it was made from. DecodePng has libpng unpack the bytes
 * to RGB, and SamePixels walks the result beside the four-byte source pixels. A failed read
 * travels in the error field, which SamePixels looks at before anything else.
 */
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "png_encoder.h"

// A PNG read back by libpng, which checks every chunk's CRC on the way.
struct DecodedPng {
  int width = 0;
  int height = 0;
  bool has_alpha = false;
  std::vector<std::uint8_t> rgb;  // R, G, B a pixel, rows packed
  std::string error;              // libpng's words, when it could not read the PNG
};

inline DecodedPng DecodePng(std::string_view bytes) {
  DecodedPng decoded;
  // libpng needs the structure zeroed and its version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    decoded.error = image.message;
    return decoded;
  }
  // Must be read before format is overwritten with the layout wanted for the output.
  decoded.has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_RGB;
  decoded.rgb.resize(PNG_IMAGE_SIZE(image));
  // Stride 0 means rows without padding, as SamePixels expects. This call also releases libpng's
  // state, whether it succeeds or fails.
  if (png_image_finish_read(&image, nullptr, decoded.rgb.data(), 0, nullptr) == 0) {
    decoded.error = image.message;
    decoded.rgb.clear();
    return decoded;
  }
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  return decoded;
}

// Pixel for pixel; names the first difference.
inline ::testing::AssertionResult SamePixels(const DecodedPng& actual, const PixelRows& expected) {
  if (!actual.error.empty()) return ::testing::AssertionFailure() << "no PNG: " << actual.error;
  // Has to come before the loop, which walks actual.rgb by the expected size and could otherwise
  // run past its end.
  if (actual.width != expected.width || actual.height != expected.height) {
    return ::testing::AssertionFailure()
           << "the size is " << actual.width << "x" << actual.height << ", expected "
           << expected.width << "x" << expected.height;
  }
  const bool bgra = expected.order == ChannelOrder::kBgra;
  for (int y = 0; y < expected.height; ++y) {
    const std::uint8_t* want = expected.Row(y);
    const std::uint8_t* got = actual.rgb.data() + static_cast<std::size_t>(y) *
                                                      static_cast<std::size_t>(actual.width) * 3;
    for (int x = 0; x < expected.width; ++x, want += 4, got += 3) {
      // Bytes 12 9a fe in BGRA order are the colour #fe9a12. Green is at index 1 in both orders,
      // and the fourth byte is not compared.
      const std::uint8_t r = want[bgra ? 2 : 0];
      const std::uint8_t b = want[bgra ? 0 : 2];
      if (got[0] != r || got[1] != want[1] || got[2] != b) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d) is #%02x%02x%02x, expected #%02x%02x%02x", x, y,
                      got[0], got[1], got[2], r, want[1], b);
        return ::testing::AssertionFailure() << "the first difference: " << text;
      }
    }
  }
  return ::testing::AssertionSuccess();
}
